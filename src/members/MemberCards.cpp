#include "members/MemberCards.h"

#include "store/AppContext.h"

Outcome<QList<Labels::Content>> MemberCards::forNumbers(const QStringList& numbers) {
    using Result = Outcome<QList<Labels::Content>>;
    const Notice readFailed = warning(QStringLiteral("出错信息："),
                                      QStringLiteral("读取会员出错，会员卡没有打印！可能是数据库正在被其它程序占用！"));
    Statement st = m_ctx.db().prepare(QStringLiteral("SELECT hyxm,hylx FROM hyk WHERE hyid=? LIMIT 1"));
    if (!st.isValid())
        return Result::failure(readFailed, st.error());
    QList<Labels::Content> out;
    for (const QString& number : numbers) {
        st.reset();
        st.bindAll(number);
        if (st.next())
            out.append({number, st.text(0), st.text(1)});
        else if (!st.error().isEmpty())
            return Result::failure(readFailed, st.error());
    }
    if (out.isEmpty())
        return Result::failure(Labels::nothingToLabel(), QStringLiteral("none of the members is in hyk"));
    return Result::success(out);
}

/*
 * Provides the label content for book copies, handing NumberedLabels the title query, its two
 * failure notices, the limit and the too-many notice. forRange() turns a copy range into copy
 * numbers in the book window's "base-copy" form and passes them on to forNumbers().
 */
#include "books/BookLabels.h"

#include "books/BookNotices.h"

namespace {

Notice tooMany() {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("一次最多打印 %1 张标签，请分几次打印！").arg(BookLabels::kMaxLabels));
}

Notice readFailed() {
    return warning(QStringLiteral("出错信息："),
                   QStringLiteral("读取图书出错，标签没有打印！可能是数据库正在被其它程序占用！"));
}

} // namespace

BookLabels::BookLabels(AppContext& ctx)
    : NumberedLabels(ctx, {.sql = QStringLiteral("SELECT sm FROM tsk WHERE tsid=? LIMIT 1"),
                           .readFailed = readFailed(),
                           .noneFound = QStringLiteral("none of the copies is in tsk"),
                           .most = kMaxLabels,
                           .tooMany = tooMany()}) {}

Outcome<QList<Labels::Content>> BookLabels::forRange(const QString& base, const QString& firstCopy,
                                                     const QString& lastCopy) {
    using Result = Outcome<QList<Labels::Content>>;
    bool firstOk = false;
    bool lastOk = false;
    // Unlike BookCatalog, both ends must be whole integers: "2.5" or an empty box fails as nothing
    // to label.
    const qint64 first = firstCopy.trimmed().toLongLong(&firstOk);
    const qint64 last = lastCopy.trimmed().toLongLong(&lastOk);
    if (base.trimmed().isEmpty() || !firstOk || !lastOk)
        return Result::failure(Labels::nothingToLabel(), QStringLiteral("no copy range"));
    if (last < first)
        return Result::failure(BookNotices::copyRangeReversed(), QStringLiteral("copy range reversed"));
    // Copies 1 to 20000 make exactly kMaxLabels and pass; 1 to 20001 are refused before any
    // numbers are built.
    if (last - first + 1 > kMaxLabels)
        return Result::failure(tooMany(), QStringLiteral("copy range too long"));
    QStringList numbers;
    for (qint64 k = first; k <= last; ++k)
        numbers.append(base.trimmed() + QLatin1Char('-') + QString::number(k));
    return forNumbers(numbers);
}

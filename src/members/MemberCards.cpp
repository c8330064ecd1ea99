/*
 * Sets the query that reads a member's name and type by number for card printing, the warning
 * shown when that read fails, and the text used when no number is found.
 */
#include "members/MemberCards.h"

MemberCards::MemberCards(AppContext& ctx)
    : NumberedLabels(
          ctx, {.sql = QStringLiteral("SELECT hyxm,hylx FROM hyk WHERE hyid=? LIMIT 1"),
                .readFailed = warning(QStringLiteral("出错信息："),
                                      QStringLiteral("读取会员出错，会员卡没有打印！可能是数据库正在被其它程序占用！")),
                .noneFound = QStringLiteral("none of the members is in hyk")}) {}

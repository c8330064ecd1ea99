#pragma once

#include "common/Notice.h"

// Every message of the statistics and the ledger clearing, with its box kind and title.
namespace ReportNotices {

inline Notice noRights() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("您无权对系统进行设置！"));
}
// Asked before a clearing: Yes/No with the warning icon.
inline Notice confirmClearing() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("帐簿结算将清除所有今天以前帐已结清的租借记录？是否继续？"));
}
inline Notice clearingFailed() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("帐簿清算时出错！可能是数据库出问题，请退出重来！"));
}
// The amount in its plain form (20, 12.5).
inline Notice cleared(const QString& amount) {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("恭喜！恭喜！这次您又赚了 ") + amount + QStringLiteral("元钱"));
}

} // namespace ReportNotices

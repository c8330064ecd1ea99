#pragma once

#include "common/Notice.h"

// Every message the member and top-up windows show, with its box kind and title.
namespace MemberNotices {

inline Notice requiredMissing() {
    return warning(QStringLiteral("出错信息："),
                   QStringLiteral("会员编号和姓名是必填的，编号可以是字母或数字但不可以重复！！"));
}
inline Notice numberTaken() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("该会员编号已经被使用，请换个编号！"));
}
inline Notice addFailed() {
    return error(QStringLiteral("提示信息："), QStringLiteral("添加会员出错！"));
}
inline Notice added() {
    return info(QStringLiteral("提示信息："), QStringLiteral("会员添加成功"));
}
inline Notice modifyFailed() {
    return warning(QStringLiteral("出错信息："), QStringLiteral("会员修改不成功！可能是数据库正在被其它程序占用！"));
}
inline Notice modified() {
    return info(QStringLiteral("提示信息"), QStringLiteral("会员信息修改成功！恭喜！恭喜！"));
}
// The balance was typed over while it moved elsewhere (a settlement, a
// top-up): nothing is saved; names the balance stored now.
inline Notice balanceMoved(const QString& storedNow) {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("该会员的帐户余额在打开本窗口后已有变动（现为 ") + storedNow +
                       QStringLiteral(" 元），本次修改没有保存！请关闭窗口，重新打开后再修改。"));
}
inline Notice stillHasRentals() {
    return warning(QStringLiteral("提示信息"), QStringLiteral("该用户还有帐没结清，不可以删除！"));
}
// Asked before a member is deleted for good: Yes/No, no icon.
inline Notice confirmDelete(const QString& number) {
    return plain(QStringLiteral("提示信息："),
                 QStringLiteral("确定要永久删除编号为［") + number + QStringLiteral("］的会员吗？删除后不能恢复！"));
}
inline Notice notFound(const QString& number) {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("没有编号为［") + number + QStringLiteral("］的会员！请重新填或按下后面的查找！"));
}

// ---- the member account
inline Notice noMemberForTopUp() {
    return info(QStringLiteral("提示信息："), QStringLiteral("请先指定要充值的会员！"));
}
inline Notice noMemberForRefund() {
    return info(QStringLiteral("提示信息："), QStringLiteral("请先指定要退钱给哪位会员！"));
}
inline Notice topUpFailed() {
    return warning(QStringLiteral("出错信息"), QStringLiteral("充值失败！"));
}
inline Notice refundFailed() {
    return warning(QStringLiteral("出错信息"), QStringLiteral("退款过程失败！"));
}
// The amount is named exactly as the operator typed it.
inline Notice toppedUp(const QString& number, const QString& amountText) {
    return info(QStringLiteral("提示信息"), QStringLiteral("已经给［") + number + QStringLiteral("］号会员充了") +
                                                amountText + QStringLiteral("元钱！"));
}
inline Notice refunded(const QString& number, const QString& amountText) {
    return info(QStringLiteral("提示信息"), QStringLiteral("已经退还［") + number + QStringLiteral("］号会员") +
                                                amountText + QStringLiteral("元钱！"));
}

} // namespace MemberNotices

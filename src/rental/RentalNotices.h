#pragma once

#include "common/Notice.h"

// Every message of the rental window and the lookup window, with its box kind and title.
namespace RentalNotices {

// ---- loading a book
inline Notice bookLentOut() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("晕！此书已经借出去还没还呢！怎么回事？"));
}
// Names the number as the clerk typed it, blanks included.
inline Notice bookNotFound(const QString& typed) {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("库里没有编号为［") + typed + QStringLiteral("］的图书！请重新填或按下后面的查找！"));
}

// ---- renting
inline Notice bookNumberMissing() {
    return warning(QStringLiteral("出错信息"), QStringLiteral("图书编号忘填了吧！"));
}
inline Notice memberNumberMissing() {
    return warning(QStringLiteral("出错信息"), QStringLiteral("会员编号忘填了吧！"));
}
inline Notice lendMarkFailed() {
    return warning(QStringLiteral("出错信息："), QStringLiteral("记录已出借否时出错，请退出再进来！"));
}

// The money boxes as the messages name them.
inline QString dailyRentBox() {
    return QStringLiteral("日租金");
}
inline QString depositBox() {
    return QStringLiteral("押金");
}

// ---- settling: another window settled or returned a ticked rental meanwhile;
// nothing was written.
inline Notice alreadySettled() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("该记录已被结算（可能在另一个窗口），本次没有结帐，请核对后重新选择！"));
}

// ---- renting and settling: a statement failed and everything was rolled back
inline Notice databaseFailed() {
    return warning(
        QStringLiteral("提示信息："),
        QStringLiteral("数据库被其它程序所占用或是已损坏，可能是您电脑有病毒！请重启！如果还不行请找作者处理！"));
}

// ---- returning and settling
inline Notice nothingTicked() {
    return info(QStringLiteral("提示信息："), QStringLiteral("请先选择你要归还的图书，谢谢！"));
}
// The texts are the balance, the rent and the shortfall as number texts.
inline Notice accountShort(const QString& balance, const QString& rent, const QString& missing) {
    return info(QStringLiteral("提示信息"),
                QStringLiteral("您的帐户余额只有：") + balance + QStringLiteral(" 元，应收租金为：") + rent +
                    QStringLiteral(" 元，还差：") + missing + QStringLiteral(" 元，请先充值！"));
}
// The same words in all three payment modes; amounts with two decimals.
inline Notice settled(const QString& deposit, const QString& rent) {
    return info(QStringLiteral("提示信息："), QStringLiteral("退您") + deposit + QStringLiteral(" 元押金，请付") +
                                                  rent + QStringLiteral(" 元租金！欢迎下次再来！"));
}

} // namespace RentalNotices

#pragma once

#include "common/Notice.h"

// What moving in from the old program says.
namespace ImportMessages {

// The conversion or the swap did not happen; nothing of the shop changed.
inline Notice failed(const QString& reason) {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("导入旧数据没有成功：%1\n店里的数据没有改动。").arg(reason));
}
inline Notice done(const QString& safetyCopy, const QString& report) {
    QString text = QStringLiteral("旧数据已经导入。");
    if (!safetyCopy.isEmpty())
        text += QStringLiteral("\n原来的 kbt.db 保存为：%1").arg(safetyCopy);
    if (!report.isEmpty())
        text += QStringLiteral("\n导入报告（需要留意的数据）：%1").arg(report);
    return info(QStringLiteral("提示信息："), text);
}
// At start: kbt.db is the old program's Access file (a copied old program folder).
inline Notice oldDatabaseQuestion() {
    return question(QStringLiteral("提示信息"),
                    QStringLiteral("程序文件夹里的 kbt.db 是旧版程序的数据库（Access 格式）。\n"
                                   "要把它转换成本程序的数据库吗？原来的文件会原样保存在“备份”文件夹里。"));
}
// Declined or failed at start: the program cannot work on the old file.
inline Notice oldDatabaseKept() {
    return info(QStringLiteral("提示信息"),
                QStringLiteral("kbt.db 仍是旧版程序的数据库，本程序用不了它，程序将关闭。\n"
                               "需要时再启动本程序转换，或用 bookshop-import 转换。"));
}

// The chosen spreadsheet is too large, unreadable or holds no rows under its header.
inline Notice spreadsheetUnreadable() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("这个表格文件读不出数据（第一行应是表头，下面每行一条）。"));
}
inline Notice spreadsheetDone(int rows, int records, int skipped, bool books, const QString& report) {
    QString text = QStringLiteral("已导入 %1 行，共 %2 %3。").arg(rows).arg(records).arg(books ? QStringLiteral("册图书")
                                                                                            : QStringLiteral("位会员"));
    if (skipped > 0)
        text += QStringLiteral("\n跳过了 %1 行有问题的行%2").arg(skipped).arg(
            report.isEmpty() ? QStringLiteral("。") : QStringLiteral("，见：%1").arg(report));
    return info(QStringLiteral("提示信息："), text);
}

} // namespace ImportMessages

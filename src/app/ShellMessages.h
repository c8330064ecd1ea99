#pragma once

#include "common/Notice.h"

#include <QDate>

// Every message the shell shows: login, passwords, exit and the backup commands.
namespace ShellMessages {

// Asked with the information icon.
inline Notice exitQuestion() {
    return info(QStringLiteral("提示信息"), QStringLiteral("您真的要退出系统吗？"));
}

// 帮助 when no help document is installed in the program folder.
inline Notice noHelpFile() {
    return info(QStringLiteral("提示信息"), QStringLiteral("没有安装帮助文件（help.chm），无法打开帮助。"));
}

// F1 or 帮助 found the help but nothing on this computer opens it (no
// xdg-open, no browser, no CHM viewer): where it is, to open it another way.
inline Notice helpNotOpened(const QString& path) {
    return info(QStringLiteral("提示信息"),
                QStringLiteral("这台电脑上没有能打开帮助的程序（浏览器或帮助阅读器），无法打开帮助。\n帮助文件在：") +
                    path);
}

// Login and passwords.
inline Notice wrongPassword() {
    return warning(QStringLiteral("出错信息"), QStringLiteral("密码不对，注意大小写，请重新输入！！"));
}
inline Notice passwordsDiffer() {
    return info(QStringLiteral("提示信息："), QStringLiteral("口令验证出错，请注意大小写，再填一次！"));
}
inline Notice passwordChanged() {
    return info(QStringLiteral("提示信息："), QStringLiteral("密码修改成功，请一定要记住！！"));
}
inline Notice passwordNotChanged() {
    return info(QStringLiteral("提示信息："), QStringLiteral("密码修改过程出错，密码没改过来，还是原来的密码！！"));
}
inline Notice clockAdjusted(const QDate& date) {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("系统时间已调整为：") + date.toString(QStringLiteral("yyyy年MM月dd日")));
}
// The employee may neither change the settings, nor clear the ledger, nor set
// the owner's password.
inline Notice noRights() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("您无权对系统进行设置！"));
}

// A second start on a program folder another program has open: it would
// work on the same database and pull it from under the other one.
inline Notice folderInUse(qint64 pid, const QString& host) {
    const QString who = pid > 0 ? QStringLiteral("（进程号 %1，计算机 %2）").arg(pid).arg(host) : QString();
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("数据库正在被其它程序占用：本程序已经在运行%1。同一个程序文件夹只能打开一个本程序，"
                                  "请切换到已经打开的那一个，或先把它关闭再启动。")
                       .arg(who));
}

// A choice the program writes into 配置.ini could not be written.
inline Notice settingsNotWritten() {
    return warning(QStringLiteral("出错信息："), QStringLiteral("配置文件“配置.ini”无法写入，设置没有改！"));
}

// Backup, restore and compaction.
inline Notice backupDone() {
    return info(QStringLiteral("提示信息："), QStringLiteral("数据备份成功，恭喜！恭喜！"));
}
inline Notice restoreDone() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("数据恢复成功，恭喜！恭喜！"));
}
// A backup or restore the operator chose a file for and that did not go
// through: the shop must not believe it has a backup, or a restored state.
inline Notice backupFailed() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("数据备份失败！请检查备份位置是否可以写入、磁盘空间是否足够，再备份一次。"));
}
inline Notice restoreFailed() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("数据恢复失败，现有的数据没有改动！请换一个备份文件或检查磁盘空间后再试。"));
}
inline Notice damagedDatabaseQuestion() {
    return warning(QStringLiteral("提示信息！"), QStringLiteral("数据库已损坏，是否用备份文件还原？"));
}
// At start, when another program holds kbt.db locked: the file is not damaged,
// so no restore is offered. Yes tries again, No ends the program.
inline Notice databaseInUseQuestion() {
    return warning(QStringLiteral("提示信息！"),
                   QStringLiteral("数据库正在被其它程序占用！请关闭占用它的程序后选择“是”重试，选择“否”退出。"));
}
// At start, when the shop's server cannot be reached or refuses the
// connection: where, and libpq's reason. Never the file instead, never an
// empty shop: 重试 tries again, 退出 ends the program.
inline Notice serverUnreachableQuestion(const QString& server, const QString& reason) {
    return warning(
        QStringLiteral("提示信息！"),
        QStringLiteral("无法连接数据库：%1。\n原因：%2\n\n请检查服务器是否开着、网络是否通畅，然后选择“重试”；"
                       "选择“退出”结束本程序。")
            .arg(server, reason));
}
inline QString retryButton() {
    return QStringLiteral("重试");
}
inline QString quitButton() {
    return QStringLiteral("退出");
}
inline Notice badArchiveQuestion() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("此备份文件已坏，请换一个备份再试一次！"));
}
inline Notice startupRestoreDone() {
    return info(QStringLiteral("提示信息："), QStringLiteral("恭喜！数据库恢复成功！"));
}
inline Notice compactionFailed() {
    return plain(QStringLiteral("提示信息："), QStringLiteral("数据库压缩过程出错！程序将自动退出！"));
}
// The automatic backup at the end wrote an archive that did not restore.
inline Notice autoBackupCheckFailed() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("本次自动备份未通过校验，没有替换以前的备份，原有的备份都已保留。"));
}
// A shop on a server: the server keeps its own files in order.
inline Notice compactionIsTheServers() {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("数据库在服务器上：整理和压缩由服务器自己做（管理员用 VACUUM），本程序不用压缩。"));
}
inline Notice compactionDone() {
    return info(QStringLiteral("提示信息："), QStringLiteral("数据库压缩成功！"));
}

} // namespace ShellMessages

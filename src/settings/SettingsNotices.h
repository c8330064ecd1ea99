#pragma once

#include "common/Notice.h"

// Every message of the settings window, with its box kind and title.
namespace SettingsNotices {

inline Notice noRights() {
    return warning(QStringLiteral("提示信息："), QStringLiteral("您无权对系统进行设置！"));
}
inline Notice saved() {
    return info(QStringLiteral("提示信息："), QStringLiteral("恭喜！恭喜！系统设置成功！！"));
}
// Saved with a changed database tab: the program keeps the connection it
// started with until it is started again.
inline Notice savedForNextStart() {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("恭喜！恭喜！系统设置成功！！\n数据库的设置要在下次启动本程序时才生效。"));
}
// 测试连接 on the database tab. server names the host (or the local socket) and the database.
inline Notice connectionWorks(const QString& server) {
    return info(QStringLiteral("测试连接"), QStringLiteral("连接成功！已经连上%1。").arg(server));
}
inline Notice connectionFailed(const QString& server, const QString& reason) {
    return warning(QStringLiteral("测试连接"), QStringLiteral("连接失败！无法连上%1。\n原因：%2").arg(server, reason));
}
// The engine is the file: there is nothing to connect to.
inline Notice noServerChosen() {
    return info(QStringLiteral("测试连接"),
                QStringLiteral("现在选的是“文件”：数据保存在本机的数据库文件里，不需要连接服务器。"));
}
// Not silently lost: the file could not be written (or a text has no GBK form),
// and nothing of this save reached it.
inline Notice notSaved() {
    return warning(QStringLiteral("出错信息："),
                   QStringLiteral("系统设置没有保存！配置文件“配置.ini”无法写入，请检查后重试！"));
}

} // namespace SettingsNotices

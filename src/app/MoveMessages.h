/*
 * Builds the notices for copying the shop's data between the local kbt.db file and a configured
 * server. They cover the hint when no server is filled in, the yes/no questions before copying and
 * before changing which store the next start uses, and the reports afterwards. Each function only
 * assembles a Notice with info or question; acting on the answers is left to the caller.
 */
#pragma once

#include "common/Notice.h"

// What moving the shop between its file and a server says.
namespace MoveMessages {

inline Notice noServerSet() {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("还没有填服务器：请先在“系统设置”的“数据库”页填好主机、库名和用户，"
                               "按“测试连接”试通，再来搬移数据。"));
}
inline Notice toServerQuestion(const QString& server) {
    return question(
        QStringLiteral("搬移数据库"),
        QStringLiteral("要把本店的全部数据复制到%1吗？\n那个数据库必须是空的；本机的 kbt.db 保持不动。").arg(server));
}
// The server text fills %1 and the new file's name fills %2.
inline Notice toFileQuestion(const QString& server, const QString& file) {
    return question(
        QStringLiteral("搬移数据库"),
        QStringLiteral("要把%1里本店的全部数据复制到新文件 %2 吗？\n服务器上的数据保持不动。").arg(server, file));
}
// The figures of both sides, table by table.
inline Notice done(const QString& figures) {
    return info(QStringLiteral("搬移数据库"), QStringLiteral("数据已经搬好，两边逐表核对无误：\n\n%1").arg(figures));
}
inline Notice switchToServerQuestion() {
    return question(
        QStringLiteral("搬移数据库"),
        QStringLiteral(
            "要从下次启动起使用服务器上的数据吗？\n（选“否”则仍用本机的 kbt.db，以后可在“系统设置”里改。）"));
}
inline Notice switchToFileQuestion() {
    return question(
        QStringLiteral("搬移数据库"),
        QStringLiteral("要从下次启动起使用本机的 kbt.db 吗？\n（选“否”则仍用服务器，以后可在“系统设置”里改。）"));
}
inline Notice switched() {
    return info(QStringLiteral("搬移数据库"), QStringLiteral("已经改好，下次启动本程序时生效。"));
}
inline Notice keptAside(const QString& file) {
    return info(QStringLiteral("搬移数据库"), QStringLiteral("程序文件夹里已经有 kbt.db，新文件另存为：%1").arg(file));
}

} // namespace MoveMessages

/*
 * Builds the warnings a shop move shows the operator; all have the same title, and each text names
 * what stopped the move, with the server, file or reason filled in.
 */
#pragma once

#include "common/Notice.h"

// What moving a shop between the file and a server tells the operator.
namespace ShopMoveNotices {

inline Notice serverNotEmpty(const QString& server) {
    return warning(
        QStringLiteral("提示信息："),
        QStringLiteral("%1里已经有店里的数据了，没有搬过去。\n请在服务器上新建一个空的数据库再搬。").arg(server));
}
// The reason is the connection's own diagnostic, shown as it came.
inline Notice serverUnreachable(const QString& server, const QString& reason) {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("无法连接%1，没有搬过去。\n原因：%2").arg(server, reason));
}
inline Notice fileExists(const QString& file) {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("文件 %1 已经存在，没有搬过去。请换一个新的文件名。").arg(file));
}
inline Notice failed() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("搬移数据没有成功，目标一点没有写入，原来的数据也没有改动。"));
}
inline Notice figuresDiffer() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("搬过去的数据和原来的对不上，已经全部撤消，原来的数据没有改动。"));
}

} // namespace ShopMoveNotices

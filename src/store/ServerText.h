#pragma once

#include "store/Database.h"

#include <QString>

// How a shop's server is named to the operator: the host (or the local
// socket folder), the port when one is set, and the database.
namespace ServerText {

inline QString host(const ServerAddress& address) {
    QString where;
    if (address.host.isEmpty())
        where = QStringLiteral("本机的服务器");
    else if (address.host.startsWith(QLatin1Char('/')))
        where = QStringLiteral("本机的服务器（套接字目录 %1）").arg(address.host);
    else
        where = QStringLiteral("服务器 %1").arg(address.host);
    if (!address.port.isEmpty())
        where += QStringLiteral("（端口 %1）").arg(address.port);
    return where;
}

// "服务器 shop.lan（端口 5432）上的数据库“bookshop”".
inline QString database(const ServerAddress& address) {
    if (address.dbname.isEmpty())
        return host(address);
    return QStringLiteral("%1上的数据库“%2”").arg(host(address), address.dbname);
}

} // namespace ServerText

/*
 * Carries out the shop move from the menu. It checks the operator's right at the moment of the
 * action, takes the direction from whether the open database is a server one, and asks the owner
 * to confirm. It then runs ShopMove inside a BackgroundJob that reports progress, and logs and
 * shows the result. A copy into the database path can become what the next start opens: when the
 * owner agrees, the database engine setting is rewritten. newFileFor picks the target of a
 * server-to-file copy before the question, so the question can name it.
 */
#include "app/ui/MoveFlows.h"

#include "app/MoveMessages.h"
#include "app/ShellMessages.h"
#include "common/ConfigKeys.h"
#include "common/Log.h"
#include "common/ui/BackgroundJob.h"
#include "common/ui/Messages.h"
#include "store/AppContext.h"
#include "store/OperatorAccounts.h"
#include "store/ServerText.h"
#include "store/ShopMove.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A shop on a server comes back into kbt.db when the folder has none, else
// into a dated file in 备份 that the owner can put in place later.
QString newFileFor(AppContext& ctx) {
    // With no file at the database path, the copy goes straight there; otherwise it gets a new
    // name in the backup folder that is unique to the second, so the existing file is never
    // overwritten.
    if (!QFileInfo::exists(ctx.databasePath()))
        return ctx.databasePath();
    // mkpath also succeeds when 备份 already exists, so repeated moves need no check.
    QDir(ctx.folder()).mkpath(QStringLiteral("备份"));
    return QDir(ctx.backupFolder())
        .filePath(QStringLiteral("服务器-") + ctx.clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                  QStringLiteral(".db"));
}

} // namespace

bool MoveFlows::move() {
    // Asked at the moment of the action: the menu may have been opened by someone else.
    if (!OperatorAccounts::mayMoveShop(m_ctx.operatorName())) {
        Messages::show(m_parent, ShellMessages::noRights());
        return false;
    }
    const ServerAddress server = m_ctx.serverAddress();
    // A file database goes to the server; a server database comes back into a file.
    const bool toServer = !m_ctx.db().isServer();
    // Only the server direction needs a database name from the settings; the way back reads from
    // the open server connection.
    if (toServer && server.dbname.isEmpty()) {
        Messages::show(m_parent, MoveMessages::noServerSet());
        return false;
    }
    const QString file = toServer ? QString() : newFileFor(m_ctx);
    const Notice question = toServer ? MoveMessages::toServerQuestion(ServerText::database(server))
                                     : MoveMessages::toFileQuestion(ServerText::database(server), file);
    if (!Messages::ask(m_parent, question))
        return false;
    // Stays a failure only if job.run never assigns it.
    Outcome<ShopMove::Report> moved = Outcome<ShopMove::Report>::failure(QStringLiteral("another job runs"));
    {
        BackgroundJob job(
            m_ctx.jobs(), m_parent,
            {QStringLiteral("搬移数据库"), QStringLiteral("正在搬移数据，请稍候……"), QStringLiteral("搬移进度")});
        // When another background job holds the slot, the move ends here with false and this
        // method shows no message.
        if (!job.claimed())
            return false;
        moved = job.run([&](const BackgroundJob::Report& report) {
            // Adapts ShopMove's progress callback to the job's report function, passing done and
            // total unchanged.
            const auto progress = [&report](qint64 done, qint64 total) { report(done, total); };
            return toServer ? ShopMove::toServer(m_ctx.db(), server, progress)
                            : ShopMove::toFile(m_ctx.db(), file, m_ctx.databaseKey(), progress);
        });
    }
    if (!moved) {
        Messages::report(m_parent, moved);
        return false;
    }
    Log::write(QStringLiteral("move"), QStringLiteral("moved %1 rows\n").arg(moved->rows()) + moved->text());
    Messages::show(m_parent, MoveMessages::done(moved->text()));
    // A copy kept in the backup folder is not where the program looks, so no switch is offered;
    // the copy exists, hence true.
    if (!toServer && file != m_ctx.databasePath()) {
        Messages::show(m_parent, MoveMessages::keptAside(file));
        return true;
    }
    if (!Messages::ask(m_parent,
                       toServer ? MoveMessages::switchToServerQuestion() : MoveMessages::switchToFileQuestion()))
        return true;
    // The copy is already made, so a failed settings write is reported but still returns true.
    const Outcome<> written =
        m_ctx.config().write(ConfigKeys::DatabaseEngine, toServer ? ConfigKeys::ServerEngine : ConfigKeys::FileEngine);
    if (!written) {
        Messages::report(m_parent, ShellMessages::settingsNotWritten(), written.diagnostic());
        return true;
    }
    Messages::show(m_parent, MoveMessages::switched());
    return true;
}

#include "Bench.h"
#include "store/Database.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

QTextStream& Bench::out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& Bench::err() {
    static QTextStream stream(stderr);
    return stream;
}

double Bench::cliMilliseconds(const QString& database, const QString& key, const QStringList& statements, int repeat) {
    QString script;
    QString quotedKey = key;
    quotedKey.replace(QLatin1Char('\''), QStringLiteral("''"));
    script += QStringLiteral("PRAGMA key='%1';\n").arg(quotedKey);
    // The program's shops have 4 KiB pages; the engine must be told on every
    // open, and the default covers files the script attaches.
    script += QStringLiteral("PRAGMA cipher_page_size=%1;\nPRAGMA cipher_default_page_size=%1;\n")
                  .arg(Database::kPageSize);
    // Reading the schema derives the key and warms the cache, as the program's
    // open connection has done before any of its timed calls.
    script += QStringLiteral(".output /dev/null\nSELECT count(*) FROM sqlite_master;\n");
    script += QStringLiteral(".timer on\n");
    for (int r = 0; r < repeat; ++r)
        for (const QString& statement : statements)
            script += statement + QStringLiteral(";\n");
    QProcess cli;
    cli.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), database});
    if (!cli.waitForStarted(10000))
        return -1;
    cli.write(script.toUtf8());
    cli.closeWriteChannel();
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
        return -1;
    const QString output = QString::fromUtf8(cli.readAllStandardOutput());
    const QString errors = QString::fromUtf8(cli.readAllStandardError());
    if (!errors.trimmed().isEmpty()) {
        err() << "sqlcipher: " << errors.trimmed() << "\n";
        return -1;
    }
    // The shell prints a statement's wall time to the millisecond only; one
    // that takes less than 10 ms is timed by its processor time instead (to
    // the microsecond), which is what a cached read costs.
    static const QRegularExpression timeLine(
        QStringLiteral("Run Time: real ([0-9.]+) user ([0-9.]+) sys ([0-9.]+)"));
    double seconds = 0;
    int lines = 0;
    for (auto it = timeLine.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double real = m.captured(1).toDouble();
        seconds += real >= 0.010 ? real : m.captured(2).toDouble() + m.captured(3).toDouble();
        ++lines;
    }
    if (lines == 0)
        return -1;
    return seconds * 1000.0 / repeat;
}

double Bench::processMilliseconds(const QString& program, const QStringList& args, const QString& workingDir) {
    QProcess child;
    if (!workingDir.isEmpty())
        child.setWorkingDirectory(workingDir);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, args);
    if (!child.waitForStarted(10000) || !child.waitForFinished(-1))
        return -1;
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    child.readAllStandardOutput();
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? ms : -1;
}

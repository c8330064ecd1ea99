#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Debian's sqlcipher command line as a second program on a shop's file: it
// opens the file with the key and 4 KiB pages, runs `begin` (a transaction of
// its own) and keeps its lock until release() or its end.
class LockingCli {
public:
    LockingCli(const QString& file, const QString& key, const QString& begin) {
        m_cli.start(QStringLiteral("sqlcipher"), {file});
        m_cli.write(QStringLiteral("PRAGMA key='%1';\nPRAGMA cipher_page_size=4096;\n%2\nSELECT 'locked';\n")
                        .arg(key, begin)
                        .toUtf8());
    }
    ~LockingCli() { release(); }
    LockingCli(const LockingCli&) = delete;
    LockingCli& operator=(const LockingCli&) = delete;

    // True once the command line has its lock (it prints after each statement).
    bool waitLocked() {
        while (!m_out.contains("locked")) {
            if (!m_cli.waitForReadyRead(-1))
                return false;
            m_out += m_cli.readAllStandardOutput();
        }
        return true;
    }
    // Rolls its transaction back and ends it.
    void release() { finish("ROLLBACK;\n.quit\n"); }
    // Commits its transaction and ends it; true when it ended without error.
    bool commit() { return finish("COMMIT;\n.quit\n"); }

private:
    bool finish(const char* script) {
        if (m_cli.state() == QProcess::NotRunning)
            return false;
        m_cli.write(script);
        m_cli.closeWriteChannel();
        return m_cli.waitForFinished(-1) && m_cli.exitCode() == 0 && m_cli.readAllStandardError().isEmpty();
    }

    QProcess m_cli;
    QByteArray m_out;
};

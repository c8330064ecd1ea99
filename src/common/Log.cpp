/*
 * Writes masked, single-line, timestamped log lines to one file, with all settings held in one
 * process-wide State behind a mutex. open() sets the path, clock and rotation; until then, and
 * after close(), write() does nothing. write() guards against re-entry, takes the lock and hands
 * over to writeLocked, which masks, cuts, flattens, stamps, masks again, rotates when needed and
 * appends. captureQtMessages() installs qtMessage, which passes Qt warnings and errors to write()
 * and then on to the handler that was there before, and close() puts that handler back.
 */
#include "common/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

namespace {

// Shared by every call in the process; the mutex guards all fields except previousHandler.
struct State {
    QMutex mutex;
    QString path;
    std::function<QDateTime()> now;
    Log::Rotation rotation;
    QStringList secrets; // longest first, so a secret inside another is masked whole
    // Read by the message handler without the lock: it may run inside a write.
    std::atomic<QtMessageHandler> previousHandler{nullptr};
    // True from captureQtMessages() until close(), so a second capture cannot install qtMessage
    // over itself and make it its own previous handler.
    bool capturing = false;
};

State& state() {
    static State s;
    return s;
}

// A Qt warning raised while a line is written (by the file code itself) must
// not come back in here.
thread_local bool t_writing = false;

const QString kMask = QStringLiteral("****");

QString maskedLocked(const State& s, QString text) {
    for (const QString& secret : s.secrets)
        text.replace(secret, kMask);
    return text;
}

// Shifts the copies up one place: with files = 3, path.2 is removed, path.1 becomes path.2 and the
// log becomes path.1. A files value below 1 counts as 1, and then the log is simply removed.
void rotateLocked(const State& s) {
    const int files = std::max(1, s.rotation.files);
    const auto numbered = [&s](int n) { return s.path + QLatin1Char('.') + QString::number(n); };
    QFile::remove(numbered(files - 1));
    for (int n = files - 2; n >= 1; --n)
        QFile::rename(numbered(n), numbered(n + 1));
    if (files > 1)
        QFile::rename(s.path, numbered(1));
    else
        QFile::remove(s.path);
}

void writeLocked(State& s, const QString& where, const QString& text) {
    // Masked before the cut, so that no first half of a secret stays at the end.
    QString body = maskedLocked(s, text);
    // The cut text keeps the total length, so 5000 characters become the first 4000 followed by
    // "…(5000 characters)".
    if (body.size() > Log::kMaxLineChars)
        body = body.left(Log::kMaxLineChars) + QStringLiteral("…(%1 characters)").arg(body.size());
    // One event, one line: a line break inside would pass for the start of another.
    body.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    body.replace(QLatin1Char('\n'), QLatin1String(" | "));
    body.replace(QLatin1Char('\r'), QLatin1String(" | "));
    const QString time = s.now ? s.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    // A second pass over the whole line also masks a secret that turns up in where.
    const QByteArray line = maskedLocked(s, QStringLiteral("%1 [%2] %3\n").arg(time, where, body)).toUtf8();

    const QFileInfo info(s.path);
    // Rotation needs a non-empty file, so a single line larger than maxBytes still goes into a
    // fresh file instead of rotating again and again. With maxBytes 1,048,576, a 1,048,000-byte
    // file and a 700-byte line, the file is rotated first.
    if (info.exists() && info.size() > 0 && info.size() + line.size() > s.rotation.maxBytes)
        rotateLocked(s);
    // The folder is created again if it was removed since the last line.
    QDir().mkpath(info.absolutePath());
    QFile file(s.path);
    // Opened for every line: a log deleted or moved meanwhile is started again.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}

const char* kindOf(QtMsgType type) {
    switch (type) {
    case QtWarningMsg:
        return "Qt warning";
    case QtCriticalMsg:
        return "Qt critical";
    case QtFatalMsg:
        return "Qt fatal";
    default:
        return "Qt";
    }
}

// Only warnings, criticals and fatals reach the log; every message, whatever its type, still goes
// on to the previous handler or, if there is none, to stderr in Qt's own format.
void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        Log::write(QString::fromLatin1(kindOf(type)), message);
    if (const QtMessageHandler previous = state().previousHandler.load())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

QString Log::pathIn(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("日志/bookshop.log"));
}

void Log::open(const QString& path, std::function<QDateTime()> now, Rotation rotation) {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    s.path = path;
    s.now = std::move(now);
    s.rotation = rotation;
}

void Log::close() {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    if (s.capturing) {
        // exchange both restores the old handler and clears it, so a qtMessage call still under
        // way falls back to stderr.
        qInstallMessageHandler(s.previousHandler.exchange(nullptr));
        s.capturing = false;
    }
    s.path.clear();
    s.now = nullptr;
}

bool Log::isOpen() {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    return !s.path.isEmpty();
}

QString Log::path() {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    return s.path;
}

// t_writing is per thread: a Qt warning raised inside writeLocked comes back here through
// qtMessage and returns at once, instead of waiting on the mutex this thread already holds.
void Log::write(const QString& where, const QString& text) {
    if (t_writing)
        return;
    t_writing = true;
    State& s = state();
    {
        const QMutexLocker lock(&s.mutex);
        if (!s.path.isEmpty())
            writeLocked(s, where, text);
    }
    t_writing = false;
}

void Log::addSecret(const QString& secret) {
    if (secret.isEmpty())
        return;
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    if (s.secrets.contains(secret))
        return;
    s.secrets.append(secret);
    // Empty and duplicate secrets are skipped; a stable sort by length means "abcdef" is replaced
    // before "abc" inside it.
    std::stable_sort(s.secrets.begin(), s.secrets.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString Log::masked(const QString& text) {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    return maskedLocked(s, text);
}

void Log::captureQtMessages() {
    State& s = state();
    const QMutexLocker lock(&s.mutex);
    if (s.capturing)
        return;
    s.previousHandler = qInstallMessageHandler(qtMessage);
    s.capturing = true;
}

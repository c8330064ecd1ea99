#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The program's log: why something failed, for whoever looks after the shop's
// computer. The clerk is shown the notice; the reason behind it (the engine's
// text, a file error) lands here. One file in the program folder, kept small by
// rotation. Any value registered as secret (the database key) is masked in
// every line before it is written. Safe to use from any thread; with no log
// open every call does nothing.
namespace Log {

struct Rotation {
    qint64 maxBytes = qint64{1024} * 1024; // a file is rotated before a line would take it past this
    int files = 3;                         // the log plus its older copies path.1 … path.(files-1)
};

// The log of a program folder: 日志/bookshop.log.
QString pathIn(const QString& programFolder);

// Starts writing to path; the file and its folder appear with the first line.
// now gives each line's time (the program's clock).
void open(const QString& path, std::function<QDateTime()> now, Rotation rotation = {});
// Stops writing, and stops taking Qt's warnings when it did.
void close();
bool isOpen();
QString path();

// One line: "2026-12-13 08:20:01 [where] text". Line breaks in text are kept
// within the line; an overlong text is cut.
void write(const QString& where, const QString& text);

// A value never to be written: from now on every occurrence is masked.
void addSecret(const QString& secret);
QString masked(const QString& text);

// Qt's own warnings and errors (and the program's qWarning) go to the log as
// well, and on to wherever they went before. Until close().
void captureQtMessages();

// The longest text one line keeps.
constexpr qsizetype kMaxLineChars = 4000;

} // namespace Log

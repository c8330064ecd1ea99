/*
 * Converts an old shop file either in this process or, when a reader program is installed, in a
 * separate child process whose output is checked before any of it is believed. The parent passes
 * the paths as arguments and the key on stdin, then reads a line protocol from the child's stdout:
 * progress, problem, figures, refused and done. Each line must meet fixed shapes and limits before
 * it goes into the Result. The parent then checks the written file with the checker program,
 * counts it itself and compares the count with the child's figures. Any failure removes the new
 * file's leftovers and empties the result.
 */
#include "store/OldShopReader.h"

#include "common/Log.h"
#include "common/PrivateFiles.h"
#include "store/AccessFile.h"
#include "store/BackupArchive.h"
#include "store/IsolatedCheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

using OldShopImport::Figures;
using OldShopImport::Problem;

namespace OldShopReader {

namespace {

// The helper's name, looked up among the installed helpers by installedReader().
const QString kProgramName = QStringLiteral("bookshop-readold");

// What a sound reader says stays far below these.
constexpr qsizetype kLongestLine = qsizetype(256) * 1024;
// Also the most runReader sends of a problem's value, so a long old value is cut rather than
// making plainText reject the line.
constexpr qsizetype kLongestText = qsizetype(16) * 1024;
constexpr qint64 kMostProblems = 5'000'000;
constexpr qint64 kLargestCount = qint64(1) << 40;
// 2^50 fen stays below 2^53, so every allowed amount is a whole number a JSON double holds
// exactly.
constexpr qint64 kLargestFen = qint64(1) << 50;

// Exactly one of count and amount is set, chosen by money, so one table drives both the writing
// and the reading of a figures line.
struct Field {
    const char* name;
    bool money;
    qint64 Figures::*count;
    Money Figures::*amount;
};
// Twelve entries, one per Figures member; readFigures accepts an object only when it has these
// keys plus jet3, thirteen in all.
const Field kFields[] = {
    {"books", false, &Figures::books, nullptr},         {"members", false, &Figures::members, nullptr},
    {"rentals", false, &Figures::rentals, nullptr},     {"types", false, &Figures::types, nullptr},
    {"operators", false, &Figures::operators, nullptr}, {"earnings", false, &Figures::earnings, nullptr},
    {"layouts", false, &Figures::layouts, nullptr},     {"booksOut", false, &Figures::booksOut, nullptr},
    {"balances", true, nullptr, &Figures::balances},    {"deposits", true, nullptr, &Figures::deposits},
    {"credit", true, nullptr, &Figures::credit},        {"income", true, nullptr, &Figures::income},
};

// Money goes out as whole fen, e.g. balances of 12.34 yuan as 1234, and readFigures turns it back
// with Money::fromFen.
QByteArray figuresLine(const Figures& f, bool jet3) {
    QJsonObject o;
    for (const Field& field : kFields)
        o.insert(QLatin1String(field.name), field.money ? (f.*field.amount).fen() : f.*field.count);
    o.insert(QStringLiteral("jet3"), jet3);
    return "figures " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n";
}

// A whole number in a JSON value, within limits.
bool wholeNumber(const QJsonValue& v, qint64 lowest, qint64 highest, qint64* out) {
    // JSON numbers arrive as doubles; a string such as "12" is refused, not converted.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Refuses NaN, infinities, fractions such as 12.5 and anything outside the limits, such as
    // 1e300.
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(lowest) || d > double(highest))
        return false;
    *out = qint64(d);
    return true;
}

bool readFigures(const QByteArray& json, Figures* f, bool* jet3) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // A missing, extra or misspelt key changes the size or leaves a field non-numeric, so the
    // whole line is refused.
    if (o.size() != int(std::size(kFields)) + 1 || !o.value(QStringLiteral("jet3")).isBool())
        return false;
    *jet3 = o.value(QStringLiteral("jet3")).toBool();
    for (const Field& field : kFields) {
        qint64 n = 0;
        if (field.money) {
            if (!wholeNumber(o.value(QLatin1String(field.name)), -kLargestFen, kLargestFen, &n))
                return false;
            f->*field.amount = Money::fromFen(n);
        } else {
            if (!wholeNumber(o.value(QLatin1String(field.name)), 0, kLargestCount, &n))
                return false;
            f->*field.count = n;
        }
    }
    return true;
}

// Text the reader hands over: bounded; control characters become U+FFFD.
bool plainText(const QJsonValue& v, QString* out) {
    if (!v.isString())
        return false;
    QString s = v.toString();
    // The length is counted in UTF-16 units; over 16384 refuses the line rather than cutting it.
    if (s.size() > kLongestText)
        return false;
    // Control characters other than newline, CR and tab, such as ESC, become U+FFFD, so a report
    // or screen gets no raw control codes from the child.
    for (QChar& c : s)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\r') &&
            c != QLatin1Char('\t'))
            c = QChar::ReplacementCharacter;
    *out = s;
    return true;
}

bool readProblem(const QByteArray& json, Problem* p) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Six strings in the order of Problem's members: table, id, column, value, what, done.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 6)
        return false;
    const QJsonArray a = doc.array();
    return plainText(a.at(0), &p->table) && plainText(a.at(1), &p->id) && plainText(a.at(2), &p->column) &&
           plainText(a.at(3), &p->value) && plainText(a.at(4), &p->what) && plainText(a.at(5), &p->done);
}

bool readReason(const QByteArray& json, QString* reason) {
    QJsonParseError error;
    // A bare string is a JSON text of its own; wrapped to suit every Qt 6.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return false;
    QString s;
    // A reason over 2000 characters, or only whitespace, is not taken.
    if (!plainText(doc.array().at(0), &s) || s.size() > 2000 || s.trimmed().isEmpty())
        return false;
    // Angle brackets become their fullwidth forms, so no ASCII < or > from the child reaches the
    // reason text.
    s.replace(QLatin1Char('<'), QChar(0xFF1C)).replace(QLatin1Char('>'), QChar(0xFF1E));
    *reason = s;
    return true;
}

// "12 34" gives done 12 and total 34; "12", "12 34 5" or a negative number refuses the line.
bool readCounts(const QByteArray& text, qint64* done, qint64* total) {
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() != 2)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    *done = parts[0].toLongLong(&ok1);
    *total = parts[1].toLongLong(&ok2);
    return ok1 && ok2 && *done >= 0 && *total >= 0 && *done <= kLargestCount && *total <= kLargestCount;
}

// The new file with the journal, WAL and shared-memory files SQLite may leave, and the .old file.
void removeLeftovers(const QString& newFile) {
    for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                  QStringLiteral(".old")})
        QFile::remove(newFile + suffix);
}

const QString kCrashed = QStringLiteral("读取旧数据库的程序意外退出了（旧文件可能已经损坏），没有导入。");
const QString kSilent = QStringLiteral("读取旧数据库的程序很久没有回应，已经停下，没有导入。");
const QString kGarbled = QStringLiteral("读取旧数据库的程序给出的结果不对，没有导入。");
const QString kCancelled = QStringLiteral("已取消。");

// Runs the reader and takes in what it says; the new file is not looked at here.
Outcome<> runChild(const Programs& programs, const QString& oldFile, const QString& newFile, const QString& key,
                   OldShopImport::Result* result, const OldShopImport::Options& options) {
    QProcess child;
    child.setProgram(programs.reader);
    child.setArguments({QStringLiteral("--to"), newFile, QStringLiteral("--"), oldFile});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The child's stderr is thrown away; only stdout carries the protocol.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start();
    if (!child.waitForStarted(-1))
        return Outcome<>::failure(QStringLiteral("读取旧数据库的程序启动不了：%1").arg(child.errorString()));
    // The key goes through stdin, never the command line; closing the channel lets the child's
    // getline return even without the newline.
    child.write(key.toUtf8());
    child.write("\n");
    child.closeWriteChannel();

    // Every failure kills and waits for the child, so none outlives the call.
    auto stop = [&child](const QString& why) {
        child.kill();
        child.waitForFinished(-1);
        return Outcome<>::failure(why);
    };
    qint64 done = 0;
    qint64 total = 0;
    bool haveFigures = false;
    bool finished = false;
    QString refusal;
    QDeadlineTimer silence(programs.silenceLimitMs);
    // One line; false when it breaks the rules.
    auto take = [&](QByteArray line) {
        if (!line.endsWith('\n') || finished)
            return false;
        line.chop(1);
        const qsizetype space = line.indexOf(' ');
        const QByteArray word = space < 0 ? line : line.left(space);
        const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);
        if (word == "progress")
            return readCounts(rest, &done, &total);
        if (word == "problem") {
            Problem p;
            if (result->problems.size() >= kMostProblems || !readProblem(rest, &p))
                return false;
            result->problems.append(p);
            return true;
        }
        if (word == "figures" && !haveFigures)
            return haveFigures = readFigures(rest, &result->found, &result->jet3);
        if (word == "refused" && refusal.isEmpty())
            return readReason(rest, &refusal);
        if (word == "done" && rest.isEmpty() && haveFigures)
            return finished = true;
        return false;
    };
    for (;;) {
        // A line longer than the limit comes back without its newline, so take refuses it.
        while (child.canReadLine()) {
            if (!take(child.readLine(kLongestLine + 1)))
                return stop(kGarbled);
            // The silence limit counts from the last accepted line, not from the start.
            silence.setRemainingTime(programs.silenceLimitMs);
        }
        // An unterminated run of bytes already over the limit cannot become a valid line.
        if (child.bytesAvailable() > kLongestLine)
            return stop(kGarbled);
        // Asked on each pass, so the caller can cancel even while the child says nothing;
        // cancelling kills the child.
        if (options.progress && !options.progress(done, total))
            return stop(kCancelled);
        if (child.state() == QProcess::NotRunning)
            break;
        if (silence.hasExpired())
            return stop(kSilent);
        // Waits at most half a second so progress and the silence limit are checked regularly.
        if (!child.waitForReadyRead(int(qMin<qint64>(500, silence.remainingTime() + 1))) &&
            child.state() == QProcess::NotRunning) {
            child.waitForFinished(-1);
            // What was said before the end is still to be read.
            while (child.canReadLine())
                if (!take(child.readLine(kLongestLine + 1)))
                    return Outcome<>::failure(kGarbled);
            break;
        }
    }
    while (child.canReadLine())
        if (!take(child.readLine(kLongestLine + 1)))
            return Outcome<>::failure(kGarbled);
    // Checks in order: a crash; bytes left without a newline; a non-zero exit, told by the child's
    // refusal when it gave one; then exit 0 must come with done and no refusal.
    if (child.exitStatus() == QProcess::CrashExit)
        return Outcome<>::failure(kCrashed);
    if (child.bytesAvailable() > 0)
        return Outcome<>::failure(kGarbled);
    if (child.exitCode() != 0) {
        if (!refusal.isEmpty())
            return Outcome<>::failure(refusal);
        return Outcome<>::failure(
            QStringLiteral("读取旧数据库的程序没有做完（退出码 %1），没有导入。").arg(child.exitCode()));
    }
    if (!finished || !refusal.isEmpty())
        return Outcome<>::failure(kGarbled);
    return Outcome<>::success();
}

} // namespace

QString installedReader() {
    return IsolatedCheck::installedHelper(kProgramName);
}

Outcome<> convert(const Programs& programs, const QString& oldFile, const QString& newFile, const QString& key,
                  OldShopImport::Result* result, const OldShopImport::Options& options) {
    // With no runnable reader the conversion runs here, checks included, with the same arguments.
    if (programs.reader.isEmpty() || !QFileInfo(programs.reader).isExecutable()) {
        Log::write(QStringLiteral("import"), QStringLiteral("no reader program; reading the old file in this process"));
        return OldShopImport::convert(oldFile, newFile, key, result, options);
    }
    *result = OldShopImport::Result();
    // A dangling symlink counts as existing too: QFileInfo::exists follows links and would miss
    // it.
    if (QFileInfo::exists(newFile) || QFileInfo(newFile).isSymLink())
        return Outcome<>::failure(QStringLiteral("%1 已经存在。").arg(newFile));
    Outcome<> outcome = runChild(programs, oldFile, newFile, key, result, options);
    if (outcome) {
        // The file must be a plain file of its own before anything opens it.
        const QFileInfo written(newFile);
        if (written.isSymLink() || !written.isFile())
            outcome = Outcome<>::failure(kGarbled);
    }
    if (outcome) {
        QFile::remove(newFile + QStringLiteral(".old"));
        QFile::remove(newFile + QStringLiteral("-journal"));
        // The written file is checked by the separate checker program at its thorough depth.
        const IsolatedCheck::Verdict verdict =
            IsolatedCheck::checkShopFile(programs.checker, newFile, key, BackupArchive::CheckDepth::Thorough);
        if (!verdict.status)
            outcome = Outcome<>::failure(QStringLiteral("新数据库检查没有通过：%1").arg(verdict.status.diagnostic()));
    }
    if (outcome) {
        // The figures are counted here from the file itself; only equality with what the child
        // said it found lets the import go on.
        if (Outcome<> s = OldShopImport::countShopFile(newFile, key, &result->written); !s)
            outcome = Outcome<>::failure(QStringLiteral("新数据库检查没有通过：%1").arg(s.diagnostic()));
        else if (!(result->written == result->found))
            outcome = Outcome<>::failure(QStringLiteral("新数据库的行数或金额与旧数据库不符，没有导入。"));
    }
    // On any failure nothing of the child's work stays: the files go and the result, problems
    // included, is emptied.
    if (!outcome) {
        removeLeftovers(newFile);
        const OldShopImport::Result empty;
        *result = empty;
        Log::write(QStringLiteral("import"), outcome.diagnostic());
        return outcome;
    }
    result->newFile = newFile;
    return Outcome<>::success();
}

int runReader(int argc, char* argv[]) {
    // The code page is chosen before anything opens the Access file.
    AccessFile::useShopCodePage();
    QCoreApplication app(argc, argv);
    PrivateFiles::restrictNewFiles();
    QStringList args = app.arguments();
    args.removeFirst();
    QString newFile;
    QString oldFile;
    // Parsing stops at the first --, so the old path may itself begin with dashes.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--to") && i + 1 < args.size()) {
            newFile = args.at(++i);
        } else if (args.at(i) == QStringLiteral("--") && i + 1 < args.size()) {
            oldFile = args.at(++i);
            break;
        }
    }
    if (newFile.isEmpty() || oldFile.isEmpty()) {
        // Exit code 2 for bad arguments; the parent then reports a non-zero exit without a
        // refusal.
        std::fprintf(stderr, "usage: bookshop-readold --to <new file> -- <old file>  (key on stdin)\n");
        return 2;
    }
    std::string line;
    std::getline(std::cin, line);
    const QString key = QString::fromStdString(line);
    auto say = [](const QByteArray& text) { std::fwrite(text.constData(), 1, size_t(text.size()), stdout); };
    OldShopImport::Options options;
    // The child leaves the check and count of the new file to the parent.
    options.checkNewFile = false;
    // Always true: the child never cancels itself, the parent kills it instead.
    options.progress = [&say](qint64 done, qint64 total) {
        say("progress " + QByteArray::number(done) + ' ' + QByteArray::number(total) + '\n');
        std::fflush(stdout);
        return true;
    };
    OldShopImport::Result result;
    const Outcome<> s = OldShopImport::convert(oldFile, newFile, key, &result, options);
    if (!s) {
        // A one-element JSON array with its brackets cut off, leaving the quoted string that
        // readReason wraps back into an array.
        say("refused " + QJsonDocument(QJsonArray{s.diagnostic()}).toJson(QJsonDocument::Compact).mid(1).chopped(1) +
            '\n');
        std::fflush(stdout);
        return 1;
    }
    for (const Problem& p : result.problems)
        say("problem " +
            QJsonDocument(QJsonArray{p.table, p.id, p.column, p.value.left(kLongestText), p.what, p.done})
                .toJson(QJsonDocument::Compact) +
            '\n');
    // Figures come after every problem and done comes last, the order take insists on.
    say(figuresLine(result.found, result.jet3));
    say("done\n");
    std::fflush(stdout);
    return 0;
}

} // namespace OldShopReader

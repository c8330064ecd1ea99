/*
 * Exercises the logger, which appends one "time [where] text" line per write to a file under the
 * folder it is given. Before each test, init opens the log in a new temporary folder with a clock
 * fixed at kNow, so every expected line can be spelled out in full. After each test, cleanup
 * closes it again. The tests cover the line format, folding of line breaks and overlong text,
 * silence while closed, and rotation into numbered files. They also cover whole lines from several
 * threads, masking of registered secrets, capture of Qt warnings, and the text OutcomeChecks gives
 * for a failed Outcome. The helpers read results back as raw bytes, as lines, or as a whole folder
 * tree in one byte array.
 */
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "common/Log.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// The clock handed to Log::open always returns this moment, so every written line starts with the
// same timestamp.
const QDateTime kNow(QDate(2026, 12, 13), QTime(8, 20, 1));

// A file that cannot be opened reads as an empty array, so a log that was never created compares
// as empty instead of failing the read.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList linesOf(const QString& path) {
    // SkipEmptyParts drops the empty piece after the final line feed, so a file of N lines gives
    // exactly N entries and a missing file gives none.
    return QString::fromUtf8(bytesOf(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every file of the folder and below, with its bytes.
QByteArray everything(const QString& folder) {
    QByteArray all;
    // Names are collected as well as contents, so the result is empty only when the folder holds
    // no file and no subfolder at all, not merely empty files.
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        all += f.fileName().toUtf8() + '\n';
        all += f.isDir() ? everything(f.filePath()) : bytesOf(f.filePath());
    }
    return all;
}

} // namespace

// QtTest runs each private slot as one test, calling init before it and cleanup after it.
class LogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Closing after every test leaves nothing open when the next init replaces the temporary
    // folder, and restores any message handler a test installed.
    void cleanup() { Log::close(); }
    void lineCarriesTimeWhereAndText();
    void oneEventOneLine_data();
    void oneEventOneLine();
    void closedLogWritesNothing();
    void rotationKeepsTheNewestLines_data();
    void rotationKeepsTheNewestLines();
    void threadsWriteWholeLines();
    void secretsAreMasked_data();
    void secretsAreMasked();
    void shopKeyNeverReachesTheLog();
    void qtWarningsLandInTheLog();
    void outcomeMacroSaysWhy();

private:
    // Held by pointer so init can swap in a fresh empty folder per test; replacing it destroys the
    // previous QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void LogTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = Log::pathIn(m_dir->path());
    Log::open(m_path, [] { return kNow; });
}

void LogTest::lineCarriesTimeWhereAndText() {
    QCOMPARE(m_path, QDir(m_dir->path()).filePath(QStringLiteral("日志/bookshop.log")));
    // Nothing appears before there is something to say.
    QVERIFY(!QDir(m_dir->path()).exists(QStringLiteral("日志")));
    // The window name goes between the brackets unchanged, Chinese included, and the second write
    // lands after the first in the same file.
    Log::write(QStringLiteral("会员登记窗口"), QStringLiteral("no such table: money_log (shown: 会员添加失败！)"));
    Log::write(QStringLiteral("backup"), QStringLiteral("disk full"));
    QCOMPARE(bytesOf(m_path), QStringLiteral("2026-12-13 08:20:01 [会员登记窗口] no such table: money_log (shown: "
                                             "会员添加失败！)\n2026-12-13 08:20:01 [backup] disk full\n")
                                  .toUtf8());
}

void LogTest::oneEventOneLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // Each of the three line-break styles folds into " | ", so one event never spans two lines.
    QTest::newRow("line feed") << "first\nsecond"
                               << "first | second";
    QTest::newRow("CR LF") << "first\r\nsecond"
                           << "first | second";
    QTest::newRow("carriage return") << "first\rsecond"
                                     << "first | second";
    // The text is cut to kMaxLineChars characters and followed by the original length, here
    // kMaxLineChars + 500.
    const QString longText(Log::kMaxLineChars + 500, QLatin1Char('x'));
    QTest::newRow("overlong") << longText
                              << QString(Log::kMaxLineChars, QLatin1Char('x')) +
                                     QStringLiteral("…(%1 characters)").arg(longText.size());
}

void LogTest::oneEventOneLine() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    Log::write(QStringLiteral("w"), text);
    // Exactly one line back proves no raw line break or carriage return survived into the file.
    QCOMPARE(linesOf(m_path), QStringList{QStringLiteral("2026-12-13 08:20:01 [w] ") + written});
}

void LogTest::closedLogWritesNothing() {
    Log::close();
    QVERIFY(!Log::isOpen());
    Log::write(QStringLiteral("w"), QStringLiteral("lost"));
    // Not even the log's own folder may exist after a write while closed.
    QVERIFY(everything(m_dir->path()).isEmpty());
}

void LogTest::rotationKeepsTheNewestLines_data() {
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("written");
    // With 35-byte lines: 1000 bytes hold 28 lines, 640 hold 18, 400 hold 11, and 350 hold exactly
    // 10, so the last row fills every file to the byte.
    QTest::newRow("three files, many lines") << qint64(1000) << 3 << 500;
    QTest::newRow("three files, just past the first") << qint64(1000) << 3 << 30;
    QTest::newRow("two files") << qint64(640) << 2 << 101;
    QTest::newRow("one file") << qint64(400) << 1 << 77;
    QTest::newRow("files exactly full") << qint64(350) << 3 << 30;
}

// Every line has the same length, so how many a file holds and which survive
// can be counted without the logger.
void LogTest::rotationKeepsTheNewestLines() {
    QFETCH(qint64, maxBytes);
    QFETCH(int, files);
    QFETCH(int, written);
    // Opens again, now with a byte limit per file and a count of files to keep, in place of init's
    // unlimited log.
    Log::open(m_path, [] { return kNow; }, {maxBytes, files});
    for (int n = 1; n <= written; ++n)
        Log::write(QStringLiteral("r"), QStringLiteral("line %1").arg(n, 5, 10, QLatin1Char('0')));
    // The literal has the same length as every line written above, because the numbers are padded
    // to five digits.
    const qint64 lineBytes = QByteArrayLiteral("2026-12-13 08:20:01 [r] line 00001\n").size();
    const int perFile = static_cast<int>(maxBytes / lineBytes);
    // The current file holds between 1 and perFile lines, since it is rotated only when the next
    // line would not fit; 500 lines at 28 per file leave (499 % 28) + 1 = 24 in it.
    const int inNewest = (written - 1) % perFile + 1;
    // All older files kept are full: 24 + 2 × 28 = 80 survive of 500, while 30 lines at 28 per
    // file all survive, as 2 + 56 exceeds 30.
    const int kept = std::min(written, inNewest + (files - 1) * perFile);

    QStringList all;
    // Oldest first, from the highest number down to .1 and then the current file, so the
    // concatenation is in write order; a file not yet made adds nothing.
    for (int n = files - 1; n >= 1; --n)
        all += linesOf(m_path + QLatin1Char('.') + QString::number(n));
    all += linesOf(m_path);
    QCOMPARE(all.size(), kept);
    for (int i = 0; i < kept; ++i)
        QCOMPARE(
            all.at(i),
            QStringLiteral("2026-12-13 08:20:01 [r] line %1").arg(written - kept + 1 + i, 5, 10, QLatin1Char('0')));
    QCOMPARE(linesOf(m_path).size(), inNewest);
    // The file one past the kept count must not exist, so the oldest lines were dropped; with a
    // single file, max makes this check .1.
    QVERIFY(!QFile::exists(m_path + QLatin1Char('.') + QString::number(std::max(files, 1))));
    for (int n = 0; n < files; ++n) {
        const QString file = n == 0 ? m_path : m_path + QLatin1Char('.') + QString::number(n);
        // No file may exceed the limit, though in the exactly-full row each file is allowed to
        // reach it.
        QVERIFY2(QFileInfo(file).size() <= maxBytes, qPrintable(file));
    }
}

void LogTest::threadsWriteWholeLines() {
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each worker writes kLines numbered lines under its own index, all at the same time as
        // the others.
        threads.emplace_back(QThread::create([t] {
            for (int n = 0; n < kLines; ++n)
                Log::write(QStringLiteral("thread %1").arg(t), QStringLiteral("line %1 of a worker").arg(n));
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        QVERIFY(thread->wait());
    const QStringList lines = linesOf(m_path);
    QCOMPARE(lines.size(), kThreads * kLines);
    // Anchored at both ends, so a line made of two interleaved writes, or a write split across
    // lines, fails to match.
    static const QRegularExpression whole(
        QStringLiteral("^2026-12-13 08:20:01 \\[thread (\\d)\\] line (\\d+) of a worker$"));
    // next[t] is the number expected next from thread t, so any reordering or loss within one
    // thread fails the compare below.
    QList<int> next(kThreads, 0);
    for (const QString& line : lines) {
        const auto m = whole.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        // Each thread's lines in its own order.
        const int t = m.captured(1).toInt();
        QCOMPARE(m.captured(2).toInt(), next[t]++);
    }
}

void LogTest::secretsAreMasked_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    const QString key = QStringLiteral("Mo-k3y-2718");
    QTest::newRow("in the text") << "w" << QStringLiteral("PRAGMA key='%1'").arg(key);
    QTest::newRow("twice") << "w" << key + key;
    // The secret given as the window name must be masked as well as in the text.
    QTest::newRow("as the window") << key << "x";
    // The secret must still be masked after its surrounding line breaks are folded into " | ".
    QTest::newRow("across a line break") << "w" << QStringLiteral("a\n%1\nb").arg(key);
    // Masked before the cut: no first half survives at the end of a long line.
    QTest::newRow("where the line is cut") << "w" << QString(Log::kMaxLineChars - 4, QLatin1Char('x')) + key;
    // Both secrets are registered and one begins the other; the checks require that no "k3y" or
    // "Mo-k" fragment is left either way.
    QTest::newRow("the longer secret around the shorter") << "w" << QStringLiteral("Mo-k3y-2718-long");
}

void LogTest::secretsAreMasked() {
    QFETCH(QString, where);
    QFETCH(QString, text);
    // Registered after init's open, so both secrets apply only to the log opened for this test.
    Log::addSecret(QStringLiteral("Mo-k3y-2718"));
    Log::addSecret(QStringLiteral("Mo-k3y-2718-long"));
    Log::write(where, text);
    const QByteArray written = bytesOf(m_path);
    QVERIFY(!written.isEmpty());
    QVERIFY(!written.contains("k3y"));
    QVERIFY(!written.contains("Mo-k"));
    // The masked text must be visible as asterisks, not just removed, and the written data must
    // not be empty.
    QVERIFY(written.contains("****"));
}

// The shop's key is whatever 配置.ini says; opening the database makes it one
// of the log's secrets, also when it is the wrong one.
void LogTest::shopKeyNeverReachesTheLog() {
    const QString key = QStringLiteral("Shop-Key-0913");
    const QString wrong = QStringLiteral("Typo-Key-0914");
    // Creates the database file with the right key, so a later open with a different key is
    // refused.
    QVERIFY_OUTCOME(Schema::createDelivered(QDir(m_dir->path()).filePath(QStringLiteral("kbt.db")), key));
    AppContext ctx(m_dir->path(), std::make_unique<FixedClock>(kNow));
    QVERIFY_OUTCOME(ctx.config().write(ConfigKeys::DatabaseKey, key));
    QVERIFY_OUTCOME(ctx.openDatabase());
    // Written while the first key is registered, so it must be masked.
    Log::write(QStringLiteral("w"), QStringLiteral("PRAGMA key='%1'").arg(key));
    ctx.closeDatabase();
    QVERIFY_OUTCOME(ctx.config().write(ConfigKeys::DatabaseKey, wrong));
    // Expected to fail; per the comment above, the wrong key becomes a secret anyway, and the next
    // write includes it.
    const Outcome<> refused = ctx.openDatabase();
    QVERIFY(!refused);
    Log::write(QStringLiteral("w"), refused.diagnostic() + QStringLiteral(" with the key ") + wrong);
    QCOMPARE(linesOf(m_path).size(), 2);
    // Searches the whole log folder, so any rotated file is checked too, not only the current log.
    const QByteArray all = everything(QDir(m_dir->path()).filePath(QStringLiteral("日志")));
    QVERIFY(!all.contains(key.toUtf8()));
    QVERIFY(!all.contains(wrong.toUtf8()));
}

void LogTest::qtWarningsLandInTheLog() {
    Log::captureQtMessages();
    // QtTest's own handler still sees the warning; the test fails if an ignored message never
    // arrives, so this also shows the log passes messages on.
    QTest::ignoreMessage(QtWarningMsg, "the printer went away");
    qWarning("the printer went away");
    // Debug output is expected to stay out of the log, as the final compare has a single line.
    qDebug("chatter that is not kept");
    Log::close();
    // Back to the test's own handler only.
    QTest::ignoreMessage(QtWarningMsg, "after the close: not kept");
    // After close, the warning reaches only QtTest's handler; the log must still hold just the
    // earlier line.
    qWarning("after the close: %s", "not kept");
    QCOMPARE(linesOf(m_path), QStringList{QStringLiteral("2026-12-13 08:20:01 [Qt warning] the printer went away")});
}

void LogTest::outcomeMacroSaysWhy() {
    // A failure carrying both a notice, built from a title and a text, and a diagnostic, so
    // describe must render both parts.
    const Outcome<int> failed = Outcome<int>::failure(
        warning(QStringLiteral("提示信息"), QStringLiteral("没有这本书！")), QStringLiteral("no such table: tsk"));
    QCOMPARE(OutcomeChecks::describe(failed),
             QStringLiteral("notice: warning \"提示信息\" \"没有这本书！\"; diagnostic: no such table: tsk"));
    QCOMPARE(OutcomeChecks::describe(Outcome<>::failure(std::nullopt)),
             QStringLiteral("notice: none; diagnostic: none"));
    // A failure built from a plain string is described as an error, not in the notice and
    // diagnostic form.
    QCOMPARE(OutcomeChecks::describe(Outcome<>::failure(QStringLiteral("disk full"))),
             QStringLiteral("error: disk full"));
    QVERIFY_OUTCOME(Outcome<int>::success(1));
    // Abort counts the next check as an expected failure and stops the test there, which proves
    // QVERIFY_OUTCOME fails on a failed outcome.
    QEXPECT_FAIL("", "a failed outcome fails the check", Abort);
    QVERIFY_OUTCOME(failed);
}

// Runs with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(LogTest)
#include "tst_log.moc"

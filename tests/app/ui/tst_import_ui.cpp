// Moving in as the owner meets it: 数据管理 → 导入旧数据 and the offer at start
// when kbt.db is the old program's Access file. The old files come from the
// tests' Jet writer, Jet 4 or Jet 3 (Access 97, text in GBK); the figures
// expected are worked out from its rows. The
// old file is read by the reader program where a test gives it one, as the
// installed program does.
#include "OldShop.h"
#include "ShellHarness.h"
#include "WindowTest.h"

#include "app/ImportMessages.h"
#include "app/ShellMessages.h"
#include "common/GbkCodec.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "reports/StatusFigures.h"
#include "store/BackupArchive.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using JetWriter::Version;

namespace {

// Data function shared by the two tests whose names match it: each row runs the test once with the
// old file written as Jet 4 and once as Jet 3, and the test picks the row's value up with
// QFETCH(Version, version).
void bothVersions() {
    QTest::addColumn<Version>("version");
    QTest::newRow("Jet 4") << Version::Jet4;
    QTest::newRow("Jet 3") << Version::Jet3;
}

// The READER and CHECKER macros expand into these paths. Tests that should read the old file the
// way the installed program does hand kReader and kChecker to the shop's context.
const QString kReader = QStringLiteral(READER);
const QString kChecker = QStringLiteral(CHECKER);

// Returns an empty array when the file cannot be opened. The tests compare whole contents before
// and after an action, so an unchanged file compares equal byte for byte.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists only plain files, sorted by name. Two listings are then equal exactly when no file
// appeared or vanished, which is how the tests show that a refused or cancelled import left the
// folder alone.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Checks the preview's figures against the typical old shop's, then presses a button.
std::unique_ptr<QTimer> answerPreview(const char* button, bool* checked) {
    // The returned timer must stay alive until the action that opens the preview has run, so
    // callers keep it in a const local. *checked stays false if the preview never appears, and the
    // test's QVERIFY(checked) catches that. The cells are fixed positions in the figures table,
    // and the typical old shop must also yield at least one entry in the problem list.
    return whenModal(QStringLiteral("导入预览窗口"), [button, checked](QWidget* w) {
        auto* table = w->findChild<QTableWidget*>(QStringLiteral("数字表"));
        auto* problems = w->findChild<QTreeWidget*>(QStringLiteral("问题列表"));
        *checked = table && problems && table->item(6, 1)->text() == QStringLiteral("170.50") &&
                   table->item(6, 2)->text() == QStringLiteral("170.50") &&
                   table->item(9, 1)->text() == QStringLiteral("4.00") &&
                   table->item(8, 2)->text() == QStringLiteral("1") && problems->topLevelItemCount() > 0;
        // Buttons are found by object name, and the names are Chinese, so the UTF-8 char* from the
        // caller is decoded before the lookup.
        QTest::mouseClick(w->findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
    });
}

} // namespace

class ImportUiTest : public WindowTest {
    Q_OBJECT

private slots:
    void menuImportReplacesTheShop_data() { bothVersions(); }
    void menuImportReplacesTheShop();
    void cancelledPreviewChangesNothing();
    void employeeMayNotImport();
    void brokenOldFileSaysWhy();
    void startOffersConversion_data() { bothVersions(); }
    void startOffersConversion();
    void startDeclinedEndsAndKeepsTheFile();
    void refusedOldFileChangesNothing_data();
    void refusedOldFileChangesNothing();
    void oldBackupThroughTheMenu();
    void spreadsheetOfBooks();
    void spreadsheetWithBadRowsStoresNothingUntilSkipped();
};

// The operator is set to the owner before the window is made, because an employee is refused (see
// employeeMayNotImport). Triggering the action runs the whole import synchronously, and the armed
// timer answers the modal preview inside it.
void ImportUiTest::menuImportReplacesTheShop() {
    QFETCH(Version, version);
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    h.shop.ctx().setOldReaderProgram(kReader);
    h.shop.ctx().setCheckerProgram(kChecker);
    auto main = h.makeMain();
    const QString old = h.shop.path(QStringLiteral("旧店.mdb"));
    QVERIFY(OldShop::typical().write(old, version));
    FileDialogs::queueNames({old});
    QSignalSpy replaced(main.get(), &MainWindow::databaseReplaced);
    bool checked = false;
    const auto preview = answerPreview("导入按钮", &checked);
    main->action(MainCommand::ImportOldData)->trigger();
    QVERIFY(checked);
    QCOMPARE(replaced.count(), 1);
    // The file dialog must open in the shop's own folder, where an old .mdb is most likely to sit.
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{h.shop.folder()});
    // The safety backup and the report carry the same fixed time stamp in their names and land in
    // the backup folder made above.
    const QString safety = h.backupPath(QStringLiteral("导入前-20260315-103000.bf"));
    const QString report = h.backupPath(QStringLiteral("导入报告-20260315-103000.csv"));
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ImportMessages::done(safety, report)});
    QVERIFY(QFile::exists(safety));
    // The report begins with the UTF-8 byte order mark EF BB BF, so spreadsheet programs read its
    // Chinese text as UTF-8.
    QVERIFY(bytesOf(report).startsWith("\xEF\xBB\xBF"));
    // The shop's own figures are the old file's (worked out from its rows).
    QVERIFY(h.shop.db().isOpen());
    const auto books = StatusPanelQueries::figures(h.shop.db(), ListKind::Books, QDate(2000, 1, 1));
    QVERIFY(books.ok());
    QCOMPARE(books->numbers[0], 3);
    QCOMPARE(books->numbers[1], 1);
    QCOMPARE(books->numbers[2], 2);
    const auto rentals = StatusPanelQueries::figures(h.shop.db(), ListKind::Rentals, QDate(2000, 1, 1));
    QVERIFY(rentals.ok());
    // std::array wraps both sides so QCOMPARE compares all five counts at once. The extra
    // parentheses keep the commas inside the template arguments from splitting the macro's
    // arguments.
    QCOMPARE((std::array<qint64, 5>{rentals->numbers}), (std::array<qint64, 5>{2, 1, 1, 2, 1}));
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid = 'A001'")).toDouble(), 150.5);
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT sm FROM tsk WHERE tsid = '2-1'")).toString(), QStringLiteral("围城"));
    // The staging copy used while importing must not be left next to the database afterwards.
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("kbt.db.import"))));
}

// The file is snapshotted with the database closed, so the bytes on disk are complete. It is
// reopened before the main window acts on it and closed again for the final comparison.
void ImportUiTest::cancelledPreviewChangesNothing() {
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    auto main = h.makeMain();
    const QString old = h.shop.path(QStringLiteral("旧店.mdb"));
    QVERIFY(OldShop::typical().write(old));
    h.shop.ctx().closeDatabase();
    const QByteArray before = bytesOf(h.shop.ctx().databasePath());
    QVERIFY(h.shop.ctx().openDatabase());
    const QStringList files = filesIn(h.shop.folder());
    FileDialogs::queueNames({old});
    QSignalSpy replaced(main.get(), &MainWindow::databaseReplaced);
    bool checked = false;
    const auto preview = answerPreview("取消按钮", &checked);
    main->action(MainCommand::ImportOldData)->trigger();
    QVERIFY(checked);
    QCOMPARE(replaced.count(), 0);
    // Cancelling the preview must show nothing at all, neither a notice nor a question.
    QVERIFY(Messages::shown().isEmpty());
    QCOMPARE(filesIn(h.shop.folder()), files);
    QVERIFY(filesIn(h.shop.ctx().backupFolder()).isEmpty());
    h.shop.ctx().closeDatabase();
    QCOMPARE(bytesOf(h.shop.ctx().databasePath()), before);
}

// An employee is stopped before any file dialog opens, so no start folder was ever recorded.
void ImportUiTest::employeeMayNotImport() {
    ShellHarness h;
    h.shop.ctx().setOperatorName(QStringLiteral("书店员工"));
    auto main = h.makeMain();
    main->action(MainCommand::ImportOldData)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ShellMessages::noRights()});
    QVERIFY(FileDialogs::startFolders().isEmpty());
}

// The old file has an empty operators table. The single warning must name that cause and also say
// the shop's data is unchanged, and no member row may appear.
void ImportUiTest::brokenOldFileSaysWhy() {
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    auto main = h.makeMain();
    const QString old = h.shop.path(QStringLiteral("kbt.mdb"));
    OldShop shop = OldShop::typical();
    shop.operators.clear();
    QVERIFY(shop.write(old));
    const QStringList files = filesIn(h.shop.folder());
    FileDialogs::queueNames({old});
    main->action(MainCommand::ImportOldData)->trigger();
    QCOMPARE(Messages::shownNotices().size(), 1);
    QCOMPARE(Messages::shownNotices().first().kind, NoticeKind::Warning);
    QVERIFY(Messages::shownNotices().first().text.contains(QStringLiteral("缺少操作员")));
    QVERIFY(Messages::shownNotices().first().text.contains(QStringLiteral("店里的数据没有改动")));
    QCOMPARE(filesIn(h.shop.folder()), files);
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 0);
}

// The shop's current database file is overwritten with an old Access file. Both the answer to the
// question and the preview timer are armed before makeMain, because the offer comes up inside
// openDatabase.
void ImportUiTest::startOffersConversion() {
    QFETCH(Version, version);
    // The shop copied its old program folder over ours.
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().closeDatabase();
    const QString current = h.shop.ctx().databasePath();
    QVERIFY(QFile::remove(current));
    QVERIFY(OldShop::typical().write(current, version));
    const QByteArray oldBytes = bytesOf(current);
    Messages::queueAnswers({true});
    bool checked = false;
    const auto preview = answerPreview("导入按钮", &checked);
    auto main = h.makeMain();
    QVERIFY(main->openDatabase());
    QVERIFY(checked);
    // No quit was requested: accepting the offer lets the program carry on with the converted
    // shop.
    QVERIFY(h.quits.isEmpty());
    QCOMPARE(Messages::shownNotices().first(), ImportMessages::oldDatabaseQuestion());
    QVERIFY(h.shop.db().isOpen());
    // The old file itself is kept, byte for byte, in the backup folder under an .mdb name.
    QCOMPARE(bytesOf(h.backupPath(QStringLiteral("旧数据-20260315-103000.mdb"))), oldBytes);
    QCOMPARE(h.shop.count(QStringLiteral("zjk")), 3);
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid = 'A005'")).toString(),
             QStringLiteral("李四"));
}

// Declining the offer ends the program: openDatabase fails and one quit with exit code 0 is
// requested. The old file and the folder stay exactly as they were, and a notice says so after the
// question.
void ImportUiTest::startDeclinedEndsAndKeepsTheFile() {
    ShellHarness h;
    h.shop.ctx().closeDatabase();
    const QString current = h.shop.ctx().databasePath();
    QVERIFY(QFile::remove(current));
    QVERIFY(OldShop::typical().write(current));
    const QByteArray oldBytes = bytesOf(current);
    const QStringList files = filesIn(h.shop.folder());
    Messages::queueAnswers({false});
    auto main = h.makeMain();
    QVERIFY(!main->openDatabase());
    QCOMPARE(h.quits, QList<int>{0});
    QCOMPARE(Messages::shownNotices(),
             (QList<Notice>{ImportMessages::oldDatabaseQuestion(), ImportMessages::oldDatabaseKept()}));
    QCOMPARE(bytesOf(current), oldBytes);
    QCOMPARE(filesIn(h.shop.folder()), files);
}

// kind selects how the old file is spoiled, and said is a phrase the single warning must contain
// for that kind.
void ImportUiTest::refusedOldFileChangesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("a damaged page") << "damaged" << QStringLiteral("读不出来");
    QTest::newRow("not an Access file, named kbt.db") << "not Access" << QStringLiteral("不是旧版程序的数据库");
    QTest::newRow("a file that crashes its reader") << "crash" << QStringLiteral("意外退出");
}

void ImportUiTest::refusedOldFileChangesNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    h.shop.ctx().setCheckerProgram(kChecker);
    QTemporaryDir elsewhere;
    const QString old = elsewhere.filePath(QStringLiteral("kbt.db"));
    // The file is named kbt.db and kept in a separate temporary folder, so the shop folder listing
    // is not affected by it.
    QByteArray bytes = JetWriter::build(OldShop::typical().tables(), QStringLiteral("5274"));
    if (kind == QStringLiteral("damaged")) {
        // The last page holds the layouts' rows: their row offsets go.
        const int last = int(bytes.size()) - JetWriter::kPageSize;
        bytes.replace(last + 12, 10, QByteArray(10, '\xff'));
    } else if (kind == QStringLiteral("not Access")) {
        // The 16-byte SQLite header, trailing NUL included, plus 4080 filler bytes gives a
        // 4096-byte file that is plainly not a Jet file.
        bytes = QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x11');
    }
    QFile f(old);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // A reader that dies of a signal, as libmdb would on a file crafted against it.
    const QString dying = elsewhere.filePath(QStringLiteral("dying-reader"));
    QFile script(dying);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nkill -SEGV $$\n");
    script.close();
    // Owner read and execute permission is what lets /bin/sh run the script through its #! line.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    h.shop.ctx().setOldReaderProgram(kind == QStringLiteral("crash") ? dying : kReader);

    auto main = h.makeMain();
    // The snapshot is taken with the database closed, so the comparison at the end covers the
    // complete file.
    h.shop.ctx().closeDatabase();
    const QByteArray shopBefore = bytesOf(h.shop.ctx().databasePath());
    QVERIFY(h.shop.ctx().openDatabase());
    const QStringList files = filesIn(h.shop.folder());
    FileDialogs::queueNames({old});
    QSignalSpy replaced(main.get(), &MainWindow::databaseReplaced);
    main->action(MainCommand::ImportOldData)->trigger();
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(Messages::shownNotices().size(), 1);
    const Notice notice = Messages::shownNotices().first();
    QCOMPARE(notice.kind, NoticeKind::Warning);
    QVERIFY2(notice.text.contains(said), qPrintable(notice.text));
    QVERIFY(notice.text.contains(QStringLiteral("店里的数据没有改动")));
    QCOMPARE(filesIn(h.shop.folder()), files);
    QVERIFY(filesIn(h.shop.ctx().backupFolder()).isEmpty());
    // A refused old file is never rewritten, whichever way it failed.
    QCOMPARE(bytesOf(old), bytes);
    h.shop.ctx().closeDatabase();
    QCOMPARE(bytesOf(h.shop.ctx().databasePath()), shopBefore);
}

// An old backup archive is offered in place of a bare .mdb. The import must unpack it, leave the
// archive untouched, and leave neither staging file behind.
void ImportUiTest::oldBackupThroughTheMenu() {
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    h.shop.ctx().setOldReaderProgram(kReader);
    h.shop.ctx().setCheckerProgram(kChecker);
    auto main = h.makeMain();
    QTemporaryDir elsewhere;
    const QString old = elsewhere.filePath(QStringLiteral("kbt.db"));
    QVERIFY(OldShop::typical().write(old));
    const QString archive = elsewhere.filePath(QStringLiteral("旧备份.bf"));
    QVERIFY(BackupArchive::pack(old, archive));
    const QByteArray archiveBytes = bytesOf(archive);
    FileDialogs::queueNames({archive});
    QSignalSpy replaced(main.get(), &MainWindow::databaseReplaced);
    bool checked = false;
    const auto preview = answerPreview("导入按钮", &checked);
    main->action(MainCommand::ImportOldData)->trigger();
    QVERIFY(checked);
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(h.shop.count(QStringLiteral("zjk")), 3);
    QCOMPARE(bytesOf(archive), archiveBytes);
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("kbt.db.import"))));
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("kbt.db.import.old"))));
}

// The sheet is GBK-encoded with CRLF line ends, and the test assumes encode succeeds when it
// dereferences the result. The copy counts and numbers become tsid values: 天龙八部 with 2 copies and
// number 500 gives 500-1 and 500-2, and 围城 with 1 copy and number 501 gives 501-1.
void ImportUiTest::spreadsheetOfBooks() {
    ShellHarness h;
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    auto main = h.makeMain();
    const QString csv = h.shop.path(QStringLiteral("图书.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(*GbkCodec::encode(QStringLiteral(
        "书名,作者,单价,日租金,册数,编号\r\n天龙八部,金庸,28.5,0.5,2,500\r\n围城,钱锺书,20,0.3,1,501\r\n")));
    f.close();
    FileDialogs::queueNames({csv});
    // Starting at -1 makes the later QCOMPARE with 0 fail if the window never appeared.
    int problems = -1;
    const auto window = whenModal(QStringLiteral("表格导入窗口"), [&problems](QWidget* w) {
        problems = w->findChild<QTreeWidget*>(QStringLiteral("问题列表"))->topLevelItemCount();
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("导入按钮")), Qt::LeftButton);
    });
    main->action(MainCommand::ImportBooksCsv)->trigger();
    QCOMPARE(problems, 0);
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ImportMessages::spreadsheetDone(2, 3, 0, true, QString())});
    // Ordering by id shows that the copies were stored in sheet order.
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT group_concat(tsid, ' ') FROM (SELECT tsid FROM tsk ORDER BY id)"))
                 .toString(),
             QStringLiteral("500-1 500-2 501-1"));
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT smpy FROM tsk WHERE tsid = '501-1'")).toString(),
             QStringLiteral("WC"));
}

// U+FEFF written through toUtf8 becomes the byte order mark EF BB BF, and the lines end in LF. Row
// K2 has an empty name. Two file names are queued, one for each time the action is triggered.
void ImportUiTest::spreadsheetWithBadRowsStoresNothingUntilSkipped() {
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    auto main = h.makeMain();
    const QString csv = h.shop.path(QStringLiteral("会员.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("\xFEFF会员编号,姓名,余额\nK1,王五,10\nK2,,5\n").toUtf8());
    f.close();
    FileDialogs::queueNames({csv, csv});
    // First 导入 without skipping: refused, nothing stored; then cancelled.
    const auto first = whenModal(QStringLiteral("表格导入窗口"), [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("导入按钮")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("取消按钮")), Qt::LeftButton);
    });
    main->action(MainCommand::ImportMembersCsv)->trigger();
    QCOMPARE(Messages::shownNotices().size(), 1);
    QCOMPARE(Messages::shownNotices().first().kind, NoticeKind::Warning);
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 0);
    // Cleared so the second run's notices can be compared on their own.
    Messages::clear();
    const auto second = whenModal(QStringLiteral("表格导入窗口"), [](QWidget* w) {
        QTest::mouseClick(w->findChild<QCheckBox*>(QStringLiteral("跳过框")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("导入按钮")), Qt::LeftButton);
    });
    main->action(MainCommand::ImportMembersCsv)->trigger();
    const QString report = h.backupPath(QStringLiteral("表格导入报告-20260315-103000.csv"));
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ImportMessages::spreadsheetDone(1, 1, 1, false, report)});
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 1);
    QVERIFY(bytesOf(report).contains(QStringLiteral("3,姓名,,没有姓名").toUtf8()));
}

QTEST_MAIN(ImportUiTest)
#include "tst_import_ui.moc"

// Moving in as the owner meets it: 数据管理 → 导入旧数据 and the offer at start
// when kbt.db is the old program's Access file. The old files come from the
// tests' Jet 4 writer; the figures expected are worked out from its rows.
#include "OldShop.h"
#include "WindowTest.h"
#include "tst_shell_harness.h"

#include "app/ImportMessages.h"
#include "app/ShellMessages.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "reports/StatusFigures.h"
#include "store/BackupArchive.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// A file that cannot be opened reads as empty, so comparing bytes of a missing file fails only
// against non-empty contents.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder) {
    // Plain files only, sorted by name, so two lists taken before and after an action compare
    // equal only when no file was added, removed or renamed.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Checks the preview's figures against the typical old shop's, then presses a button.
std::unique_ptr<QTimer> answerPreview(const char* button, bool* checked) {
    // The callback writes into *checked, so the caller's flag must outlive the trigger; callers
    // hold the returned object across the trigger. Cells are read by row and column: row 6 must
    // read 170.50 in both columns 1 and 2, row 9 column 1 must read 4.00, and row 8 column 2 must
    // read 1.
    return whenModal(QStringLiteral("导入预览窗口"), [button, checked](QWidget* w) {
        auto* table = w->findChild<QTableWidget*>(QStringLiteral("数字表"));
        auto* problems = w->findChild<QTreeWidget*>(QStringLiteral("问题列表"));
        *checked = table && problems && table->item(6, 1)->text() == QStringLiteral("170.50") &&
                   table->item(6, 2)->text() == QStringLiteral("170.50") &&
                   table->item(9, 1)->text() == QStringLiteral("4.00") && table->item(8, 2)->text() == QStringLiteral("1") &&
                   problems->topLevelItemCount() > 0;
        QTest::mouseClick(w->findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
    });
}

} // namespace

class ImportUiTest : public WindowTest {
    Q_OBJECT

private slots:
    void menuImportReplacesTheShop();
    void cancelledPreviewChangesNothing();
    void employeeMayNotImport();
    void brokenOldFileSaysWhy();
    void startOffersConversion();
    void startDeclinedEndsAndKeepsTheFile();
};

void ImportUiTest::menuImportReplacesTheShop() {
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    auto main = h.makeMain();
    const QString old = h.shop.path(QStringLiteral("旧店.mdb"));
    QVERIFY(OldShop::typical().write(old));
    // The queued name answers the open-file dialog the menu command shows.
    FileDialogs::queueNames({old});
    QSignalSpy replaced(main.get(), &MainWindow::databaseReplaced);
    bool checked = false;
    const auto preview = answerPreview("导入按钮", &checked);
    main->action(MainCommand::ImportOldData)->trigger();
    QVERIFY(checked);
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{h.shop.folder()});
    // Both names carry the fixed clock's default time, which is why the expected paths can be
    // written out.
    const QString safety = h.backupPath(QStringLiteral("导入前-20260315-103000.bf"));
    const QString report = h.backupPath(QStringLiteral("导入报告-20260315-103000.csv"));
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ImportMessages::done(safety, report)});
    QVERIFY(QFile::exists(safety));
    // Those three bytes are the UTF-8 byte order mark, which lets a spreadsheet read the Chinese
    // text of the report.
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
    QCOMPARE((std::array<qint64, 5>{rentals->numbers}), (std::array<qint64, 5>{2, 1, 1, 2, 1}));
    // The member's balance comes through from the old file's rows as a decimal amount.
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid = 'A001'")).toDouble(), 150.5);
    // The import works in a side file next to kbt.db; none may remain once it has succeeded.
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("kbt.db.import"))));
}

void ImportUiTest::cancelledPreviewChangesNothing() {
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    auto main = h.makeMain();
    const QString old = h.shop.path(QStringLiteral("旧店.mdb"));
    QVERIFY(OldShop::typical().write(old));
    h.shop.ctx().closeDatabase();
    // The database is closed around the read so the bytes are the file as it rests on disk, and
    // reopened before the import runs.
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
    QVERIFY(Messages::shown().isEmpty());
    QCOMPARE(filesIn(h.shop.folder()), files);
    // A cancelled preview must not even write the safety backup.
    QVERIFY(filesIn(h.shop.ctx().backupFolder()).isEmpty());
    h.shop.ctx().closeDatabase();
    // The file is compared byte for byte, again read while closed.
    QCOMPARE(bytesOf(h.shop.ctx().databasePath()), before);
}

// No backup folder is made here: the refusal comes before any file work, and no file dialog opens.
void ImportUiTest::employeeMayNotImport() {
    ShellHarness h;
    h.shop.ctx().setOperatorName(QStringLiteral("书店员工"));
    auto main = h.makeMain();
    main->action(MainCommand::ImportOldData)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ShellMessages::noRights()});
    QVERIFY(FileDialogs::startFolders().isEmpty());
}

void ImportUiTest::brokenOldFileSaysWhy() {
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    auto main = h.makeMain();
    const QString old = h.shop.path(QStringLiteral("kbt.mdb"));
    OldShop shop = OldShop::typical();
    // Without operators the old file cannot be taken in; the warning must name the missing
    // operators and say the shop was left alone.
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
    // The delivered database holds no members, so a count of zero shows that nothing from the old
    // file arrived.
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 0);
}

void ImportUiTest::startOffersConversion() {
    // The shop copied its old program folder over ours.
    ShellHarness h;
    h.makeBackupFolder();
    // kbt.db is replaced by an old-format file while closed, as if the old program folder had been
    // copied in.
    h.shop.ctx().closeDatabase();
    const QString current = h.shop.ctx().databasePath();
    QVERIFY(QFile::remove(current));
    QVERIFY(OldShop::typical().write(current));
    const QByteArray oldBytes = bytesOf(current);
    // The single queued yes answers the conversion question that openDatabase asks.
    Messages::queueAnswers({true});
    bool checked = false;
    // The preview answerer is set up before the main window opens the database, since the
    // conversion shows the preview from within openDatabase.
    const auto preview = answerPreview("导入按钮", &checked);
    auto main = h.makeMain();
    QVERIFY(main->openDatabase());
    QVERIFY(checked);
    QVERIFY(h.quits.isEmpty());
    QCOMPARE(Messages::shownNotices().first(), ImportMessages::oldDatabaseQuestion());
    QVERIFY(h.shop.db().isOpen());
    // The old file is kept byte for byte in the backup folder under a name stamped with the fixed
    // clock's time.
    QCOMPARE(bytesOf(h.backupPath(QStringLiteral("旧数据-20260315-103000.mdb"))), oldBytes);
    QCOMPARE(h.shop.count(QStringLiteral("zjk")), 3);
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid = 'A005'")).toString(), QStringLiteral("李四"));
}

void ImportUiTest::startDeclinedEndsAndKeepsTheFile() {
    ShellHarness h;
    h.shop.ctx().closeDatabase();
    const QString current = h.shop.ctx().databasePath();
    QVERIFY(QFile::remove(current));
    QVERIFY(OldShop::typical().write(current));
    const QByteArray oldBytes = bytesOf(current);
    const QStringList files = filesIn(h.shop.folder());
    // Declining the question must end the program with exit code 0, shown by the recorded quits,
    // and leave the old file and the folder exactly as they were.
    Messages::queueAnswers({false});
    auto main = h.makeMain();
    QVERIFY(!main->openDatabase());
    QCOMPARE(h.quits, QList<int>{0});
    QCOMPARE(Messages::shownNotices(),
             (QList<Notice>{ImportMessages::oldDatabaseQuestion(), ImportMessages::oldDatabaseKept()}));
    QCOMPARE(bytesOf(current), oldBytes);
    QCOMPARE(filesIn(h.shop.folder()), files);
}

QTEST_MAIN(ImportUiTest)
#include "tst_import_ui.moc"

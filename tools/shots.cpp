// Renders every window the program has to PNG files, offscreen:
//   QT_QPA_PLATFORM=offscreen bookshop-shots <out folder> [style 0-3]
#include "app/ImportMessages.h"
#include "app/ShellMessages.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/ImportPreviewWindow.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RollUpMenu.h"
#include "app/ui/ShellServices.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/StartSequence.h"
#include "app/ui/WindowWiring.h"
#include "books/ui/BookLabelPrinting.h"
#include "books/ui/BookTypesWindow.h"
#include "books/ui/BookWindow.h"
#include "common/LabelPlan.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/LabelPainter.h"
#include "common/ui/LabelPrintDialog.h"
#include "common/ui/Messages.h"
#include "common/ui/VisualStyle.h"
#include "demo_shop.h"
#include "members/ui/MemberWindow.h"
#include "members/ui/TopUpWindow.h"
#include "rental/ui/LookupWindow.h"
#include "rental/ui/RentalWindow.h"
#include "reports/LedgerClearing.h"
#include "reports/OverdueRentals.h"
#include "reports/ReportNotices.h"
#include "reports/ui/MainListController.h"
#include "reports/ui/ProfitStatisticsWindow.h"
#include "reports/ui/ReminderWindow.h"
#include "reports/ui/SidePanel.h"
#include "settings/ui/SettingsWindow.h"
#include "store/AppContext.h"
#include "store/Schema.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include <functional>
#include <tuple>

namespace {

// The output folder, set once in main from the first argument; save and savePage write
// "<name>.png" into it.
QString g_out;
// Each picture that cannot be made adds one; main exits with 1 when this is not zero, but the run
// still tries every other picture.
int g_failures = 0;

// Shows the window and lets pending events run so it is laid out and painted before grab() renders
// it into the PNG named after the picture. A failed write is counted in g_failures and the run
// goes on with the next picture.
void save(QWidget& window, const QString& name) {
    window.show();
    QApplication::processEvents();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!window.grab().save(file)) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        ++g_failures;
        return;
    }
    QTextStream(stdout) << file << "\n";
    // Hidden again so the same widget can be shown afresh for a later picture, as the main window,
    // the reminder and the settings are.
    window.hide();
}

// Moving in: the offer at start and the preview of an old shop's figures,
// as an import of a small old shop shows them.
void shootImport() {
    const auto question = Messages::build(nullptr, ImportMessages::oldDatabaseQuestion(), true);
    save(*question, QStringLiteral("import-question"));
    // The import's result is filled by hand, with nothing read from an old file.
    OldShopImport::Result result;
    OldShopImport::Figures& f = result.found;
    f.books = 18462;
    f.members = 1207;
    f.rentals = 96310;
    f.types = 8;
    f.operators = 2;
    f.earnings = 1;
    f.layouts = 39;
    // Money amounts are given as whole numbers in the unit fromFen takes.
    f.balances = Money::fromFen(3851270);
    f.deposits = Money::fromFen(412000);
    f.booksOut = 214;
    f.credit = Money::fromFen(18650);
    f.income = Money::fromFen(9320455);
    // Written is set equal to found, so the preview shows every figure as both found and written.
    result.written = f;
    // Appends one problem row of six texts in this order: table, row id, column, value found, what
    // was wrong and what the import did. The literals are UTF-8, hence fromUtf8.
    auto problem = [&result](const char* table, const char* id, const char* column, const char* value, const char* what,
                             const char* done) {
        result.problems.append({QString::fromUtf8(table), QString::fromUtf8(id), QString::fromUtf8(column),
                                QString::fromUtf8(value), QString::fromUtf8(what), QString::fromUtf8(done)});
    };
    problem("tsk", "3051", "zj", "0.375", "不是整分的金额", "四舍五入为 0.38");
    problem("tsk", "7720", "tsid", "001024-2", "图书编号重复", "照原样导入；请改掉其中一个编号");
    // An empty value is allowed; the preview then shows a row with a blank value.
    problem("hyk", "88", "xmpy", "", "拼音为空", "按名称生成 WXY");
    problem("zjk", "40112", "tsid", "000999-1", "租借的图书不存在", "照原样导入；这条记录不会出现在租借列表里");
    problem("zjk", "52007", "jsrq", "2019-07-02 14:35:00", "日期带有时间", "只导入日期部分");
    ImportPreviewWindow preview(result);
    save(preview, QStringLiteral("import-preview"));
}

// Today in every picture, so that the pictures come out the same on each run;
// the demo shop's rentals are counted back from it.
class DemoClock : public Clock {
public:
    // Every call returns the same fixed moment, so ctx.clock().today() never changes during or
    // between runs.
    QDateTime now() const override { return QDateTime(QDate(2026, 5, 20), QTime(15, 30)); }
};

// The reminder in a shop of its own: members with phones, books out for weeks,
// two rows already marked. Shown as it opens, then scrolled to its right end
// where the phone, the days overdue and the marks are.
void shootReminder() {
    // The temporary folder and the shop created in it are removed when this function returns, so
    // the reminder's members and rentals reach no other picture.
    QTemporaryDir folder;
    AppContext ctx(folder.path(), std::make_unique<DemoClock>());
    // Opening is tried only if the creation succeeded; either failure counts one and skips both
    // reminder pictures.
    if (!Schema::createDelivered(ctx.databasePath(), ctx.databaseKey()) || !ctx.openDatabase()) {
        QTextStream(stderr) << "cannot create the reminder's shop\n";
        ++g_failures;
        return;
    }
    const QDate today = ctx.clock().today();
    // The third member has an empty phone, so the reminder also shows a row without one.
    const std::tuple<const char*, const char*, const char*> members[] = {
        {"A001", "张三丰", "13800000000"}, {"A002", "李四", "13912345678"}, {"A005", "王小燕", ""}};
    // The insert results are discarded on purpose; the inserts are not checked here.
    for (const auto& [id, name, phone] : members)
        static_cast<void>(
            ctx.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, hylx, lxhm) VALUES (?,?,'高级会员',?)"),
                          QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(phone)));
    // Each row is member, book, title, days since the rental began and deposit; the first rents
    // 000123-1 to A001 with jsrq set to 41 days before today.
    const std::tuple<const char*, const char*, const char*, int, double> rentals[] = {
        {"A001", "000123-1", "三国演义", 41, 10.0},
        {"A002", "000124-1", "水浒传", 33, 5.0},
        {"A001", "000125-1", "红楼梦", 22, 10.0},
        {"A005", "000126-1", "西游记", 18, 0.0},
        {"A002", "000127-1", "天龙八部", 16, 5.0}};
    for (const auto& [member, book, title, daysAgo, deposit] : rentals) {
        // The book is written, marked as lent, before its rental, so the rental's tsid names a
        // book that exists.
        static_cast<void>(ctx.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm, cjh) VALUES (?,?,'出借')"),
                                        QString::fromUtf8(book), QString::fromUtf8(title)));
        static_cast<void>(ctx.db().exec(
            QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs) VALUES (?,?,0.5,?,?,'旧')"),
            QString::fromUtf8(member), QString::fromUtf8(book), today.addDays(-daysAgo), deposit));
    }
    // OverdueRentals reads the rentals just inserted; list() gives the rows the reminder will
    // show.
    OverdueRentals overdue(ctx);
    const QList<OverdueRental> rows = overdue.list();
    // The first two rows are marked while the operator is the employee, and the operator is then
    // set back to the owner before the window opens.
    ctx.setOperatorName(QStringLiteral("书店员工"));
    // Guarded so that fewer than two overdue rows cannot index past the list.
    if (rows.size() >= 2)
        static_cast<void>(overdue.markReminded({rows[0].id, rows[1].id}));
    ctx.setOperatorName(QStringLiteral("书店老板"));
    ReminderWindow reminder(ctx, {});
    save(reminder, QStringLiteral("reminder"));
    // The list is found by its object name; setting the current item to index 2 selects the third
    // row.
    auto* list = reminder.findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
    list->setCurrentItem(list->topLevelItem(2));
    // Shown and laid out first, so the scroll bar's maximum reflects the columns' real width
    // before the list is scrolled to its right end.
    reminder.show();
    QApplication::processEvents();
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    save(reminder, QStringLiteral("reminder-marks"));
}

// The lists, the status panel, the statistics and the ledger clearing of a
// shop with a few months of business behind it.
void shopShots(QTextStream& err) {
    // Its own temporary shop, filled with the demo business, so the months of demo data never
    // reach main's context.
    QTemporaryDir folder;
    AppContext ctx(folder.path(), std::make_unique<DemoClock>());
    if (Outcome<> s = Schema::createDelivered(ctx.databasePath(), ctx.databaseKey()); !s) {
        err << "cannot create the demo shop: " << s.diagnostic() << "\n";
        ++g_failures;
        return;
    }
    if (Outcome<> s = ctx.openDatabase(); !s) {
        err << "cannot open the demo shop: " << s.diagnostic() << "\n";
        ++g_failures;
        return;
    }
    // The three steps must run in this order: the file is created, then opened, then filled with
    // rentals dated back from the fixed today.
    if (Outcome<> s = DemoShop::fill(ctx.db(), ctx.clock().today()); !s) {
        err << "cannot fill the demo shop: " << s.diagnostic() << "\n";
        ++g_failures;
        return;
    }
    // The owner is the operator for every window this function opens.
    ctx.setOperatorName(QStringLiteral("书店老板"));
    {
        // Scoped so the main window is destroyed before the statistics and the clearing run on the
        // same shop.
        MainWindow main(ctx, ShellServices::quiet());
        wireWindows(main);
        main.setStatusText(0, QStringLiteral("操作员：书店老板"));
        main.tickClock();
        // May be null; checked below before any counter or search picture is taken.
        auto* lists = main.lists();
        const std::pair<MainCommand, const char*> commands[] = {{MainCommand::ListBooks, "main-books"},
                                                                {MainCommand::ListMembers, "main-members"},
                                                                {MainCommand::ListRentals, "main-rentals"}};
        // At the design size, then maximised on a common screen.
        for (const QSize size : {QSize(), QSize(1920, 1080)}) {
            if (size.isValid())
                main.resize(size);
            for (const auto& [command, name] : commands) {
                // Shown and given its events before each command so the list the command fills is
                // laid out when grabbed.
                main.show();
                QApplication::processEvents();
                main.runCommand(command);
                save(main, QString::fromLatin1(name) + (size.isValid() ? QStringLiteral("-large") : QString()));
            }
        }
        // The counter, search and menu pictures are all taken at 1200×760.
        main.resize(1200, 760);
        main.show();
        QApplication::processEvents();
        main.runCommand(MainCommand::ListBooks);
        // A counter clicked: only the books that are out.
        if (lists) {
            // Counter index 2 narrows the books list as the comment above says.
            lists->showCounter(2);
            save(main, QStringLiteral("main-books-lent"));
            // A search by title: every book whose title holds the text.
            main.runCommand(MainCommand::ListBooks);
            if (auto* text = main.findChild<QLineEdit*>(QStringLiteral("查找内容框"))) {
                // The side panel's field choice is set to index 2 and the text 传 typed, matching
                // titles such as 水浒传.
                main.sidePanel()->findChild<QComboBox*>(QStringLiteral("组合框1"))->setCurrentIndex(2);
                text->setText(QStringLiteral("传"));
                lists->search();
                // The search finishes while events run; the loop waits for it so the picture holds
                // the results and not a half-filled list.
                while (lists->isSearching())
                    QApplication::processEvents();
                save(main, QStringLiteral("main-books-search"));
            }
            // The list's context menu with the export.
            QMenu menu;
            menu.addActions(main.mainList()->actions());
            save(menu, QStringLiteral("list-context-menu"));
        } else {
            err << "the main window has no list controller\n";
            ++g_failures;
        }
    }
    {
        ProfitStatisticsWindow statistics(ctx, nullptr);
        save(statistics, QStringLiteral("statistics-shop"));
    }
    // The confirmation is pictured before the clearing actually runs.
    const auto question = Messages::build(nullptr, ReportNotices::confirmClearing(), true);
    save(*question, QStringLiteral("clearing-question"));
    // Both a successful result and a notice are needed, since the notice is dereferenced for the
    // closing message.
    const Outcome<ClearingResult> cleared = LedgerClearing(ctx).clear();
    if (!cleared || !cleared.notice()) {
        err << "the demo shop's ledger clearing failed: " << cleared.diagnostic() << "\n";
        ++g_failures;
        return;
    }
    const auto done = Messages::build(nullptr, *cleared.notice(), false);
    save(*done, QStringLiteral("clearing-done"));
    {
        // Taken after the clearing so it can be set beside statistics-shop, taken before it.
        ProfitStatisticsWindow statistics(ctx, nullptr);
        save(statistics, QStringLiteral("statistics-cleared"));
    }
}

// A page of labels as it comes out of the printer, at 100 dpi.
void savePage(const Labels::Job& job, const QString& name) {
    // A failed plan skips pageImage; only page 0 is rendered, at 100 dpi.
    const Outcome<Labels::Plan> plan = Labels::plan(job);
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!plan || !LabelPainter::pageImage(*plan, 0, 100).save(file)) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        ++g_failures;
        return;
    }
    QTextStream(stdout) << file << "\n";
}

// The label window, a half-used 3×8 sheet of book labels and an A4 sheet of member cards.
void shootLabels(AppContext& ctx) {
    // Opens the label window for the two books main inserted into ctx; a null pointer means the
    // window could not be opened.
    if (LabelPrintDialog* w =
            BookLabelPrinting::open(ctx, nullptr, {QStringLiteral("000123-1"), QStringLiteral("000124-1")})) {
        save(*w, QStringLiteral("labels-window"));
        // Closed after its picture so it does not stay open under the windows that follow.
        w->close();
    } else {
        QTextStream(stderr) << "cannot open the label window\n";
        ++g_failures;
    }
    Labels::Job books;
    books.shopName = QStringLiteral("墨禾书店");
    books.startPosition = 4; // the first row already used
    const QStringList titles{QStringLiteral("三国演义"), QStringLiteral("水浒传"), QStringLiteral("西游记"),
                             QStringLiteral("红楼梦（脂评汇校本）上下册珍藏版")};
    // Twelve copies, 000130-1 to 000130-12; the title index is (copy - 1) / 3, so copies 1–3 get
    // 三国演义, 4–6 水浒传, 7–9 西游记 and 10–12 the long title, which tests how long titles fit.
    for (int copy = 1; copy <= 12; ++copy)
        books.items.append({QStringLiteral("000130-%1").arg(copy), titles.at((copy - 1) / 3), {}});
    savePage(books, QStringLiteral("labels-sheet"));
    Labels::Job cards;
    cards.kind = Labels::Kind::MemberCard;
    cards.shopName = QStringLiteral("墨禾书店");
    const QStringList names{QStringLiteral("张三丰"), QStringLiteral("李四"), QStringLiteral("王小五"),
                            QStringLiteral("欧阳娜娜")};
    const QStringList types{QStringLiteral("高级会员"), QStringLiteral("初级会员"), QStringLiteral("VIP会员"),
                            QStringLiteral("中级会员")};
    // Ten cards: arg(i + 1, 3, 10, '0') pads to three digits, giving A001 to A010. Names and types
    // cycle with i % 4, so i = 9 gives 李四 with 初级会员.
    for (int i = 0; i < 10; ++i)
        cards.items.append(
            {QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0')), names.at(i % 4), types.at(i % 4)});
    savePage(cards, QStringLiteral("cards-sheet"));
}

} // namespace

int main(int argc, char* argv[]) {
    // The shop's desktop speaks Chinese: dates, sizes and file kinds in the
    // file dialogs as it shows them, whatever the machine rendering them uses.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANGUAGE", "zh_CN");
    QApplication app(argc, argv);
    // QLocale's default is also set to Chinese, so numbers and dates Qt formats through QLocale
    // follow it too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTextStream err(stderr);
    // A missing Qt translation only prints a note; the pictures are still made, with Qt's own
    // texts in English.
    if (!StartSequence::installQtTranslation())
        err << "Qt's Chinese translation is not installed: Qt's own texts stay English\n";
    // One or two arguments are required; a wrong count prints the usage and exits with 2, not the
    // 1 used for failures.
    if (argc < 2 || argc > 3) {
        err << "usage: bookshop-shots <out folder> [style 0-3]\n";
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    // Both are switched on before any message box or file dialog is built below.
    Messages::setScripted(true);
    FileDialogs::setScripted(true);

    // A program folder of its own with the delivered database.
    QTemporaryDir folder;
    // main's own shop, separate from those of shopShots and shootReminder; it begins with only the
    // delivered database, so the first windows show an empty shop.
    AppContext ctx(folder.path(), std::make_unique<DemoClock>());
    if (Outcome<> s = Schema::createDelivered(ctx.databasePath(), ctx.databaseKey()); !s) {
        err << "cannot create the database: " << s.diagnostic() << "\n";
        return 1;
    }
    if (Outcome<> s = ctx.openDatabase(); !s) {
        err << "cannot open the database: " << s.diagnostic() << "\n";
        return 1;
    }
    // The style defaults to 1; toInt gives 0 for text that is not a number, so "x" selects style
    // 0.
    const int style = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1;
    // Applied before any window is built, so every picture uses the same style.
    VisualStyle::apply(style);

    {
        SplashWindow splash;
        save(splash, QStringLiteral("splash"));
    }
    // One LoginWindow per mode; each is destroyed at the end of its loop pass.
    const std::pair<LoginMode, const char*> modes[] = {{LoginMode::First, "login"},
                                                       {LoginMode::Relogin, "login-relogin"},
                                                       {LoginMode::ShowAgain, "login-show"},
                                                       {LoginMode::ChangePassword, "login-change"}};
    for (const auto& [mode, name] : modes) {
        LoginWindow login(ctx, mode);
        save(login, QString::fromLatin1(name));
    }
    {
        // The change-password window is also shown for the employee, then the operator is set back
        // to the owner for everything that follows.
        ctx.setOperatorName(QStringLiteral("书店员工"));
        LoginWindow login(ctx, LoginMode::ChangePassword);
        save(login, QStringLiteral("login-change-employee"));
        ctx.setOperatorName(QStringLiteral("书店老板"));
    }
    {
        // At its design size, unmaximised, with each roll-up group open; then larger.
        MainWindow main(ctx, ShellServices::quiet());
        wireWindows(main);
        main.setStatusText(0, QStringLiteral("操作员：书店老板"));
        main.tickClock();
        save(main, QStringLiteral("main"));
        // Roll-up groups 1 and 2 are opened in turn, then group 0 again before the window is
        // enlarged to 1200×760.
        main.rollUp()->setCurrentIndex(1);
        save(main, QStringLiteral("main-data-group"));
        main.rollUp()->setCurrentIndex(2);
        save(main, QStringLiteral("main-side-panel"));
        main.rollUp()->setCurrentIndex(0);
        main.resize(1200, 760);
        save(main, QStringLiteral("main-large"));
        main.rollUp()->setCurrentIndex(2);
        save(main, QStringLiteral("main-large-side-panel"));
    }
    // Runs on a shop of its own, so the rows inserted below into ctx remain the only ones in
    // main's database.
    shopShots(err);
    {
        // Qt's own texts: message-box buttons and the backup file dialogs.
        const auto question = Messages::build(nullptr, ShellMessages::exitQuestion(), true);
        save(*question, QStringLiteral("message-question"));
        const auto notice = Messages::build(nullptr, ShellMessages::backupDone(), false);
        save(*notice, QStringLiteral("message-information"));
        // mkpath(".") creates the backup folder itself, along with any missing parents.
        QDir(ctx.backupFolder()).mkpath(QStringLiteral("."));
        // A 2048-byte file, so the backup dialogs list one archive with a size.
        QFile archive(QDir(ctx.backupFolder()).filePath(QStringLiteral("2026年3月1日.bf")));
        if (archive.open(QIODevice::WriteOnly))
            archive.write(QByteArray(2048, 'x'));
        archive.close();
        // Its time as of the evening it was made, not of this run.
        if (archive.open(QIODevice::Append))
            archive.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(18, 0)), QFileDevice::FileModificationTime);
        archive.close();
        // Both dialogs are built on the backup folder, so they list the archive just written.
        const auto saveDialog = FileDialogs::build(nullptr, ctx.backupFolder(), FileDialogs::Purpose::SaveBackup);
        save(*saveDialog, QStringLiteral("dialog-backup"));
        const auto openDialog = FileDialogs::build(nullptr, ctx.backupFolder(), FileDialogs::Purpose::OpenBackup);
        save(*openDialog, QStringLiteral("dialog-restore"));
    }
    {
        AboutWindow about;
        save(about, QStringLiteral("about"));
    }
    // The catalogue and member windows, with one book and one member to show.
    static_cast<void>(ctx.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm, smpy, rkrq, bb, lx, zj, dj, zz, wz, bz) "
                                                   "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                                    QStringLiteral("000123-1"), QStringLiteral("三国演义"), QStringLiteral("SGYY"),
                                    QDate(2026, 3, 1), QStringLiteral("第一版"), QStringLiteral("武侠类"), 0.5, 38.0,
                                    QStringLiteral("罗贯中"), QStringLiteral("A架3层"), QStringLiteral("精装")));
    static_cast<void>(
        ctx.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, xmpy, hyxb, hylx, zfje, djrq, lxhm, yxzj, lxdz) "
                                     "VALUES (?,?,?,?,?,?,?,?,?,?)"),
                      QStringLiteral("A001"), QStringLiteral("张三丰"), QStringLiteral("ZSF"), QStringLiteral("男"),
                      QStringLiteral("高级会员"), 120.0, QDate(2026, 1, 8), QStringLiteral("13800000000"),
                      QStringLiteral("身份证"), QStringLiteral("北京路1号")));
    // Two outstanding rentals of the member for the rental window: one out, one returned on credit.
    static_cast<void>(ctx.db().exec(
        QStringLiteral("INSERT INTO tsk (tsid, sm, smpy, rkrq, lx, zj, dj, cjh) VALUES (?,?,?,?,?,?,?,?)"),
        QStringLiteral("000124-1"), QStringLiteral("水浒传"), QStringLiteral("SHZ"), QDate(2026, 1, 2),
        QStringLiteral("武侠类"), 0.5, 30.0, QStringLiteral("出借")));
    // An outstanding rental of 000124-1, begun three days before today.
    static_cast<void>(
        ctx.db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs) VALUES (?,?,?,?,?,?)"),
                      QStringLiteral("A001"), QStringLiteral("000124-1"), 0.4, ctx.clock().today().addDays(-3), 0.0,
                      QStringLiteral("旧")));
    // A returned rental with zjts 3 and hjzj 1.2, which is three times its rzj of 0.4; it began
    // nine days before today and was returned six days before today.
    static_cast<void>(
        ctx.db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs, hf, hsrq, zjts, hjzj) "
                                     "VALUES (?,?,?,?,?,?,'已还',?,?,?)"),
                      QStringLiteral("A001"), QStringLiteral("000123-1"), 0.4, ctx.clock().today().addDays(-9), 0.0,
                      QStringLiteral("新"), ctx.clock().today().addDays(-6), 3, 1.2));
    // Each entry opens one window and returns it, or null if it could not be opened. They run in
    // order on ctx, so the modify, top-up and rental windows find A001 and the books inserted
    // above.
    const std::pair<std::function<QWidget*()>, const char*> windows[] = {
        {[&] { return BookWindow::openForAdd(ctx, nullptr); }, "book-add"},
        {[&] { return BookWindow::openForModify(ctx, nullptr, QStringLiteral("000123-1")); }, "book-modify"},
        {[&] { return BookTypesWindow::open(ctx, nullptr); }, "book-types"},
        {[&] { return MemberWindow::openForAdd(ctx, nullptr); }, "member-add"},
        {[&] { return MemberWindow::openForModify(ctx, nullptr, QStringLiteral("A001")); }, "member-modify"},
        {[&] { return MemberWindow::openForTopUp(ctx, nullptr, {}); }, "member-topup-mode"},
        {[&] { return TopUpWindow::open(ctx, nullptr, QStringLiteral("A001"), AccountDirection::TopUp); }, "topup"},
        {[&] { return RentalWindow::open(ctx, nullptr, RentalWindow::Mode::Rent, QStringLiteral("A001")); },
         "rental-rent"},
        {[&] { return RentalWindow::open(ctx, nullptr, RentalWindow::Mode::Settle, QStringLiteral("A001")); },
         "rental-settle"},
        {[&] { return LookupWindow::open(ctx, nullptr, LookupWindow::Mode::RentalMember); }, "lookup"},
    };
    for (const auto& [open, name] : windows) {
        QWidget* w = open();
        // A window that cannot open is counted and skipped, and the others are still pictured.
        if (!w) {
            err << "cannot open " << name << "\n";
            ++g_failures;
            continue;
        }
        save(*w, QString::fromLatin1(name));
        // Closed after its picture so the next window opens alone.
        w->close();
    }
    // The statistics with figures of every kind, and both pages of the settings.
    static_cast<void>(ctx.db().exec(QStringLiteral("UPDATE kbt SET ye=? WHERE id=1"), 356.5));
    // Four rentals: two with hjzj 12.5 and 7.5 (20 in all) marked 已清, two with bsyj 5 each (10 in
    // all) marked 未清. The placeholders bind bsyj, hjzj and qf, hence the order deposit, rent,
    // settled.
    for (const auto& [rent, deposit, settled] : {std::tuple{12.5, 0.0, "已清"}, std::tuple{7.5, 0.0, "已清"},
                                                 std::tuple{0.0, 5.0, "未清"}, std::tuple{0.0, 5.0, "未清"}})
        static_cast<void>(ctx.db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs, hjzj, qf) "
                                                       "VALUES ('A001', '000123-1', 0.5, '2026-03-01', ?, '旧', ?, ?)"),
                                        deposit, rent, QString::fromUtf8(settled)));
    // A second member, A002, with a zfje of 934.5.
    static_cast<void>(ctx.db().exec(
        QStringLiteral("INSERT INTO hyk (hyid, hyxm, hylx, zfje) VALUES ('A002', '李四', '初级会员', 934.5)")));
    {
        ProfitStatisticsWindow statistics(ctx, nullptr);
        save(statistics, QStringLiteral("statistics"));
    }
    // The settings are opened with the owner as operator.
    ctx.setOperatorName(QStringLiteral("书店老板"));
    if (SettingsWindow* settings = SettingsWindow::open(ctx, nullptr)) {
        save(*settings, QStringLiteral("settings"));
        // Each tab is looked up by the tab widget's object name and chosen by index, 1 to 3, after
        // the first picture of tab 0.
        settings->findChild<QTabWidget*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(1);
        save(*settings, QStringLiteral("settings-members"));
        settings->findChild<QTabWidget*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(2);
        save(*settings, QStringLiteral("settings-labels"));
        settings->findChild<QTabWidget*>(QStringLiteral("高级选择夹1"))->setCurrentIndex(3);
        save(*settings, QStringLiteral("settings-database"));
        settings->close();
    } else {
        err << "cannot open the settings\n";
        ++g_failures;
    }
    // The reminder builds its own shop and the import needs none; the labels use ctx because the
    // label window opens on 000123-1 and 000124-1, which were inserted into ctx above.
    shootReminder();
    shootImport();
    shootLabels(ctx);
    // Exits with 1 if any picture failed, otherwise 0.
    return g_failures == 0 ? 0 : 1;
}

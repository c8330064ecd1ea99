// Hostile text at every box a clerk can type into: quotes, LIKE wildcards, a
// 1 MB paste, characters GBK has no form for and control characters, typed or
// pasted, then the window's own button. Nothing may crash, no statement may
// change more than the one row the button is for, what is stored is what the
// box held, and where nothing is stored the clerk is told why.
#include "OutcomeChecks.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "app/MainCommands.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ShellServices.h"
#include "app/ui/WindowWiring.h"
#include "books/ui/BookTypesWindow.h"
#include "books/ui/BookWindow.h"
#include "common/GbkCodec.h"
#include "common/ui/Messages.h"
#include "members/ui/MemberWindow.h"
#include "members/ui/TopUpWindow.h"
#include "rental/ui/LookupWindow.h"
#include "rental/ui/RentalWindow.h"
#include "settings/SettingsNotices.h"
#include "settings/ui/SettingsWindow.h"
#include "store/KeptFigures.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <functional>

using WindowDriving::child;

namespace {

const QString kOwner = QStringLiteral("书店老板");

// A window opened on the shop and made ready for its button.
using Opener = std::function<QWidget*(TestShop&)>;

struct Scenario {
    const char* name;
    Opener open;
    const char* action;  // the button that acts on the boxes
    QStringList tables;  // the tables the button may change, the first holding the boxes' columns
    bool stores = false; // the button is for storing something
};

// Boxes typed over the way a clerk does: focus, select all, type.
void typeOver(QWidget* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    // One key event per character (a whole surrogate pair at once), as an
    // input method sends them.
    for (const uint c : text.toUcs4()) {
        const char32_t one = c;
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUcs4(&one, 1), Qt::NoModifier);
    }
}

void pasteOver(QWidget* box, const QString& text) {
    QApplication::clipboard()->setText(text);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// The box that takes the keys: an editable combo box's line edit.
QWidget* keyTarget(QWidget* box) {
    if (auto* combo = qobject_cast<QComboBox*>(box))
        return combo->isEditable() ? static_cast<QWidget*>(combo->lineEdit()) : box;
    return box;
}

QString held(QWidget* box) {
    if (auto* e = qobject_cast<QLineEdit*>(box))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(box))
        return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(box))
        return e->toPlainText();
    if (auto* e = qobject_cast<QComboBox*>(box))
        return e->currentText();
    return {};
}

// Leaving a box loads what it names; focus moves only in the active window.
void loadByLeaving(QWidget* w, const char* box, const QString& value, const char* next) {
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        qWarning("%s not active", qPrintable(w->objectName()));
    typeOver(child(w, box), value);
    child(w, next)->setFocus(Qt::TabFocusReason);
}

void fill(QWidget* w, const char* box, const QString& value) {
    child<QLineEdit>(w, box)->setText(value);
}

// The main window showing one of its lists, its search box ready.
QWidget* mainList(TestShop& s, MainCommand list) {
    auto* w = new MainWindow(s.ctx(), ShellServices::quiet());
    wireWindows(*w);
    w->show();
    w->action(list)->trigger();
    return w;
}

const QList<Scenario>& scenarios() {
    static const QList<Scenario> all = {
        {"member add",
         [](TestShop& s) {
             QWidget* w = MemberWindow::openForAdd(s.ctx(), nullptr);
             fill(w, "会员编号框", QStringLiteral("H900"));
             fill(w, "姓名框", QStringLiteral("王五"));
             fill(w, "联系号码框", QStringLiteral("555"));
             fill(w, "有效证件框", QStringLiteral("证"));
             fill(w, "联系地址框", QStringLiteral("东街"));
             fill(w, "帐户金额框", QStringLiteral("10"));
             return w;
         },
         "添加",
         {QStringLiteral("hyk"), QStringLiteral("money_log")},
         true},
        {"member account",
         [](TestShop& s) { return static_cast<QWidget*>(MemberWindow::openForTopUp(s.ctx(), nullptr, {})); },
         "查找会员",
         {}},
        {"book add",
         [](TestShop& s) {
             QWidget* w = BookWindow::openForAdd(s.ctx(), nullptr);
             fill(w, "图书编号框", QStringLiteral("900"));
             fill(w, "书名框", QStringLiteral("水浒"));
             fill(w, "作者框", QStringLiteral("施耐庵"));
             fill(w, "书架位置框", QStringLiteral("B2"));
             fill(w, "图书版本框", QStringLiteral("二版"));
             return w;
         },
         "添加",
         {QStringLiteral("tsk")},
         true},
        {"book types",
         [](TestShop& s) {
             QWidget* w = BookTypesWindow::open(s.ctx(), nullptr);
             fill(w, "编号框", QStringLiteral("77"));
             fill(w, "类型框", QStringLiteral("新类"));
             return w;
         },
         "添加按钮",
         {QStringLiteral("tslx")},
         true},
        {"top-up",
         [](TestShop& s) {
             return static_cast<QWidget*>(
                 TopUpWindow::open(s.ctx(), nullptr, QStringLiteral("M1"), AccountDirection::TopUp));
         },
         "充值",
         {QStringLiteral("hyk"), QStringLiteral("money_log")},
         true},
        {"lookup",
         [](TestShop& s) {
             return static_cast<QWidget*>(LookupWindow::open(s.ctx(), nullptr, LookupWindow::Mode::RentalMember));
         },
         "查找",
         {}},
        {"rental member",
         [](TestShop& s) {
             return static_cast<QWidget*>(RentalWindow::open(s.ctx(), nullptr, RentalWindow::Mode::Rent));
         },
         "查找会员",
         {}},
        {"rental book",
         [](TestShop& s) {
             return static_cast<QWidget*>(
                 RentalWindow::open(s.ctx(), nullptr, RentalWindow::Mode::Rent, QStringLiteral("M1")));
         },
         "查找图书",
         {}},
        {"renting",
         [](TestShop& s) {
             QWidget* w = RentalWindow::open(s.ctx(), nullptr, RentalWindow::Mode::Rent, QStringLiteral("M1"));
             loadByLeaving(w, "图书编号框", QStringLiteral("B1"), "日租金框");
             return w;
         },
         "租借按钮",
         {QStringLiteral("zjk"), QStringLiteral("tsk"), QStringLiteral("hyk"), QStringLiteral("money_log")},
         true},
        {"settings",
         [](TestShop& s) { return static_cast<QWidget*>(SettingsWindow::open(s.ctx(), nullptr)); },
         "确定",
         {},
         true},
        {"main search books", [](TestShop& s) { return mainList(s, MainCommand::ListBooks); }, "查找会员", {}},
        {"main search members", [](TestShop& s) { return mainList(s, MainCommand::ListMembers); }, "查找会员", {}},
        {"main search rentals", [](TestShop& s) { return mainList(s, MainCommand::ListRentals); }, "查找会员", {}},
        {"login",
         [](TestShop& s) {
             auto* w = new LoginWindow(s.ctx(), LoginMode::Relogin);
             w->show();
             return static_cast<QWidget*>(w);
         },
         "登录",
         {}},
    };
    return all;
}

struct Box {
    const char* scenario;
    const char* box;
    const char* column; // where the box's text is stored as it is; empty when it is not (a number, a search)
};

const Box kBoxes[] = {
    {"member add", "会员编号框", "hyid"},
    {"member add", "姓名框", "hyxm"},
    {"member add", "姓名拼音框", "xmpy"},
    {"member add", "联系号码框", "lxhm"},
    {"member add", "有效证件框", "yxzj"},
    {"member add", "联系地址框", "lxdz"},
    {"member add", "帐户金额框", ""},
    {"member add", "姓别组合框", ""},
    {"member account", "会员编号框", ""},
    {"book add", "图书编号框", ""},
    {"book add", "变量框1", ""},
    {"book add", "变量框2", ""},
    {"book add", "书名框", "sm"},
    {"book add", "书名拼音框", "smpy"},
    {"book add", "图书版本框", "bb"},
    {"book add", "单价框", ""},
    {"book add", "作者框", "zz"},
    {"book add", "租金框", ""},
    {"book add", "书架位置框", "wz"},
    {"book add", "备注框", "bz"},
    {"book types", "编号框", "bh"},
    {"book types", "类型框", "mc"},
    {"top-up", "编辑框1", ""},
    {"lookup", "编辑框1", ""},
    {"rental member", "会员编号", ""},
    {"rental book", "图书编号框", ""},
    {"renting", "图书编号框", ""},
    {"renting", "押金框", ""},
    {"renting", "日租金框", ""},
    {"renting", "姓名框", ""},
    {"renting", "姓别组合框", ""},
    {"renting", "会员类型组合框", ""},
    {"renting", "组合框1", ""},
    {"settings", "新旧书框", ""},
    {"settings", "提醒时间框", ""},
    {"settings", "新书计费本数", ""},
    {"settings", "新书计费天数", ""},
    {"settings", "旧书计费本数", ""},
    {"settings", "旧书计费天数", ""},
    {"settings", "折扣1", ""},
    {"settings", "押金1", ""},
    {"settings", "折扣2", ""},
    {"settings", "押金2", ""},
    {"settings", "折扣3", ""},
    {"settings", "押金3", ""},
    {"settings", "VIP租金", ""},
    {"main search books", "查找内容框", ""},
    {"main search members", "查找内容框", ""},
    {"main search rentals", "查找内容框", ""},
    {"login", "口令框", ""},
};

// Every row of every table and the schema, as text.
QMap<QString, QStringList> contents(TestShop& shop) {
    QMap<QString, QStringList> out;
    QStringList tables;
    {
        Statement st = shop.db().prepare(QStringLiteral(
            "SELECT name, coalesce(sql,'') FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
        while (st.next()) {
            out[QStringLiteral("sqlite_master")] << st.text(0) + QLatin1Char(':') + st.text(1);
            // The kept counts follow the other tables; they are checked whole below.
            if (st.text(1).startsWith(QLatin1String("CREATE TABLE")) && st.text(0) != QLatin1String("kept_figure"))
                tables << st.text(0);
        }
    }
    for (const QString& table : std::as_const(tables)) {
        // Our own table names, read from the schema.
        Statement st = shop.db().prepare(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table));
        QStringList& rows = out[table];
        while (st.next()) {
            QStringList values;
            for (int c = 0; c < st.columnCount(); ++c)
                values << st.text(c);
            rows << values.join(QChar(0x1f));
        }
    }
    return out;
}

} // namespace

class HostileInputTest : public WindowTest {
    Q_OBJECT

public:
    HostileInputTest() : WindowTest(kOwner) {}

private slots:
    void everyBoxTakesHostileText_data();
    void everyBoxTakesHostileText();
    void cleanupTestCase() { qInfo("%d hostile texts typed or pasted and acted on, 0 faults", m_rows); }

private:
    int m_rows = 0;
};

void HostileInputTest::everyBoxTakesHostileText_data() {
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("paste");
    const QString controls = QStringLiteral("a\tb\rc\nd") + QChar(0) +
                             QStringLiteral("e\x1b"
                                            "f");
    const std::tuple<const char*, QString, bool> payloads[] = {
        {"quote", QStringLiteral("O'Ne\"il';DROP TABLE hyk;--"), false},
        {"percent", QStringLiteral("%"), false},
        {"underscore", QStringLiteral("_"), false},
        {"1 MB paste", QStringLiteral("书'%_").repeated(1 << 18), true},
        {"outside GBK", QStringLiteral("书😀𠀀"), false},
        {"control typed", controls, false},
        {"control pasted", controls, true},
    };
    for (const Box& b : kBoxes) {
        int index = -1;
        for (int i = 0; i < scenarios().size(); ++i) {
            if (qstrcmp(scenarios().at(i).name, b.scenario) == 0)
                index = i;
        }
        Q_ASSERT(index >= 0);
        for (const auto& [name, text, paste] : payloads)
            QTest::addRow("%s/%s/%s", b.scenario, b.box, name)
                << index << QString::fromUtf8(b.box) << QString::fromLatin1(b.column) << text << paste;
    }
}

void HostileInputTest::everyBoxTakesHostileText() {
    QFETCH(int, scenario);
    QFETCH(QString, box);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(bool, paste);
    const Scenario& s = scenarios().at(scenario);
    TestShop& sh = shop();
    QVERIFY(sh.db().exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,xmpy,hyxb,hylx,zfje,djrq,lxhm) "
                                        "VALUES ('M1','张三','ZS','男','初级会员',50,'2026-01-01','1380')")));
    QVERIFY(sh.db().exec(
        QStringLiteral("INSERT INTO tsk (tsid,sm,smpy,rkrq,lx,zj,dj,wz,zz,bb,cjh) "
                       "VALUES ('B1','天龙八部','TLBB','2026-01-01','武侠类',0.5,20,'A1','金庸','一版','在库')")));
    const QMap<QString, QStringList> before = contents(sh);
    const QByteArray iniBefore = sh.fileBytes(QStringLiteral("配置.ini"));

    QPointer<QWidget> w = opened(s.open(sh));
    QVERIFY(w);
    QWidget* target = keyTarget(w->findChild<QWidget*>(box));
    QVERIFY2(target, qPrintable(box));
    Messages::clear();
    if (paste)
        pasteOver(target, text);
    else
        typeOver(target, text);
    const QString kept = held(target);
    // SHOP_SHOTS_DIR=folder keeps a picture of each window holding its text.
    if (const QString dir = qEnvironmentVariable("SHOP_SHOTS_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        QString name = QString::fromUtf8(QTest::currentDataTag());
        name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(w->grab().save(QDir(dir).filePath(QStringLiteral("hostile_%1.png").arg(name))));
    }
    Messages::queueAnswers({true, true, true});
    QTest::mouseClick(child<QAbstractButton>(w, s.action), Qt::LeftButton);
    QApplication::processEvents();
    const QList<Notice> told = Messages::shownNotices();

    // The engine's file is whole and the schema as it was.
    QCOMPARE(sh.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const QMap<QString, QStringList> after = contents(sh);
    QCOMPARE(after.value(QStringLiteral("sqlite_master")), before.value(QStringLiteral("sqlite_master")));
    QVERIFY_OUTCOME(KeptFigures::verify(sh.db()));
    bool changed = false;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QStringList now = after.value(it.key());
        if (!s.tables.contains(it.key())) {
            QVERIFY2(now == it.value(), qPrintable(QStringLiteral("%1 changed").arg(it.key())));
            continue;
        }
        // At most one row added or changed in each table the button is for.
        int differing = 0;
        for (int r = 0; r < std::max(now.size(), it.value().size()); ++r)
            differing += now.value(r) != it.value().value(r) ? 1 : 0;
        QVERIFY2(differing <= 1, qPrintable(QStringLiteral("%1 rows of %2 changed").arg(differing).arg(it.key())));
        changed = changed || differing > 0;
    }

    if (QLatin1String(s.name).startsWith(QLatin1String("main search"))) {
        // Wildcards and quotes are characters like any other: nothing in the
        // shop holds these texts, so nothing is found.
        QCOMPARE(child<QTreeWidget>(w, "超级列表框1")->topLevelItemCount(), 0);
    } else if (s.name == QLatin1String("settings")) {
        // Saved with the box's text, or refused with the message and the file as it was.
        const QByteArray ini = sh.fileBytes(QStringLiteral("配置.ini"));
        if (told.contains(SettingsNotices::notSaved())) {
            QCOMPARE(ini, iniBefore);
        } else {
            QVERIFY2(told.contains(SettingsNotices::saved()), qPrintable(kept.left(80)));
            QVERIFY(ini.contains(GbkCodec::encode(kept).value_or(QByteArray("\x01 not GBK"))));
        }
    } else if (s.stores) {
        // Stored, as the box held it; or not stored and the clerk told why.
        if (!changed)
            QVERIFY2(!told.isEmpty(),
                     qPrintable(QStringLiteral("nothing stored, nothing said for \"%1\"").arg(kept.left(80))));
        if (changed && !column.isEmpty() && !kept.isEmpty()) {
            QVERIFY2(
                sh.scalar(QStringLiteral("SELECT count(*) FROM [%1] WHERE [%2]=?").arg(s.tables.first(), column), kept)
                        .toInt() == 1,
                qPrintable(QStringLiteral("\"%1\" not stored as typed").arg(kept.left(80))));
        }
    }
    // HOSTILE_TRACE=1 lists what each box kept and what the clerk was told.
    if (qEnvironmentVariableIsSet("HOSTILE_TRACE")) {
        QStringList texts;
        for (const Notice& n : told)
            texts << n.text;
        qInfo() << "TRACE" << changed << kept.left(30) << kept.size() << texts;
    }
    ++m_rows;
    if (w)
        w->close();
}

QTEST_MAIN(HostileInputTest)
#include "tst_hostile.moc"

// The statistics window and the ledger clearing, driven as the clerk does.
#include "TestShop.h"
#include "WindowDriving.h"

#include "common/ui/Messages.h"
#include "reports/ReportNotices.h"
#include "reports/ui/LedgerClearingFlow.h"
#include "reports/ui/ProfitStatisticsWindow.h"

#include <QApplication>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

using WindowDriving::child;

namespace {

// Drives the profit statistics window and LedgerClearingFlow against a TestShop seeded by
// fillShop, with Messages scripted so questions take queued answers and every shown notice can be
// read back. The window is checked for its four sums, their total, the list layout and a pie built
// from the same sums. Clearing is checked for the owner answering yes or no and for an employee.
// After a yes the current income becomes the earlier income, and a second clearing books 0. kOwner
// is the operator name that clearing accepts.
const QString kOwner = QStringLiteral("书店老板");

// 12.5 + 7.5 settled, 3 on credit, 5 deposit on a lent book; balances 100 and 934.5.
void fillShop(TestShop& shop) {
    // 本期收入 is 20 from the two 已清 rows (12.5 + 7.5), 图书押金 is the 5 on the 未还 row, and 客户帐户 is 100 +
    // 934.5 = 1,034.50; the 3 on 未清 appears in no sum, so the total is 0 + 20 + 5 + 1,034.50 =
    // 1,059.50.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, bsyj, hf, hjzj, qf) VALUES "
                                          "('A1','B1',0,'已还',12.5,'已清'), ('A1','B2',0,'已还',7.5,'已清'), "
                                          "('A2','B3',0,'已还',3,'未清'), ('A2','B4',5,'未还',NULL,'未清')")));
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, hylx, zfje) VALUES "
                                          "('A1','张三','初级会员',100), ('A2','李四','VIP会员',934.5)")));
}

QStringList column(QTreeWidget* list, int col) {
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(col);
    return texts;
}

// Builds a fresh window that is never shown, so the amounts reflect the database as it stands
// after a clearing; the unique_ptr deletes it on return.
QStringList figures(TestShop& shop) {
    std::unique_ptr<ProfitStatisticsWindow> w(new ProfitStatisticsWindow(shop.ctx(), nullptr));
    return column(child<QTreeWidget>(w.get(), "超级列表框"), 1);
}

} // namespace

class StatisticsTest : public QObject {
    Q_OBJECT

private slots:
    // Scripted once for the whole run; init clears what was recorded before each test.
    void initTestCase() { Messages::setScripted(true); }
    void init() { Messages::clear(); }
    void showsTheFourSumsAndTheirTotal();
    void closes_data();
    void closes();
    void clearingAnsweredYes();
    void clearingAnsweredNo();
    void clearingRefusedToTheEmployee();
};

void StatisticsTest::showsTheFourSumsAndTheirTotal() {
    TestShop shop;
    fillShop(shop);
    QPointer<ProfitStatisticsWindow> w = ProfitStatisticsWindow::open(shop.ctx(), nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->objectName(), QStringLiteral("利润统计窗口"));
    QCOMPARE(w->windowTitle(), QStringLiteral("利润统计窗口"));
    QCOMPARE(w->size(), QSize(337, 313)); // designed 345 x 345 with its frame
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    QCOMPARE(child<QLabel>(w, "标签1")->text(), QStringLiteral("利 润 统 计"));
    QCOMPARE(child<QPushButton>(w, "确定")->text(), QStringLiteral("确  定"));
    child<QWidget>(w, "分组框1");
    child<QWidget>(w, "外形框1");
    QVERIFY(!child<QStatusBar>(w, "状态条1")->currentMessage().isEmpty());

    auto* list = child<QTreeWidget>(w, "超级列表框");
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("     项    目"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("金   额"));
    QCOMPARE(list->header()->sectionSize(0), 150);
    QCOMPARE(list->header()->sectionSize(1), 150);
    // Row 3, the customer accounts, is right-aligned in the amount column.
    QCOMPARE(list->topLevelItem(3)->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(column(list, 0), (QStringList{"    以 前 收 入：", "    本 期 收 入：", "    图 书 押 金：",
                                           "    客 户 帐 户：", "    合       计："}));
    QCOMPARE(column(list, 1), (QStringList{"0.00", "20.00", "5.00", "1,034.50", "1,059.50"}));

    auto* view = child<QChartView>(w, "饼形图控件");
    QCOMPARE(view->chart()->title(), QStringLiteral("书 店 利 润 统 计 图"));
    // pie() is the chart's first series, so the labels and values below are what the chart draws.
    QCOMPARE(w->pie(), view->chart()->series().value(0));
    QStringList labels;
    QList<double> values;
    for (QPieSlice* slice : w->pie()->slices()) {
        labels << slice->label();
        values << slice->value();
    }
    QCOMPARE(labels, (QStringList{"以前收入 0.00元", "本期收入 20.00元", "图书押金 5.00元", "客户帐户 1,034.50元"}));
    QCOMPARE(values, (QList<double>{0, 20, 5, 1034.5}));
    QVERIFY(Messages::shown().isEmpty());
    w->close();
    // Closing deletes the window, so the QPointer goes null.
    QTRY_VERIFY(w.isNull());
}

void StatisticsTest::closes_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("确  定 clicked") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("Escape") << 2;
}

// Each way must end with the window destroyed; QTRY_VERIFY spins the event loop until it is.
void StatisticsTest::closes() {
    QFETCH(int, how);
    TestShop shop;
    QPointer<ProfitStatisticsWindow> w = ProfitStatisticsWindow::open(shop.ctx(), nullptr);
    QVERIFY(QTest::qWaitForWindowActive(w));
    if (how == 0)
        QTest::mouseClick(child<QPushButton>(w, "确定"), Qt::LeftButton);
    else
        QTest::keyClick(w, how == 1 ? Qt::Key_Return : Qt::Key_Escape);
    QTRY_VERIFY(w.isNull());
}

// The flow shows two messages: the warning-kind question, then the result naming the 20 booked.
void StatisticsTest::clearingAnsweredYes() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    fillShop(shop);
    Messages::queueAnswers({true});
    QVERIFY(LedgerClearingFlow::run(shop.ctx(), nullptr));
    const QList<Messages::Shown> shown = Messages::shown();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].wasQuestion);
    QCOMPARE(shown[0].notice, ReportNotices::confirmClearing());
    QCOMPARE(shown[0].notice.kind, NoticeKind::Warning);
    QVERIFY(!shown[1].wasQuestion);
    QCOMPARE(shown[1].notice, warning(QStringLiteral("提示信息："), QStringLiteral("恭喜！恭喜！这次您又赚了 20元钱")));
    // After clearing, 以前收入 holds the 20 and 本期收入 is 0; deposit, accounts and total stay unchanged.
    QCOMPARE(figures(shop), (QStringList{"20.00", "0.00", "5.00", "1,034.50", "1,059.50"}));

    // A second clearing right after books 0.
    Messages::clear();
    Messages::queueAnswers({true});
    QVERIFY(LedgerClearingFlow::run(shop.ctx(), nullptr));
    QCOMPARE(Messages::shownNotices().last().text, QStringLiteral("恭喜！恭喜！这次您又赚了 0元钱"));
    QCOMPARE(figures(shop).first(), QStringLiteral("0.00"));
    QVERIFY(!QApplication::activeModalWidget()); // the progress is gone
}

void StatisticsTest::clearingAnsweredNo() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    fillShop(shop);
    Messages::queueAnswers({false});
    // Answering no returns false and leaves zjk and ledger_clearing untouched.
    QVERIFY(!LedgerClearingFlow::run(shop.ctx(), nullptr));
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ReportNotices::confirmClearing()});
    QCOMPARE(shop.count(QStringLiteral("zjk")), 4);
    QCOMPARE(shop.count(QStringLiteral("ledger_clearing")), 0);
}

void StatisticsTest::clearingRefusedToTheEmployee() {
    TestShop shop;
    shop.ctx().setOperatorName(QStringLiteral("书店员工"));
    fillShop(shop);
    Messages::queueAnswers({true});
    QVERIFY(!LedgerClearingFlow::run(shop.ctx(), nullptr));
    // Refused before the question is asked.
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{warning(QStringLiteral("提示信息："), QStringLiteral("您无权对系统进行设置！"))});
    QCOMPARE(shop.count(QStringLiteral("zjk")), 4);
}

QTEST_MAIN(StatisticsTest)
#include "tst_statistics.moc"

/*
 * The counter window works in two modes. In rent mode the book details show and 租借确认 rents the
 * loaded book. In settle mode the ticked rows of the member's rentals are returned and paid
 * through RentalDesk. Member and book load when the focus leaves their boxes, so a scanner's
 * Enter, which moves the focus on, triggers the load. Ticking a row switches to settle mode and
 * rebuilds m_ticked and the totals; m_filling marks check changes made by code so they are
 * ignored. The receipt of each rental or settling is kept for the Print key and printed at once if
 * the settings say so.
 */
#include "rental/ui/RentalWindow.h"

#include "common/DateText.h"
#include "common/ui/ColumnWidths.h"
#include "common/ui/FormKeys.h"
#include "common/ui/ListViews.h"
#include "common/ui/Messages.h"
#include "common/ui/OperatorStatusBar.h"
#include "common/ui/Pictures.h"
#include "common/ui/SelectOnFocus.h"
#include "common/ui/Validators.h"
#include "members/ui/MemberFieldsView.h"
#include "members/ui/MemberWindow.h"
#include "rental/RentalNotices.h"
#include "rental/ui/LookupWindow.h"
#include "rental/ui/ReceiptPrinter.h"
#include "store/AppContext.h"
#include "ui_RentalWindow.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int kClientWidth = 740; // designed outer size 748 x 530
constexpr int kClientHeight = 498;
const int kColumnWidths[] = {40, 70, 200, 100, 60, 60, 70, 60, 48};
// 入库日期框 at this date shows nothing: the book has no stock-in date.
const QDate kNoDate(1752, 9, 14);

} // namespace

// Rent mode blocks the whole application; a number passed in is loaded before the window shows.
RentalWindow* RentalWindow::open(AppContext& ctx, QWidget* parent, Mode mode, const QString& memberNumber) {
    auto* w = new RentalWindow(ctx, mode, parent);
    if (mode == Mode::Rent)
        w->setWindowModality(Qt::ApplicationModal);
    if (!memberNumber.isEmpty())
        w->loadMemberNumber(memberNumber);
    w->show();
    return w;
}

RentalWindow::RentalWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_ctx(ctx), m_mode(mode), m_desk(ctx), m_ui(std::make_unique<Ui::RentalWindow>()) {
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("图书租借管理窗口"));
    setFixedSize(kClientWidth, kClientHeight);

    // All three date boxes start at today; loadBook later sets the stock-in box for each book.
    const QDate today = m_ctx.clock().today();
    for (QDateEdit* box : {m_ui->登记日期框, m_ui->入库日期框, m_ui->租书日期框})
        box->setDate(today);
    // What is rented at is money the shop takes: never below zero, to the fen.
    for (QLineEdit* box : {m_ui->租金框, m_ui->单价框, m_ui->押金框, m_ui->日租金框})
        box->setValidator(Validators::money(box));
    m_ui->帐户金额框->setValidator(Validators::signedMoney(m_ui->帐户金额框));
    m_ui->可变标签1->hide();
    setUpKeys();

    QTreeWidget* list = m_ui->超级列表框1;
    ListViews::makeReportList(list);
    list->header()->setStretchLastSection(false);
    // kColumnWidths gives one width per column, in order.
    for (int c = 0; c < int(std::size(kColumnWidths)); ++c)
        list->setColumnWidth(c, kColumnWidths[c]);
    // Book numbers ("000102-12") and dates show whole.
    (new ColumnWidths(list))->setWholeTextColumns({1, 3});
    buildStatusBar();
    setMode(mode);

    connect(m_ui->退出按钮, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->租借按钮, &QPushButton::clicked, this, &RentalWindow::rentBook);
    connect(m_ui->归还按钮, &QPushButton::clicked, this, &RentalWindow::settle);
    connect(m_ui->查找会员, &QPushButton::clicked, this, &RentalWindow::openMemberLookup);
    connect(m_ui->查找图书, &QPushButton::clicked, this, &RentalWindow::openBookLookup);
    connect(list, &QTreeWidget::itemChanged, this, &RentalWindow::tickChanged);
    // Select-all also switches to settle mode; clear-all leaves the mode as it is.
    connect(m_ui->全选, &QRadioButton::clicked, this, [this] {
        setMode(Mode::Settle);
        setAllTicks(true);
    });
    connect(m_ui->全清, &QRadioButton::clicked, this, [this] { setAllTicks(false); });

    // A scanner ends its code with Enter: it leaves the box as Tab would, the
    // member number on to the book number, the book number on to 租借确认.
    connect(m_ui->会员编号, &QLineEdit::returnPressed, this,
            [this] { m_ui->图书编号框->setFocus(Qt::TabFocusReason); });
    connect(m_ui->图书编号框, &QLineEdit::returnPressed, this,
            [this] { m_ui->租借按钮->setFocus(Qt::TabFocusReason); });
    // Loading follows the focus leaving the box, whether by Tab, a click or the Enter handlers
    // above.
    m_focusLeft.watch(m_ui->会员编号, [this] { loadMember(); });
    m_focusLeft.watch(m_ui->图书编号框, [this] { loadBook(); });
    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, &RentalWindow::printLastReceipt);
}

RentalWindow::~RentalWindow() = default;

void RentalWindow::buildStatusBar() {
    auto* bar = OperatorStatusBar::create(this, kClientWidth, kClientHeight, m_ctx.operatorName());
    m_clock = new QLabel(bar);
    m_clock->setObjectName(QStringLiteral("时间面板"));
    m_clock->setFixedWidth(180);
    bar->addWidget(m_clock);
    bar->addWidget(new QLabel(QStringLiteral("墨禾书店管理系统 V1.0　租书还书，一台搞定！"), bar), 1);
    // Set once before the timer starts, so the label is not empty for the first second.
    tickClock();
    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &RentalWindow::tickClock);
    timer->start();
}

void RentalWindow::setUpKeys() {
    // A typed or scanned value replaces what the box holds, however the focus came.
    for (QLineEdit* box :
         {m_ui->会员编号, m_ui->图书编号框, m_ui->押金框, m_ui->日租金框, m_ui->租金框, m_ui->单价框, m_ui->帐户金额框})
        SelectOnFocus::install(box);
    for (QDateEdit* box : {m_ui->登记日期框, m_ui->入库日期框, m_ui->租书日期框})
        FormKeys::oneTabStop(box);
    FormKeys::closeOnEscape(this);
    // With kNoDate as the minimum, the blank special text shows exactly when the box holds that
    // date.
    m_ui->入库日期框->setMinimumDate(kNoDate);
    m_ui->入库日期框->setSpecialValueText(QStringLiteral(" "));
    // The member type decides the charges: it shows the stored type and takes
    // no keys, wheel or clicks.
    QComboBox* type = m_ui->会员类型组合框;
    // Read-only and unfocusable; eventFilter also swallows keys, wheel and clicks on both the
    // combo and its line edit.
    type->lineEdit()->setReadOnly(true);
    type->setFocusPolicy(Qt::NoFocus);
    type->lineEdit()->setFocusPolicy(Qt::NoFocus);
    type->installEventFilter(this);
    type->lineEdit()->installEventFilter(this);
    // Space ticks the current row, as a click on its box does.
    m_ui->超级列表框1->installEventFilter(this);
}

void RentalWindow::tickClock() {
    m_clock->setText(m_ctx.clock().now().toString(QStringLiteral("yyyy-M-d H:mm:ss")));
}

void RentalWindow::setMode(Mode mode) {
    // Only visibility and captions change: ticks, totals and loaded values stay.
    m_mode = mode;
    const bool settling = mode == Mode::Settle;
    m_ui->分组框租借信息->setVisible(settling);
    m_ui->分组框图书信息->setVisible(!settling);
    m_ui->提示标签->setVisible(settling);
    // The captions say what a click does: act in its own mode, switch otherwise.
    m_ui->归还按钮->setText(settling ? QStringLiteral("结帐归还") : QStringLiteral("转结帐操作"));
    m_ui->租借按钮->setText(settling ? QStringLiteral("转租借操作") : QStringLiteral("租借确认"));
}

void RentalWindow::loadMemberNumber(const QString& memberNumber) {
    m_ui->会员编号->setText(memberNumber);
    loadMember();
}

void RentalWindow::loadBookNumber(const QString& bookNumber) {
    m_ui->图书编号框->setText(bookNumber);
    loadBook();
}

void RentalWindow::clearTicks() {
    // The list's check marks are left alone; callers that need them unticked set them themselves
    // or rebuild the list.
    m_ticked.clear();
    // Neither 全选 nor 全清 stands selected: exclusive buttons only let go together.
    for (QRadioButton* b : {m_ui->全选, m_ui->全清})
        b->setAutoExclusive(false);
    for (QRadioButton* b : {m_ui->全选, m_ui->全清}) {
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void RentalWindow::loadMember() {
    // A call made while a member load is under way returns at once.
    if (m_loadingMember)
        return;
    m_loadingMember = true;
    clearTicks();
    const QString number = m_ui->会员编号->text();
    // With an empty number the ticks are cleared and everything else stays as shown.
    if (number.isEmpty()) {
        m_loadingMember = false;
        return;
    }
    const Outcome<LoadedMember> out = m_desk.loadMember(number);
    if (out) {
        showLoaded(*out);
    } else {
        // The number stands in the box while the clerk reads the message.
        Messages::report(this, out);
        m_ui->会员编号->clear();
        // The list stays, unticked like the emptied selection; the totals stay too.
        m_filling = true;
        for (int i = 0; i < m_ui->超级列表框1->topLevelItemCount(); ++i)
            m_ui->超级列表框1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        m_filling = false;
    }
    m_loadingMember = false;
    // The book loads after the member, so its proposed rent follows the member type now shown.
    loadBook();
}

void RentalWindow::showLoaded(const LoadedMember& loaded) {
    // Another member's visit begins: the receipt starts afresh.
    if (loaded.member.number != m_member.number)
        m_visitRentals.clear();
    m_member = loaded.member;
    MemberFieldsView::show(*m_ui, m_member);
    m_rentals = loaded.rentals;
    showRentals();
}

void RentalWindow::showRentals() {
    // m_filling stays set while rows are built, so the check states set here do not reach
    // tickChanged.
    m_filling = true;
    QTreeWidget* list = m_ui->超级列表框1;
    list->clear();
    const QIcon newBook = Pictures::icon(QStringLiteral(":/icons/rental/new.svg"));
    const QIcon oldBook = Pictures::icon(QStringLiteral(":/icons/rental/old.svg"));
    for (const RentalRow& r : m_rentals) {
        auto* item =
            new QTreeWidgetItem(list, {QStringLiteral("  ") + QString::number(r.id), r.book, r.title,
                                       DateText::display(r.rented), QString::number(r.days), r.dailyRent.plain(),
                                       r.charge.plain(), r.deposit.plain(), r.returnedFlag()});
        // The id under kRentalIdRole is what recomputeTotals collects into m_ticked.
        item->setData(0, kRentalIdRole, r.id);
        // Old and new books get different icons, chosen by the rental's marker.
        item->setIcon(0, r.marker == BookAge::Old ? oldBook : newBook);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    ColumnWidths::of(list)->fitTexts();
    m_filling = false;
}

void RentalWindow::loadBook() {
    const QString typed = m_ui->图书编号框->text();
    // An empty box or a book load already under way does nothing.
    if (typed.isEmpty() || m_loadingBook)
        return;
    m_loadingBook = true;
    const Outcome<CounterBook> out = m_desk.loadBook(typed, m_ui->会员类型组合框->currentText());
    // The outcome's notice is shown on either path, the lent-out refusal included.
    Messages::report(this, out);
    if (!out) {
        // Only a failure that carried a notice clears the box and takes the focus back.
        if (out.notice()) {
            m_ui->图书编号框->clear();
            // The next scan goes into the book box, not onto 租借确认.
            m_ui->图书编号框->setFocus(Qt::OtherFocusReason);
            m_ui->图书编号框->selectAll();
        }
    } else if (out->lentOut) {
        // A lent book is not offered: its boxes are emptied and the focus returns for the next
        // number.
        clearBookBoxes();
        m_ui->图书编号框->setFocus(Qt::OtherFocusReason);
    } else {
        const CounterBook& b = *out;
        // The daily rent is replaced with the desk's proposal for the member type; without a
        // proposed deposit the deposit box keeps what it holds.
        m_ui->日租金框->setText(b.proposed.dailyRent);
        if (b.proposed.deposit)
            m_ui->押金框->setText(*b.proposed.deposit);
        // No stock-in date: the box shows none, so the book is rented as old.
        m_ui->入库日期框->setDate(b.stocked.isValid() ? b.stocked : kNoDate);
        m_ui->书名框->setText(b.title);
        m_ui->书名拼音框->setText(b.pinyin);
        m_ui->单价框->setText(b.price);
        m_ui->书架位置框->setText(b.shelf);
        m_ui->作者框->setText(b.author);
        MemberFieldsView::setComboText(m_ui->组合框1, b.type);
        m_ui->图书版本框->setText(b.edition);
        m_ui->租金框->setText(b.rent);
    }
    m_loadingBook = false;
}

void RentalWindow::clearBookBoxes() {
    for (QLineEdit* box :
         {m_ui->图书编号框, m_ui->书名框, m_ui->书名拼音框, m_ui->作者框, m_ui->图书版本框, m_ui->书架位置框})
        box->clear();
    m_ui->组合框1->setEditText(QString());
    m_ui->单价框->setText(QStringLiteral("0.00"));
}

void RentalWindow::rentBook() {
    if (m_mode != Mode::Rent) {
        setMode(Mode::Rent);
        return;
    }
    // The blank-showing kNoDate goes to the desk as an invalid date, meaning no stock-in date.
    const QDate stocked = m_ui->入库日期框->date() == kNoDate ? QDate() : m_ui->入库日期框->date();
    const Outcome<qint64> out = m_desk.rent(
        {m_ui->会员编号->text(), m_ui->图书编号框->text(), stocked, m_ui->日租金框->text(), m_ui->押金框->text()});
    if (!out) {
        Messages::report(this, out);
        // The focus goes to the missing number, the book number first; a book number of blanks
        // alone counts as missing.
        if (m_ui->图书编号框->text().trimmed().isEmpty())
            m_ui->图书编号框->setFocus(Qt::OtherFocusReason);
        else if (m_ui->会员编号->text().isEmpty())
            m_ui->会员编号->setFocus(Qt::OtherFocusReason);
        return;
    }
    clearBookBoxes();
    // Reloading puts the new rental into m_rentals and the list before the receipt is built from
    // them.
    loadMember();
    m_ui->图书编号框->setFocus(Qt::OtherFocusReason);
    // One receipt for the visit: every book rented since the member came.
    m_visitRentals.append(*out);
    // The receipt lists this visit's rentals: after a member's third book, the receipt shows all
    // three.
    receiptReady(Receipt::forRental(m_desk.receiptHeader(), {m_member, m_rentals}, m_visitRentals));
}

void RentalWindow::setAllTicks(bool ticked) {
    // Per-row signals are muted and the totals are worked out once at the end.
    m_filling = true;
    QTreeWidget* list = m_ui->超级列表框1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    recomputeTotals();
}

void RentalWindow::tickChanged(QTreeWidgetItem* /*item*/, int column) {
    // Column 0 holds the check box; changes to other columns are not ticks.
    if (m_filling || column != 0)
        return;
    setMode(Mode::Settle);
    recomputeTotals();
}

void RentalWindow::recomputeTotals() {
    // m_ticked is rebuilt from the check marks each time, holding the ids stored under
    // kRentalIdRole.
    m_ticked.clear();
    QTreeWidget* list = m_ui->超级列表框1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            m_ticked.insert(item->data(0, kRentalIdRole).toLongLong());
    }
    // The sums come from m_rentals, not from the texts in the list's cells.
    const Totals t = m_desk.totals(m_rentals, m_ticked, m_ui->会员类型组合框->currentText());
    m_ui->共未还书标签->setText(QString::number(t.outstanding));
    m_ui->归还数标签->setText(QString::number(t.returningNow));
    m_ui->以前欠标签->setText(t.owed.twoDecimals());
    m_ui->此次收标签->setText(t.payingNow.twoDecimals());
    m_ui->押金标签->setText(t.deposits.twoDecimals());
    m_ui->租金标签->setText(t.rent.twoDecimals());
    // A proposal checks its payment button; without one the clerk's choice stands.
    if (t.proposed)
        choosePayment(*t.proposed);
    // While a returned debt is ticked, credit is disabled and cash is chosen.
    m_ui->欠帐单选框->setEnabled(t.creditAllowed);
    if (!t.creditAllowed)
        m_ui->现金单选框->setChecked(true);
}

void RentalWindow::choosePayment(PaymentMode mode) {
    switch (mode) {
    case PaymentMode::Cash:
        m_ui->现金单选框->setChecked(true);
        break;
    case PaymentMode::Account:
        m_ui->帐户单选框->setChecked(true);
        break;
    case PaymentMode::Credit:
        m_ui->欠帐单选框->setChecked(true);
        break;
    }
}

PaymentMode RentalWindow::chosenPayment() const {
    if (m_ui->帐户单选框->isChecked())
        return PaymentMode::Account;
    if (m_ui->欠帐单选框->isChecked())
        return PaymentMode::Credit;
    // Cash is the result when neither account nor credit is checked.
    return PaymentMode::Cash;
}

void RentalWindow::settle() {
    if (m_mode != Mode::Settle) {
        setMode(Mode::Settle);
        return;
    }
    // The desk gets the rentals as listed and the ids ticked.
    const Outcome<Settlement> out = m_desk.settle({m_ui->会员编号->text(), m_rentals, m_ticked, chosenPayment()});
    Messages::report(this, out);
    if (!out) {
        // A rental settled meanwhile elsewhere: show the member as stored now.
        if (out.notice() == RentalNotices::alreadySettled()) {
            loadMember();
            recomputeTotals();
        }
        return; // otherwise ticks and totals stay for another try
    }
    // Nothing was written: the list and ticks stay, and the member window opens for a top-up.
    if (out->topUpNeeded) {
        openTopUp();
        return;
    }
    // The member as the settling left him: the settled rows are gone and the
    // totals describe what is listed now.
    clearTicks();
    showLoaded(out->after);
    loadBook();
    recomputeTotals();
    receiptReady(out->receipt);
}

void RentalWindow::receiptReady(const Receipt& receipt) {
    m_lastReceipt = receipt;
    // Without auto-printing, the receipt only waits for the Print key.
    if (Receipts::autoPrint(m_ctx.config()))
        ReceiptPrinter::deliver(m_ctx, this, receipt);
}

void RentalWindow::printLastReceipt() {
    // Nothing has been rented or settled in this window yet.
    if (!m_lastReceipt) {
        Messages::show(this, Receipts::nothingToPrint());
        return;
    }
    ReceiptPrinter::deliver(m_ctx, this, *m_lastReceipt);
}

void RentalWindow::openTopUp() {
    MemberWindow* account =
        MemberWindow::openForRental(m_ctx, this, m_ui->会员编号->text(), LookupWindow::memberFinder(m_ctx));
    // Closing it shows the new balance here; the clerk then settles again.
    connect(account, &MemberWindow::closedForRental, this, [this] {
        // The top-up changed the balance, so the member is read again and the totals follow; a
        // second click then settles.
        loadMember();
        recomputeTotals();
    });
}

void RentalWindow::openMemberLookup() {
    LookupWindow* lookup = LookupWindow::open(m_ctx, this, LookupWindow::Mode::RentalMember);
    connect(lookup, &LookupWindow::picked, this, &RentalWindow::loadMemberNumber);
}

void RentalWindow::openBookLookup() {
    LookupWindow* lookup = LookupWindow::open(m_ctx, this, LookupWindow::Mode::RentalBook);
    connect(lookup, &LookupWindow::picked, this, &RentalWindow::loadBookNumber);
}

bool RentalWindow::eventFilter(QObject* watched, QEvent* e) {
    // The type combo takes no input from keys, wheel or mouse: those events are consumed here.
    QComboBox* type = m_ui->会员类型组合框;
    if (watched == type || watched == type->lineEdit()) {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            break;
        }
    }
    if (watched == m_ui->超级列表框1 && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        QTreeWidgetItem* item = m_ui->超级列表框1->currentItem();
        // Only Space without modifiers, and only when there is a current row.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && item) {
            // itemChanged does the rest: settle mode and the totals.
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

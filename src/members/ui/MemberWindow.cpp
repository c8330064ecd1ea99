/*
 * Drives the member window in four modes. The static openers build the window in one mode and,
 * where needed, fill it or load a member; the constructor wires the boxes and buttons and reshapes
 * the layout for modify or account use. Buttons and Enter lead to adding, saving, deleting or a
 * top-up window; fields() returns the boxes with the balance last shown, so modify can tell a
 * retyped balance. loadMember runs when the number box loses focus, on Enter in account modes and
 * when a top-up window closes. In add mode the box's number is kept for the next add once, at
 * close or destruction.
 */
#include "members/ui/MemberWindow.h"

#include "common/ConfigNotices.h"
#include "common/Pinyin.h"
#include "common/ui/FormKeys.h"
#include "common/ui/Messages.h"
#include "common/ui/Modal.h"
#include "common/ui/SelectOnFocus.h"
#include "common/ui/Validators.h"
#include "members/MemberNotices.h"
#include "members/TermsNote.h"
#include "members/ui/MemberCardPrinting.h"
#include "members/ui/MemberFieldsView.h"
#include "members/ui/TopUpWindow.h"
#include "store/AppContext.h"
#include "ui_MemberWindow.h"

#include <QCloseEvent>
#include <QFocusEvent>

MemberWindow* MemberWindow::openForAdd(AppContext& ctx, QWidget* parent) {
    return Modal::show(new MemberWindow(ctx, Mode::Add, parent));
}

MemberWindow* MemberWindow::openForModify(AppContext& ctx, QWidget* parent, const QString& memberNumber) {
    // read rather than load: the window opens on the lowest-id row with this number, without the
    // one-match rule, and a missing member returns null with no message.
    const Outcome<MemberFields> member = MemberRegistry(ctx).read(memberNumber);
    if (!member)
        return nullptr;
    auto* w = new MemberWindow(ctx, Mode::Modify, parent);
    w->showMember(*member);
    // showMember fills every box but the number; without this line the disabled number box would
    // stay empty and saveMember would update no row.
    w->m_ui->会员编号框->setText(memberNumber);
    // Rebuilt because the constructor built the note while the type box was still unset, which
    // gave an empty note.
    w->rebuildTermsNote();
    w->show();
    return w;
}

MemberWindow* MemberWindow::openForTopUp(AppContext& ctx, QWidget* parent, MemberFinder finder) {
    auto* w = new MemberWindow(ctx, Mode::Account, parent);
    w->m_finder = std::move(finder);
    w->show();
    return w;
}

MemberWindow* MemberWindow::openForRental(AppContext& ctx, QWidget* parent, const QString& memberNumber,
                                          MemberFinder finder) {
    auto* w = new MemberWindow(ctx, Mode::RentalAccount, parent);
    w->m_finder = std::move(finder);
    w->show();
    // Loaded after show, so an unknown number reports over a visible window and leaves the box
    // empty.
    w->loadMemberNumber(memberNumber);
    return w;
}

QString MemberWindow::tagOf(Mode mode) {
    // Indexed by the enum's order; a value outside it gets an empty text from QList::value.
    static const QStringList kTags = {QStringLiteral("添加"), QStringLiteral("修改"), QStringLiteral("充值"),
                                      QStringLiteral("租借to充值")};
    return kTags.value(int(mode));
}

MemberWindow::MemberWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_ctx(ctx), m_mode(mode), m_registry(ctx),
      m_ui(std::make_unique<Ui::MemberWindow>()) {
    // Closing also deletes the window, so the destructor calls keepOfferedNumber after closeEvent
    // did; m_numberKept makes that second call return at once.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    setUpControls();

    // Only add mode offers a number; the other modes get theirs from the opener or the operator.
    if (m_mode == Mode::Add)
        m_ui->会员编号框->setText(m_registry.offeredNumber());
    // In add mode this shows the first type's note; in the other modes the type box has no
    // selection yet, so the note is empty.
    rebuildTermsNote();

    if (m_mode == Mode::Modify) {
        setWindowTitle(QStringLiteral("修改会员信息"));
        m_ui->添加->setText(QStringLiteral("修 改"));
        // The number picks the row that is updated, so it cannot be changed here.
        m_ui->会员编号框->setEnabled(false);
        // Editable, so a stored type or sex that is not one of the items still shows (see
        // setComboText).
        m_ui->会员类型组合框->setEditable(true);
        m_ui->姓别组合框->setEditable(true);
        m_ui->退钱->setText(QStringLiteral("删 除"));
        m_ui->退钱->show();
        m_ui->添加->move(70, m_ui->添加->y());
        m_ui->退出->move(228, m_ui->退出->y());
        // 清除 empties the boxes after an add; there is none here.
        m_ui->清除选择框->hide();
        m_ui->姓名框->setFocus();
        placeCardButtonRight();
    } else if (m_mode == Mode::Account || m_mode == Mode::RentalAccount) {
        enterAccountMode();
        placeCardButtonRight();
    } else {
        m_ui->打印会员卡->setEnabled(false); // until a member is added
    }
    connect(m_ui->打印会员卡, &QPushButton::clicked, this, &MemberWindow::printCard);
}

// Right of 退出, where modify and account modes leave room.
void MemberWindow::placeCardButtonRight() {
    m_ui->打印会员卡->setText(QStringLiteral("会员卡"));
    m_ui->打印会员卡->setToolTip(QStringLiteral("打印这个会员的会员卡"));
    m_ui->打印会员卡->setGeometry(308, m_ui->退出->y(), 56, m_ui->退出->height());
}

MemberWindow::~MemberWindow() {
    // Also when the window goes with its owner without being closed.
    keepOfferedNumber();
}

void MemberWindow::setUpControls() {
    // Hidden under the wide number box; account mode narrows the box to uncover it.
    m_ui->查找会员->hide();
    m_ui->充值->hide();
    m_ui->退钱->hide();
    m_ui->登记日期框->setDate(m_ctx.clock().today());
    m_ui->姓别组合框->addItems(MemberSexes::all);
    m_ui->姓别组合框->setCurrentIndex(0);
    m_ui->姓名拼音框->setValidator(new PinyinBoxValidator(m_ui->姓名拼音框));
    m_ui->会员类型组合框->addItems(MemberTypes::all);
    // A new member starts with the first type; a member is never without one.
    m_ui->会员类型组合框->setCurrentIndex(m_mode == Mode::Add ? 0 : -1);
    // Signed, because add and modify parse the balance allowing a negative amount.
    m_ui->帐户金额框->setValidator(Validators::signedMoney(m_ui->帐户金额框));
    m_ui->会员编号框->setValidator(Validators::lettersAndDigits(m_ui->会员编号框));
    for (QLineEdit* box : {m_ui->会员编号框, m_ui->联系号码框, m_ui->帐户金额框})
        SelectOnFocus::install(box);
    FormKeys::oneTabStop(m_ui->登记日期框);
    FormKeys::closeOnEscape(this);

    auto* operatorPanel = new QLabel(QStringLiteral("操作员：") + m_ctx.operatorName(), m_ui->状态条1);
    operatorPanel->setObjectName(QStringLiteral("操作员面板"));
    m_ui->状态条1->addWidget(operatorPanel);

    connect(m_ui->姓名框, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_ui->姓名拼音框->setText(Pinyin::initials(t)); });
    // activated fires only on the user's own choice, not when code sets the index, so code that
    // changes the type rebuilds the note itself.
    connect(m_ui->会员类型组合框, &QComboBox::activated, this, &MemberWindow::rebuildTermsNote);
    // Leaving the number box loads the member; loadMember does nothing in add mode.
    m_focusLeft.watch(m_ui->会员编号框, [this] { loadMember(); });
    // An empty balance box becomes 0, which parses as money, whereas an empty box would fail add
    // and modify.
    m_focusLeft.watch(m_ui->帐户金额框, [this] {
        if (m_ui->帐户金额框->text().isEmpty())
            m_ui->帐户金额框->setText(QStringLiteral("0"));
    });
    // The signal goes out first; then the finder runs, if the opener gave one.
    connect(m_ui->查找会员, &QPushButton::clicked, this, [this] {
        emit memberLookupRequested();
        if (m_finder)
            m_finder(*this);
    });
    connect(m_ui->添加, &QPushButton::clicked, this, [this] { m_mode == Mode::Modify ? saveMember() : addMember(); });
    connect(m_ui->充值, &QPushButton::clicked, this, [this] { openAccountBooking(AccountDirection::TopUp); });
    // 退钱 means 删除 in modify mode and refund in the account modes; it stays hidden in add mode.
    connect(m_ui->退钱, &QPushButton::clicked, this,
            [this] { m_mode == Mode::Modify ? deleteMember() : openAccountBooking(AccountDirection::Refund); });
    connect(m_ui->退出, &QPushButton::clicked, this, &QWidget::close);
    setUpEnter();
}

// Enter does what the clerk came for: adds (or saves) the member, or in
// account mode loads the member typed and opens his top-up.
void MemberWindow::setUpEnter() {
    // In add and modify modes Enter in any box clicks 添加 (labelled 修改 in modify); in account modes
    // every box but the number box clicks 充值.
    const bool account = m_mode == Mode::Account || m_mode == Mode::RentalAccount;
    for (QLineEdit* box : {m_ui->会员编号框, m_ui->姓名框, m_ui->姓名拼音框, m_ui->联系号码框, m_ui->有效证件框,
                           m_ui->联系地址框, m_ui->帐户金额框}) {
        if (!account)
            FormKeys::enterClicks(box, m_ui->添加);
        else if (box != m_ui->会员编号框)
            FormKeys::enterClicks(box, m_ui->充值);
    }
    if (account) {
        connect(m_ui->会员编号框, &QLineEdit::returnPressed, this, [this] {
            loadMember();
            // An unknown number has emptied the box and said so.
            if (!m_ui->会员编号框->text().isEmpty())
                openAccountBooking(AccountDirection::TopUp);
        });
    }
}

void MemberWindow::enterAccountMode() {
    m_ui->会员编号框->resize(68, m_ui->会员编号框->height());
    m_ui->会员类型组合框->setEditable(true);
    m_ui->查找会员->show();
    m_ui->添加->hide();
    m_ui->清除选择框->hide();
    m_ui->充值->show();
    m_ui->退钱->show();
    m_ui->退出->move(228, m_ui->退出->y());
    setWindowTitle(QStringLiteral("会员充值窗口"));
}

QString MemberWindow::memberNumber() const {
    return m_ui->会员编号框->text();
}

void MemberWindow::showMember(const MemberFields& m) {
    MemberFieldsView::show(*m_ui, m);
    // Kept so that modify can tell whether the clerk retyped the balance and whether the stored
    // balance has moved since it was shown.
    m_shownBalance = m.balance;
}

MemberFields MemberWindow::fields() const {
    MemberFields m;
    m.joined = m_ui->登记日期框->date();
    m.number = m_ui->会员编号框->text();
    m.name = m_ui->姓名框->text();
    m.pinyin = m_ui->姓名拼音框->text();
    m.sex = m_ui->姓别组合框->currentText();
    m.phone = m_ui->联系号码框->text();
    m.document = m_ui->有效证件框->text();
    m.address = m_ui->联系地址框->text();
    m.type = m_ui->会员类型组合框->currentText();
    m.balanceText = m_ui->帐户金额框->text();
    m.balance = m_shownBalance;
    return m;
}

void MemberWindow::rebuildTermsNote() {
    // Empty when the box holds text that is none of the four types.
    m_ui->标签1->setText(TermsNote::forType(m_ctx.config(), m_ui->会员类型组合框->currentText()));
}

void MemberWindow::loadMember() {
    const QString number = m_ui->会员编号框->text();
    // m_loading makes a call that arrives while a load is under way, for instance through the
    // focus watch, return at once.
    if (m_mode == Mode::Add || number.isEmpty() || m_loading)
        return;
    m_loading = true;
    // load, not read: a number held by no row or by several rows is refused with the not-found
    // notice, and the box keeps the number as typed.
    const Outcome<MemberFields> loaded = m_registry.load(number);
    if (loaded) {
        showMember(*loaded);
    } else {
        // The box still shows the number while the operator reads the message.
        Messages::report(this, loaded);
        m_ui->会员编号框->clear();
    }
    m_loading = false;
}

void MemberWindow::loadMemberNumber(const QString& memberNumber) {
    m_ui->会员编号框->setText(memberNumber);
    loadMember();
}

void MemberWindow::addMember() {
    const Outcome<> out = m_registry.add(fields());
    Messages::report(this, out);
    if (!out)
        return;
    // Trimmed as add stored it, so the card is printed for the stored number after the box moves
    // on to the next one.
    m_justAdded = fields().number.trimmed();
    m_ui->打印会员卡->setEnabled(true);
    // A number that is not digits alone stays in the box unchanged, so pressing Enter again would
    // be refused as taken.
    m_ui->会员编号框->setText(MemberRegistry::advancedNumber(m_ui->会员编号框->text()));
    // Date, sex and type stay as they are for the next member.
    if (m_ui->清除选择框->isChecked()) {
        m_ui->姓名框->clear(); // empties the pinyin box too
        m_ui->联系地址框->clear();
        m_ui->联系号码框->clear();
        m_ui->有效证件框->clear();
        m_ui->帐户金额框->setText(QStringLiteral("0"));
    }
}

void MemberWindow::saveMember() {
    const Outcome<> out = m_registry.modify(fields());
    if (!out) {
        Messages::report(this, out);
        return;
    }
    // The success message goes to the owner, since this window is closed and set for deletion
    // before it shows.
    const QString number = m_ui->会员编号框->text();
    QWidget* owner = parentWidget();
    close();
    emit memberModified(number);
    Messages::report(owner, out);
}

void MemberWindow::deleteMember() {
    const QString number = m_ui->会员编号框->text();
    // When the operator declines or removal fails, nothing is emitted and the window stays open.
    if (!Messages::askThenRun(this, MemberNotices::confirmDelete(number), [&] { return m_registry.remove(number); }))
        return;
    emit memberDeleted(number);
    close();
}

void MemberWindow::openAccountBooking(AccountDirection direction) {
    const QString number = m_ui->会员编号框->text();
    // When a notice comes back, no top-up window opens and focus returns to the number box.
    if (const std::optional<Notice> missing = MemberAccounts::missingMember(direction, number)) {
        Messages::show(this, *missing);
        m_ui->会员编号框->setFocus();
        return;
    }
    TopUpWindow* booking = TopUpWindow::open(m_ctx, this, number, direction);
    // The balance shown afterwards is the stored one, read again.
    connect(booking, &TopUpWindow::closed, this, &MemberWindow::loadMember, Qt::UniqueConnection);
}

void MemberWindow::keepOfferedNumber() {
    // Whatever the box holds is what the next add offers, used or not.
    if (m_mode != Mode::Add || m_numberKept)
        return;
    // Set before the write, so a failed write is neither retried nor reported twice, at close and
    // again in the destructor.
    m_numberKept = true;
    if (!m_registry.keepOfferedNumber(m_ui->会员编号框->text()))
        Messages::show(parentWidget(), ConfigNotices::numberNotKept());
}

void MemberWindow::closeEvent(QCloseEvent* e) {
    // The default handler accepts the close; keeping the number and telling the rental desk come
    // after it.
    QWidget::closeEvent(e);
    keepOfferedNumber();
    // The desk gets the number the box holds now, which may not be the one it opened with.
    if (m_mode == Mode::RentalAccount)
        emit closedForRental(m_ui->会员编号框->text());
}

// The member shown: the one just added, or the one loaded.
void MemberWindow::printCard() {
    // In add mode the box already shows the next number, and the button stays disabled until an
    // add succeeds, so m_justAdded is set by the time it is clicked.
    const QString number = m_mode == Mode::Add ? m_justAdded : m_ui->会员编号框->text().trimmed();
    MemberCardPrinting::open(m_ctx, this, {number});
}

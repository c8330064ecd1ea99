#include "members/ui/MemberWindow.h"

#include "common/Pinyin.h"
#include "common/ui/FormControls.h"
#include "common/ui/Messages.h"
#include "members/MemberNotices.h"
#include "members/TermsNote.h"
#include "members/ui/TopUpWindow.h"
#include "store/AppContext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>

using FormControls::edit;
using FormControls::label;
using FormControls::place;

namespace {

constexpr int kClientWidth = 366; // designed outer size 374 x 298
constexpr int kClientHeight = 266;
constexpr int kButtonsTop = 202;

QPushButton* button(QWidget* parent, const QString& name, const QString& text, int left) {
    auto* b = place<QPushButton>(parent, name, QRect(left, kButtonsTop, 76, 26));
    b->setText(text);
    return b;
}

// A stored text stands in the box even when it is not one of the items, as
// long as the box is editable.
void setComboText(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    else if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(-1);
}

} // namespace

MemberWindow* MemberWindow::openForAdd(AppContext& ctx, QWidget* parent) {
    auto* w = new MemberWindow(ctx, Mode::Add, parent);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    return w;
}

MemberWindow* MemberWindow::openForModify(AppContext& ctx, QWidget* parent, const QString& memberNumber) {
    const std::optional<MemberFields> member = MemberRegistry(ctx).read(memberNumber);
    if (!member)
        return nullptr;
    auto* w = new MemberWindow(ctx, Mode::Modify, parent);
    w->showMember(*member);
    w->m_number->setText(memberNumber);
    w->rebuildTermsNote();
    w->show();
    return w;
}

MemberWindow* MemberWindow::openForTopUp(AppContext& ctx, QWidget* parent) {
    auto* w = new MemberWindow(ctx, Mode::Account, parent);
    w->show();
    return w;
}

MemberWindow* MemberWindow::openForRental(AppContext& ctx, QWidget* parent, const QString& memberNumber) {
    auto* w = new MemberWindow(ctx, Mode::RentalAccount, parent);
    w->show();
    w->loadMemberNumber(memberNumber);
    return w;
}

QString MemberWindow::tagOf(Mode mode) {
    switch (mode) {
    case Mode::Add:
        return QStringLiteral("添加");
    case Mode::Modify:
        return QStringLiteral("修改");
    case Mode::Account:
        return QStringLiteral("充值");
    case Mode::RentalAccount:
        return QStringLiteral("租借to充值");
    }
    return QString();
}

MemberWindow::MemberWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_ctx(ctx), m_mode(mode), m_registry(ctx) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("会员登记窗口"));
    setWindowTitle(QStringLiteral("会员登记窗口"));
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();

    if (m_mode == Mode::Add)
        m_number->setText(m_registry.offeredNumber());
    rebuildTermsNote();

    if (m_mode == Mode::Modify) {
        setWindowTitle(QStringLiteral("修改会员信息"));
        m_add->setText(QStringLiteral("修 改"));
        m_number->setEnabled(false);
        m_type->setEditable(true);
        m_sex->setEditable(true);
        m_refund->setText(QStringLiteral("删 除"));
        m_refund->show();
        m_add->move(70, kButtonsTop);
        m_quit->move(228, kButtonsTop);
    } else if (m_mode == Mode::Account || m_mode == Mode::RentalAccount) {
        enterAccountMode();
    }
}

MemberWindow::~MemberWindow() {
    // Also when the window goes with its owner without being closed.
    keepOfferedNumber();
}

void MemberWindow::buildControls() {
    auto* group = place<QGroupBox>(this, QStringLiteral("分组框1"), QRect(6, 2, 354, 194));
    group->setTitle(QStringLiteral("会员信息："));

    // Two columns of label and box, rows 28 pixels apart; the terms note last.
    const auto row = [](int i) { return 20 + 28 * i; };
    const auto leftLabel = [&](int i) { return QRect(10, row(i), 64, 22); };
    const auto leftBox = [&](int i) { return QRect(74, row(i), 100, 22); };
    const auto rightLabel = [&](int i) { return QRect(182, row(i), 64, 22); };
    const auto rightBox = [&](int i) { return QRect(246, row(i), 102, 22); };

    label(group, QStringLiteral("标签2"), QStringLiteral("会员编号："), leftLabel(0));
    m_number = edit(group, QStringLiteral("会员编号框"), leftBox(0), 10);
    // Hidden under the wide number box; account mode narrows the box to uncover it.
    m_lookup = place<QPushButton>(group, QStringLiteral("查找会员"), QRect(144, row(0), 30, 22));
    m_lookup->setText(QStringLiteral("查找"));
    m_lookup->hide();
    label(group, QStringLiteral("标签7"), QStringLiteral("登记日期："), rightLabel(0));
    m_joined = place<QDateEdit>(group, QStringLiteral("登记日期框"), rightBox(0));
    m_joined->setCalendarPopup(true);
    m_joined->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_joined->setDate(m_ctx.clock().today());

    label(group, QStringLiteral("标签3"), QStringLiteral("姓    名："), leftLabel(1));
    m_name = edit(group, QStringLiteral("姓名框"), QRect(74, row(1), 54, 22), 10);
    m_sex = place<QComboBox>(group, QStringLiteral("姓别组合框"), QRect(130, row(1), 44, 22));
    m_sex->addItems(MemberSexes::all());
    m_sex->setCurrentIndex(0);
    label(group, QStringLiteral("标签8"), QStringLiteral("姓名拼音："), rightLabel(1));
    m_pinyin = edit(group, QStringLiteral("姓名拼音框"), rightBox(1), 10);
    m_pinyin->setValidator(new FormControls::PinyinBoxValidator(m_pinyin));

    label(group, QStringLiteral("标签4"), QStringLiteral("联系号码："), leftLabel(2));
    m_phone = edit(group, QStringLiteral("联系号码框"), leftBox(2), 20);
    label(group, QStringLiteral("标签9"), QStringLiteral("有效证件："), rightLabel(2));
    m_document = edit(group, QStringLiteral("有效证件框"), rightBox(2), 20);

    label(group, QStringLiteral("标签5"), QStringLiteral("联系地址："), leftLabel(3));
    m_address = edit(group, QStringLiteral("联系地址框"), QRect(74, row(3), 274, 22), 50);

    label(group, QStringLiteral("标签10"), QStringLiteral("会员类型："), leftLabel(4));
    m_type = place<QComboBox>(group, QStringLiteral("会员类型组合框"), leftBox(4));
    m_type->addItems(MemberTypes::all());
    m_type->setCurrentIndex(-1);
    label(group, QStringLiteral("可变标签"), QStringLiteral("帐户金额："), rightLabel(4));
    m_balance = edit(group, QStringLiteral("帐户金额框"), rightBox(4), 0);
    m_balance->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), m_balance));
    m_balance->setText(QStringLiteral("0"));

    m_terms = label(group, QStringLiteral("标签1"), QString(), QRect(10, row(5), 338, 22));

    m_clear = place<QCheckBox>(this, QStringLiteral("清除选择框"), QRect(16, kButtonsTop + 2, 60, 22));
    m_clear->setText(QStringLiteral("清除"));
    m_add = button(this, QStringLiteral("添加"), QStringLiteral("添 加"), 172);
    m_topUp = button(this, QStringLiteral("充值"), QStringLiteral("充 值"), 70);
    m_topUp->hide();
    m_refund = button(this, QStringLiteral("退钱"), QStringLiteral("退 钱"), 149);
    m_refund->hide();
    m_quit = button(this, QStringLiteral("退出"), QStringLiteral("退 出"), 270);

    m_statusBar = place<QStatusBar>(this, QStringLiteral("状态条1"), QRect(0, kClientHeight - 22, kClientWidth, 22));
    m_statusBar->setSizeGripEnabled(false);
    auto* operatorPanel = new QLabel(QStringLiteral("操作员：") + m_ctx.operatorName(), m_statusBar);
    operatorPanel->setObjectName(QStringLiteral("操作员面板"));
    m_statusBar->addWidget(operatorPanel);

    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_pinyin->setText(Pinyin::initials(t)); });
    connect(m_type, &QComboBox::activated, this, &MemberWindow::rebuildTermsNote);
    m_number->installEventFilter(this);
    m_balance->installEventFilter(this);
    connect(m_lookup, &QPushButton::clicked, this, &MemberWindow::memberLookupRequested);
    connect(m_add, &QPushButton::clicked, this, [this] { m_mode == Mode::Modify ? saveMember() : addMember(); });
    connect(m_topUp, &QPushButton::clicked, this, [this] { openAccountBooking(AccountDirection::TopUp); });
    connect(m_refund, &QPushButton::clicked, this,
            [this] { m_mode == Mode::Modify ? deleteMember() : openAccountBooking(AccountDirection::Refund); });
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
}

void MemberWindow::enterAccountMode() {
    m_number->resize(68, m_number->height());
    m_type->setEditable(true);
    m_lookup->show();
    m_add->hide();
    m_clear->hide();
    m_topUp->show();
    m_refund->show();
    m_quit->move(228, kButtonsTop);
    setWindowTitle(QStringLiteral("会员充值窗口"));
}

QString MemberWindow::memberNumber() const {
    return m_number->text();
}

void MemberWindow::showMember(const MemberFields& m) {
    if (m.joined.isValid())
        m_joined->setDate(m.joined);
    m_name->setText(m.name);
    setComboText(m_sex, m.sex);
    // The stored pinyin wins over the one the name just produced.
    m_pinyin->setText(m.pinyin);
    m_phone->setText(m.phone);
    m_document->setText(m.document);
    m_address->setText(m.address);
    setComboText(m_type, m.type);
    m_balance->setText(m.balanceText);
}

MemberFields MemberWindow::fields() const {
    MemberFields m;
    m.joined = m_joined->date();
    m.number = m_number->text();
    m.name = m_name->text();
    m.pinyin = m_pinyin->text();
    m.sex = m_sex->currentText();
    m.phone = m_phone->text();
    m.document = m_document->text();
    m.address = m_address->text();
    m.type = m_type->currentText();
    m.balanceText = m_balance->text();
    return m;
}

void MemberWindow::rebuildTermsNote() {
    m_terms->setText(TermsNote::forType(m_ctx.config(), m_type->currentText()));
}

void MemberWindow::loadMember() {
    const QString number = m_number->text();
    if (m_mode == Mode::Add || number.isEmpty() || m_loading)
        return;
    m_loading = true;
    const Outcome<MemberFields> loaded = m_registry.load(number);
    if (loaded) {
        showMember(*loaded);
    } else {
        // The box still shows the number while the operator reads the message.
        if (loaded.notice())
            Messages::show(this, *loaded.notice());
        m_number->clear();
    }
    m_loading = false;
}

void MemberWindow::loadMemberNumber(const QString& memberNumber) {
    m_number->setText(memberNumber);
    loadMember();
}

void MemberWindow::addMember() {
    const Outcome<> out = m_registry.add(fields());
    if (out.notice())
        Messages::show(this, *out.notice());
    if (!out)
        return;
    m_number->setText(MemberRegistry::advancedNumber(m_number->text()));
    if (m_clear->isChecked()) {
        m_name->clear(); // empties the pinyin box too
        m_address->clear();
        m_phone->clear();
        m_document->clear();
        m_balance->setText(QStringLiteral("0"));
    }
}

void MemberWindow::saveMember() {
    const Outcome<> out = m_registry.modify(fields());
    if (!out) {
        if (out.notice())
            Messages::show(this, *out.notice());
        return;
    }
    const QString number = m_number->text();
    QWidget* owner = parentWidget();
    close();
    emit memberModified(number);
    if (out.notice())
        Messages::show(owner, *out.notice());
}

void MemberWindow::deleteMember() {
    const QString number = m_number->text();
    if (!Messages::ask(this, MemberNotices::confirmDelete(number)))
        return;
    const Outcome<> out = m_registry.remove(number);
    if (!out) {
        if (out.notice())
            Messages::show(this, *out.notice());
        return;
    }
    emit memberDeleted(number);
    close();
}

void MemberWindow::openAccountBooking(AccountDirection direction) {
    const QString number = m_number->text();
    if (const std::optional<Notice> missing = MemberAccounts::missingMember(direction, number)) {
        Messages::show(this, *missing);
        m_number->setFocus();
        return;
    }
    TopUpWindow* booking = TopUpWindow::open(m_ctx, this, number, direction);
    // The balance shown afterwards is the stored one, read again.
    connect(booking, &TopUpWindow::closed, this, &MemberWindow::loadMember);
}

void MemberWindow::keepOfferedNumber() {
    // Whatever the box holds is what the next add offers, used or not.
    if (m_mode != Mode::Add || m_numberKept)
        return;
    m_numberKept = true;
    m_registry.keepOfferedNumber(m_number->text());
}

void MemberWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    keepOfferedNumber();
    if (m_mode == Mode::RentalAccount)
        emit closedForRental(m_number->text());
}

bool MemberWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut) {
        // Only a move of the focus inside the window counts as leaving the box,
        // not a message box or another window taking the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (left && watched == m_number)
            loadMember();
        else if (left && watched == m_balance && m_balance->text().isEmpty())
            m_balance->setText(QStringLiteral("0"));
    }
    return QWidget::eventFilter(watched, e);
}

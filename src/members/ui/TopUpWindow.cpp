#include "members/ui/TopUpWindow.h"

#include "common/ui/Messages.h"
#include "store/AppContext.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

constexpr int kClientWidth = 312; // designed outer size 320 x 159
constexpr int kClientHeight = 127;

} // namespace

TopUpWindow* TopUpWindow::open(AppContext& ctx, QWidget* parent, const QString& memberNumber,
                               AccountDirection direction) {
    auto* w = new TopUpWindow(ctx, parent, memberNumber, direction);
    w->show();
    return w;
}

TopUpWindow::TopUpWindow(AppContext& ctx, QWidget* parent, const QString& memberNumber, AccountDirection direction)
    : QWidget(parent, Qt::Dialog), m_ctx(ctx), m_number(memberNumber), m_direction(direction) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("会员充值"));
    setFixedSize(kClientWidth, kClientHeight);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("分组框1"));
    frame->setGeometry(8, 6, 296, 66);

    auto* caption = new QLabel(QStringLiteral("充值金额："), frame);
    caption->setObjectName(QStringLiteral("透明标签13"));
    caption->setAttribute(Qt::WA_TranslucentBackground);
    caption->setGeometry(16, 22, 66, 22);

    m_amount = new QLineEdit(QStringLiteral("0"), frame);
    m_amount->setObjectName(QStringLiteral("编辑框1"));
    m_amount->setGeometry(84, 22, 196, 22);
    m_amount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), m_amount));

    m_book = new QPushButton(QStringLiteral("确定充值"), this);
    m_book->setObjectName(QStringLiteral("充值"));
    m_book->setGeometry(106, 84, 100, 28);

    // The button's caption says which way the money goes.
    const bool topUp = direction == AccountDirection::TopUp;
    const QString action = topUp ? QStringLiteral("会员充值") : QStringLiteral("会员退钱");
    setWindowTitle(action + QStringLiteral("［") + memberNumber + QStringLiteral("］"));
    m_book->setText(action);

    connect(m_book, &QPushButton::clicked, this, &TopUpWindow::book);
}

void TopUpWindow::book() {
    const Outcome<> out = MemberAccounts(m_ctx).book(m_direction, m_number, m_amount->text());
    if (out.notice())
        Messages::show(this, *out.notice());
    // One booking per window, whether it went through or not.
    close();
}

void TopUpWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    emit closed();
}

#include "members/ui/TopUpWindow.h"

#include "common/ui/FormKeys.h"
#include "common/ui/Messages.h"
#include "common/ui/SelectOnFocus.h"
#include "common/ui/Validators.h"
#include "store/AppContext.h"
#include "ui_TopUpWindow.h"

#include <QApplication>
#include <QCloseEvent>

TopUpWindow* TopUpWindow::open(AppContext& ctx, QWidget* parent, const QString& memberNumber,
                               AccountDirection direction) {
    // One booking window per member at a time: a second click (a double-click
    // on 充值, another member window) brings up the one already open instead
    // of a second window that could book the money again.
    for (QWidget* open : QApplication::topLevelWidgets()) {
        auto* booking = qobject_cast<TopUpWindow*>(open);
        if (booking && booking->isVisible() && booking->memberNumber() == memberNumber) {
            booking->raise();
            booking->activateWindow();
            return booking;
        }
    }
    auto* w = new TopUpWindow(ctx, parent, memberNumber, direction);
    w->show();
    return w;
}

TopUpWindow::TopUpWindow(AppContext& ctx, QWidget* parent, const QString& memberNumber, AccountDirection direction)
    : QWidget(parent, Qt::Dialog), m_ctx(ctx), m_number(memberNumber), m_direction(direction),
      m_ui(std::make_unique<Ui::TopUpWindow>()) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    m_ui->透明标签13->setAttribute(Qt::WA_TranslucentBackground);
    m_ui->编辑框1->setValidator(Validators::money(m_ui->编辑框1));

    // The button's caption says which way the money goes.
    const bool topUp = direction == AccountDirection::TopUp;
    const QString action = topUp ? QStringLiteral("会员充值") : QStringLiteral("会员退钱");
    setWindowTitle(action + QStringLiteral("［") + memberNumber + QStringLiteral("］"));
    m_ui->充值->setText(action);

    connect(m_ui->充值, &QPushButton::clicked, this, &TopUpWindow::book);
    FormKeys::enterClicks(m_ui->编辑框1, m_ui->充值);
    FormKeys::closeOnEscape(this);

    // The clerk types the amount straight away, over the 0 that stands there.
    SelectOnFocus::install(m_ui->编辑框1);
    m_ui->编辑框1->setFocus();
    m_ui->编辑框1->selectAll();
}

TopUpWindow::~TopUpWindow() = default;

void TopUpWindow::book() {
    const Outcome<> out = MemberAccounts(m_ctx).book(m_direction, m_number, m_ui->编辑框1->text());
    Messages::report(this, out);
    // One booking per window, whether it went through or not.
    close();
}

void TopUpWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    emit closed();
}

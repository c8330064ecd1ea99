#include "app/ui/LoginWindow.h"

#include "store/AppContext.h"
#include "app/OperatorAccounts.h"
#include "app/ShellMessages.h"
#include "common/ui/Messages.h"
#include "common/ui/Pictures.h"

#include <QGuiApplication>
#include <QScreen>
#include <QBitmap>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

QLabel* transparentLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

LoginWindow::LoginWindow(AppContext& ctx, LoginMode mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ctx(ctx), m_mode(mode) {
    setObjectName(QStringLiteral("登录窗口"));
    setWindowTitle(QStringLiteral("用户登录"));
    setFixedSize(299, 153);
    m_background = Pictures::render(QStringLiteral(":/images/login_bg.svg"), size());
    // The outline: opaque parts of the mask picture.
    const QBitmap outline = Pictures::mask(QStringLiteral(":/images/login_mask.svg"), size());
    if (!outline.isNull())
        setMask(outline);
    build();
    if (m_mode == LoginMode::ChangePassword)
        enterChangeMode();
    m_password->setFocus();
    // While the main window is hidden (first login, back from the tray) the
    // login stands in the middle of the screen rather than over nothing.
    if (!parent || !parent->isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

QString LoginWindow::tagOf(LoginMode mode) {
    switch (mode) {
    case LoginMode::First:
        return {};
    case LoginMode::Relogin:
        return QStringLiteral("重新登录");
    case LoginMode::ShowAgain:
        return QStringLiteral("显示");
    case LoginMode::ChangePassword:
        return QStringLiteral("修改");
    }
    return {};
}

void LoginWindow::build() {
    m_title = transparentLabel(QStringLiteral("透明标签4"), QStringLiteral("用 户 登 录"), this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setGeometry(0, 8, 299, 24);

    transparentLabel(QStringLiteral("透明标签1"), QStringLiteral("用户姓名："), this)->setGeometry(40, 40, 72, 22);
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("组合框1"));
    m_operator->addItems(OperatorAccounts::names());
    m_operator->setCurrentIndex(0);
    m_operator->setGeometry(114, 40, 146, 22);

    m_passwordLabel = transparentLabel(QStringLiteral("透明标签2"), QStringLiteral("用户口令："), this);
    m_passwordLabel->setGeometry(40, 68, 72, 22);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("口令框"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(114, 68, 146, 22);

    m_dateLabel = transparentLabel(QStringLiteral("透明标签3"), QStringLiteral("请先校时："), this);
    m_dateLabel->setGeometry(40, 96, 72, 22);
    m_date = new QDateEdit(m_ctx.clock().today(), this);
    m_date->setObjectName(QStringLiteral("日期框1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setGeometry(114, 96, 96, 22);
    m_adjust = new QPushButton(QStringLiteral("调整"), this);
    m_adjust->setObjectName(QStringLiteral("按钮1"));
    m_adjust->setGeometry(212, 96, 48, 22);
    m_adjust->setFocusPolicy(Qt::NoFocus);

    // Lies over the date box and its button in change mode.
    m_repeat = new QLineEdit(this);
    m_repeat->setObjectName(QStringLiteral("口令框1"));
    m_repeat->setEchoMode(QLineEdit::Password);
    m_repeat->setGeometry(114, 96, 146, 22);
    m_repeat->hide();

    m_login = new QPushButton(QStringLiteral("登 录(&I)"), this);
    m_login->setObjectName(QStringLiteral("登录"));
    m_login->setDefault(true);
    m_login->setGeometry(64, 124, 80, 24);
    m_cancel = new QPushButton(QStringLiteral("取 消(&X)"), this);
    m_cancel->setObjectName(QStringLiteral("退出"));
    m_cancel->setGeometry(156, 124, 80, 24);

    setTabOrder(m_password, m_login);
    setTabOrder(m_login, m_cancel);

    connect(m_login, &QPushButton::clicked, this, &LoginWindow::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &LoginWindow::reject);
    connect(m_adjust, &QPushButton::clicked, this, &LoginWindow::adjustClock);
}

void LoginWindow::enterChangeMode() {
    m_title->setText(QStringLiteral("修 改 密 码"));
    m_repeat->show();
    m_repeat->raise();
    m_date->hide();
    m_adjust->hide();
    m_login->setText(QStringLiteral("修改"));
    m_passwordLabel->setText(QStringLiteral("新 口 令："));
    m_dateLabel->setText(QStringLiteral("验证口令："));
    setTabOrder(m_password, m_repeat);
    setTabOrder(m_repeat, m_login);
    if (!OperatorAccounts::mayChooseOperatorForPasswordChange(m_ctx.operatorName())) {
        m_operator->setCurrentText(OperatorAccounts::employee());
        m_operator->setEnabled(false);
    }
}

void LoginWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_background.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawPixmap(0, 0, m_background);
}

void LoginWindow::confirm() {
    if (m_mode == LoginMode::ChangePassword)
        changePassword();
    else
        logIn();
}

void LoginWindow::logIn() {
    const OperatorAccounts accounts(m_ctx);
    if (!accounts.verify(m_operator->currentIndex() + 1, m_password->text())) {
        Messages::show(this, ShellMessages::wrongPassword());
        m_password->clear();
        m_password->setFocus();
        return;
    }
    const QString name = m_operator->currentText();
    m_ctx.setOperatorName(name);
    accept();
    emit loggedIn(name);
}

void LoginWindow::changePassword() {
    if (m_password->text() != m_repeat->text()) {
        Messages::show(this, ShellMessages::passwordsDiffer());
        m_repeat->clear();
        m_repeat->setFocus();
        return;
    }
    OperatorAccounts accounts(m_ctx);
    const Status s = accounts.changePassword(m_operator->currentText(), m_password->text());
    Messages::show(this, s ? ShellMessages::passwordChanged() : ShellMessages::passwordNotChanged());
    accept();
}

void LoginWindow::reject() {
    // Escape and 取 消 alike.
    QDialog::reject();
    emit cancelled(m_mode);
}

void LoginWindow::adjustClock() {
    const QDate date = m_date->date();
    if (m_ctx.systemClock().setDate(date))
        Messages::show(this, ShellMessages::clockAdjusted(date));
}

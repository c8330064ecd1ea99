#include "app/ui/LoginWindow.h"

#include "app/ShellMessages.h"
#include "common/ui/Messages.h"
#include "common/ui/Pictures.h"
#include "store/AppContext.h"
#include "store/OperatorAccounts.h"

#include "ui_LoginWindow.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QScreen>

LoginWindow::LoginWindow(AppContext& ctx, LoginMode mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ctx(ctx), m_mode(mode),
      m_ui(std::make_unique<Ui::LoginWindow>()) {
    m_ui->setupUi(this);
    // The labels stand on the background picture.
    for (QLabel* label : {m_ui->透明标签1, m_ui->透明标签2, m_ui->透明标签3, m_ui->透明标签4})
        label->setAttribute(Qt::WA_TranslucentBackground);
    // The title grows with the user's font rather than to a fixed size.
    QFont titleFont = m_ui->透明标签4->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    m_ui->透明标签4->setFont(titleFont);
    m_background = Pictures::render(QStringLiteral(":/images/login_bg.svg"), size());
    // The outline: opaque parts of the mask picture.
    const QBitmap outline = Pictures::mask(QStringLiteral(":/images/login_mask.svg"), size());
    if (!outline.isNull())
        setMask(outline);
    m_ui->组合框1->addItems(OperatorAccounts::names());
    m_ui->组合框1->setCurrentIndex(0);
    m_ui->日期框1->setDate(m_ctx.clock().today());
    // Lies over the date box and its button in change mode.
    m_ui->口令框1->hide();
    connectControls();
    if (m_mode == LoginMode::ChangePassword)
        enterChangeMode();
    m_ui->口令框->setFocus();
    // While the main window is hidden (first login, back from the tray) the
    // login stands in the middle of the screen rather than over nothing.
    if (!parent || !parent->isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

LoginWindow::~LoginWindow() = default;

void LoginWindow::connectControls() {
    connect(m_ui->登录, &QPushButton::clicked, this, &LoginWindow::confirm);
    connect(m_ui->退出, &QPushButton::clicked, this, &LoginWindow::reject);
    connect(m_ui->按钮1, &QPushButton::clicked, this, &LoginWindow::adjustClock);
}

void LoginWindow::enterChangeMode() {
    m_ui->透明标签4->setText(QStringLiteral("修 改 密 码"));
    m_ui->口令框1->show();
    m_ui->口令框1->raise();
    m_ui->日期框1->hide();
    m_ui->按钮1->hide();
    m_ui->登录->setText(QStringLiteral("修改"));
    m_ui->透明标签2->setText(QStringLiteral("新 口 令："));
    m_ui->透明标签3->setText(QStringLiteral("验证口令："));
    setTabOrder(m_ui->口令框, m_ui->口令框1);
    setTabOrder(m_ui->口令框1, m_ui->登录);
    limitChoiceToRights();
}

void LoginWindow::limitChoiceToRights() {
    if (!OperatorAccounts::mayChooseOperatorForPasswordChange(m_ctx.operatorName())) {
        m_ui->组合框1->setCurrentText(m_ctx.operatorName());
        m_ui->组合框1->setEnabled(false);
    }
}

void LoginWindow::paintEvent(QPaintEvent*) {
    Pictures::paintBackdrop(this, m_background);
}

void LoginWindow::confirm() {
    if (m_mode == LoginMode::ChangePassword)
        changePassword();
    else
        logIn();
}

void LoginWindow::logIn() {
    const OperatorAccounts accounts(m_ctx);
    if (!accounts.verify(m_ui->组合框1->currentIndex() + 1, m_ui->口令框->text())) {
        Messages::show(this, ShellMessages::wrongPassword());
        m_ui->口令框->clear();
        m_ui->口令框->setFocus();
        return;
    }
    const QString name = m_ui->组合框1->currentText();
    m_ctx.setOperatorName(name);
    accept();
    emit loggedIn(name);
}

void LoginWindow::changePassword() {
    // The operator may have changed since the window was opened (away and back).
    if (!OperatorAccounts::mayChangePasswordOf(m_ctx.operatorName(), m_ui->组合框1->currentText())) {
        Messages::show(this, ShellMessages::noRights());
        limitChoiceToRights();
        return;
    }
    if (m_ui->口令框->text() != m_ui->口令框1->text()) {
        Messages::show(this, ShellMessages::passwordsDiffer());
        m_ui->口令框1->clear();
        m_ui->口令框1->setFocus();
        return;
    }
    OperatorAccounts accounts(m_ctx);
    const Outcome<> s = accounts.changePassword(m_ui->组合框1->currentText(), m_ui->口令框->text());
    Messages::report(this, s ? ShellMessages::passwordChanged() : ShellMessages::passwordNotChanged(), s.diagnostic());
    accept();
}

void LoginWindow::reject() {
    // Escape and 取 消 alike.
    QDialog::reject();
    emit cancelled(m_mode);
}

void LoginWindow::adjustClock() {
    const QDate date = m_ui->日期框1->date();
    if (m_ctx.systemClock().setDate(date))
        Messages::show(this, ShellMessages::clockAdjusted(date));
}

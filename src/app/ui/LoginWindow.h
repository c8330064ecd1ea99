#pragma once

#include <QDialog>
#include <QPixmap>

#include <memory>

class AppContext;

namespace Ui {
class LoginWindow;
}

// What the login window is opened for (its tag).
enum class LoginMode {
    First,          // "" : the first login at start, modal
    Relogin,        // "重新登录": another operator logs in, modal
    ShowAgain,      // "显示": brings the hidden main window back
    ChangePassword, // "修改": changes a password
};

// 登录窗口: login, the password change and the date correction.
class LoginWindow : public QDialog {
    Q_OBJECT
public:
    LoginWindow(AppContext& ctx, LoginMode mode, QWidget* parent = nullptr);
    ~LoginWindow() override;

    LoginMode mode() const { return m_mode; }

signals:
    // The operator logged in; the window has closed and ctx holds the operator.
    void loggedIn(const QString& operatorName);
    // 取 消 was pressed; the window has closed.
    void cancelled(LoginMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    void connectControls();
    void enterChangeMode();
    // The employee changes only the own password: the list is fixed to it.
    void limitChoiceToRights();
    void confirm();
    void logIn();
    void changePassword();
    void adjustClock();

    AppContext& m_ctx;
    LoginMode m_mode;
    QPixmap m_background;
    std::unique_ptr<Ui::LoginWindow> m_ui;
};

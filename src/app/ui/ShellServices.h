#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

// The system-tray icon of the away command. The real one wraps
// QSystemTrayIcon; QuietTray stands in for it in tests and offscreen.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False where the desktop has no system tray.
    virtual bool isAvailable() const = 0;
    virtual void show(const QString& tip) = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    virtual QString tip() const = 0;

signals:
    void clicked();                          // any click but the right one
    void menuRequested(const QPoint& where); // right click, at the mouse
};

// Remembers what it was told and shows nothing. Tests click it through the
// signals.
class QuietTray : public TrayIcon {
    Q_OBJECT
public:
    explicit QuietTray(bool available = true) : m_available(available) {}
    bool isAvailable() const override { return m_available; }
    void show(const QString& tip) override {
        m_shown = m_available;
        m_tip = tip;
    }
    void hide() override { m_shown = false; }
    bool isShown() const override { return m_shown; }
    QString tip() const override { return m_tip; }

private:
    bool m_available;
    bool m_shown = false;
    QString m_tip;
};

// What the shell asks of the machine: sounds, the tray, the help viewer, the
// start-up wait and ending the program. quiet() does none of it.
struct ShellServices {
    // A sound held by the program, for example ":/sounds/login.wav".
    std::function<void(const QString& resource)> playSound;
    // Opens an existing document with its associated viewer (a web page in
    // the desktop's browser); calls failed, now or later, when there is none.
    std::function<void(const QString& path, const std::function<void()>& failed)> openDocument;
    // The user guide installed with the program for every user (the packaged
    // install keeps it outside the program folder); empty when there is none.
    QString sharedGuide;
    // A wait on the GUI thread, in milliseconds.
    std::function<void(int ms)> wait;
    // Ends the program with the exit code; the caller returns at once after it.
    std::function<void(int code)> quit;
    std::shared_ptr<TrayIcon> tray;

    static ShellServices real();
    // The real openDocument: xdg-open (from xdg-utils) found on the PATH. It
    // fails when xdg-open is missing, does not start or says it found no
    // viewer (its exit codes 1 to 4); a viewer it runs in its place may
    // outlive the program.
    static void openWithDesktop(const QString& path, const std::function<void()>& failed);
    static ShellServices quiet();
};

namespace Sounds {
inline const QString Login = QStringLiteral(":/sounds/login.wav");
inline const QString Switch = QStringLiteral(":/sounds/switch.wav");
inline const QString Reminder = QStringLiteral(":/sounds/reminder.wav");
} // namespace Sounds

#include "app/ui/ShellServices.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMediaDevices>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

namespace {

class SystemTray : public TrayIcon {
public:
    SystemTray() : m_icon(QIcon(QStringLiteral(":/icons/tray.svg"))) {
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context)
                emit menuRequested(QCursor::pos());
            else
                emit clicked();
        });
    }
    bool isAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void show(const QString& tip) override {
        m_icon.setToolTip(tip);
        m_icon.show();
    }
    void hide() override { m_icon.hide(); }
    bool isShown() const override { return m_icon.isVisible(); }
    QString tip() const override { return m_icon.toolTip(); }

private:
    QSystemTrayIcon m_icon;
};

// Qt plays through a PulseAudio server (PipeWire offers one too). A machine
// without one (no speakers, no desktop session) gets no sound at all; merely
// asking Qt for the outputs there prints the failed connection, so look for
// the server's socket first.
bool hasAudioOutput() {
    static const bool has = [] {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const bool server = !qEnvironmentVariableIsEmpty("PULSE_SERVER") ||
                            (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native"))) ||
                            QFileInfo::exists(QStringLiteral("/run/pulse/native"));
        return server && !QMediaDevices::audioOutputs().isEmpty();
    }();
    return has;
}

// Keeps one effect per sound alive while it plays.
void playResource(const QString& resource) {
    if (!hasAudioOutput())
        return;
    static QHash<QString, QSoundEffect*> effects;
    QSoundEffect*& effect = effects[resource];
    if (!effect) {
        if (!QFile::exists(resource))
            return;
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl(QStringLiteral("qrc") + resource));
    }
    effect->play();
}

} // namespace

void ShellServices::openWithDesktop(const QString& path, const std::function<void()>& failed) {
    // QDesktopServices starts its launcher detached and cannot tell whether a
    // viewer was found; the clerk would press F1 and see nothing.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        failed();
        return;
    }
    // No parent: the program may end while a viewer still runs under xdg-open,
    // and destroying the process would end the viewer too.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        // xdg-open: 1 bad arguments, 2 no such file, 3 a tool it needs is missing, 4 the opening failed.
        if (status == QProcess::NormalExit && code >= 1 && code <= 4)
            failed();
        process->deleteLater();
    });
    process->start(launcher, {path});
}

ShellServices ShellServices::real() {
    ShellServices s;
    s.playSound = &playResource;
    s.openDocument = &ShellServices::openWithDesktop;
    // Installed as <prefix>/lib/bookshop/bookshop with the guide in <prefix>/share/bookshop/guide.
    const QString guide = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/../../share/bookshop/guide/index.html"));
    if (QFileInfo(guide).isFile())
        s.sharedGuide = guide;
    // The splash keeps painting while the start waits; the operator cannot act meanwhile.
    s.wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    s.quit = [](int code) { QCoreApplication::exit(code); };
    s.tray = std::make_shared<SystemTray>();
    return s;
}

ShellServices ShellServices::quiet() {
    ShellServices s;
    s.playSound = [](const QString&) {};
    s.openDocument = [](const QString&, const std::function<void()>&) {};
    s.wait = [](int) {};
    s.quit = [](int) {};
    s.tray = std::make_shared<QuietTray>();
    return s;
}

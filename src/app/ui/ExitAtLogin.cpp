/*
 * Ends the process right after the window named 登录窗口 is shown, but only when the environment
 * variable equals "1". An application-wide event filter watches every object's Show event; on a
 * match it queues a step that prints the peak resident memory, runs the close callback and exits
 * at once.
 */
#include "app/ui/ExitAtLogin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

class ExitAtLogin : public QObject {
public:
    ExitAtLogin(QObject* parent, std::function<void()> close) : QObject(parent), m_close(std::move(close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("登录窗口"))
            QTimer::singleShot(0, [this] {
                long peak = -1;
                QFile status(QStringLiteral("/proc/self/status"));
                if (status.open(QIODevice::ReadOnly))
                    for (const QByteArray& line : status.readAll().split('\n'))
                        if (line.startsWith("VmHWM:"))
                            peak = line.mid(6).trimmed().split(' ').first().toLong();
                std::printf("peak-kib %ld\n", peak);
                // _exit does not flush stdio, so the line is pushed out before it.
                std::fflush(stdout);
                if (m_close)
                    m_close();
                ::_exit(0);
            });
        // False, so every event still reaches its object.
        return false;
    }

private:
    std::function<void()> m_close;
};

} // namespace

void exitAtLoginWhenAsked(QCoreApplication& app, std::function<void()> close) {
    if (qEnvironmentVariable("BOOKSHOP_EXIT_AT_LOGIN") == QLatin1String("1"))
        app.installEventFilter(new ExitAtLogin(&app, std::move(close)));
}

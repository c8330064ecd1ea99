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
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("登录窗口"))
            QTimer::singleShot(0, [] {
                long peak = -1;
                QFile status(QStringLiteral("/proc/self/status"));
                if (status.open(QIODevice::ReadOnly))
                    for (const QByteArray& line : status.readAll().split('\n'))
                        if (line.startsWith("VmHWM:"))
                            peak = line.mid(6).trimmed().split(' ').first().toLong();
                std::printf("peak-kib %ld\n", peak);
                std::fflush(stdout);
                ::_exit(0);
            });
        return false;
    }
};

} // namespace

void exitAtLoginWhenAsked(QCoreApplication& app) {
    if (qEnvironmentVariable("BOOKSHOP_EXIT_AT_LOGIN") == QLatin1String("1"))
        app.installEventFilter(new ExitAtLogin(&app));
}

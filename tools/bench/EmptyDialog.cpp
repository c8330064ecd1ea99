// The yardstick for the program's start: a Qt Widgets program showing one
// dialog. With BOOKSHOP_EXIT_AT_LOGIN=1 it ends as soon as the dialog is shown,
// printing its peak memory, as the program does at its login window.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

long peakKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("登录"), &dialog));
    if (qEnvironmentVariable("BOOKSHOP_EXIT_AT_LOGIN") == QLatin1String("1")) {
        QTimer::singleShot(0, &dialog, [] {
            std::printf("peak-kib %ld\n", peakKib());
            std::fflush(stdout);
            ::_exit(0);
        });
    }
    return dialog.exec();
}

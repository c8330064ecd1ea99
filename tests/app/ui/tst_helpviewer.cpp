// The real way F1 opens a document: xdg-open found on the PATH. Stand-ins for
// xdg-open in a folder of their own take the place of the desktop's, so no
// browser is started: a missing launcher and one that finds no viewer are
// told to the caller, one that opens the file is not.
#include "app/ui/ShellServices.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class HelpViewerTest : public QObject {
    Q_OBJECT

private slots:
    void launcher_data();
    void launcher();
};

void HelpViewerTest::launcher_data() {
    QTest::addColumn<QString>("script"); // the stand-in xdg-open; empty: none on the PATH
    QTest::addColumn<bool>("fails");
    QTest::newRow("no xdg-open") << QString() << true;
    QTest::newRow("no viewer for the file (exit 3)") << "exit 3" << true;
    QTest::newRow("the viewer failed (exit 4)") << "exit 4" << true;
    QTest::newRow("opened") << "exit 0" << false;
}

void HelpViewerTest::launcher() {
    QFETCH(QString, script);
    QFETCH(bool, fails);
    QTemporaryDir bin;
    const QString marker = bin.filePath(QStringLiteral("asked"));
    if (!script.isEmpty()) {
        QFile launcher(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        // Says what it was asked to open, then answers as the row says.
        launcher.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && /bin/mv '%1.part' '%1'\n%2\n")
                           .arg(marker, script)
                           .toUtf8());
        launcher.close();
        QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(bin.path()));

    const QString document = bin.filePath(QStringLiteral("帮助 文件.chm"));
    int failures = 0;
    ShellServices::openWithDesktop(document, [&failures] { ++failures; });
    if (fails) {
        QTRY_COMPARE(failures, 1);
    } else {
        QTRY_VERIFY(QFile::exists(marker));
        QCOMPARE(failures, 0);
    }
    if (!script.isEmpty()) {
        QTRY_VERIFY(QFile::exists(marker));
        QFile asked(marker);
        QVERIFY(asked.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(asked.readAll()), document);
    }
}

QTEST_MAIN(HelpViewerTest)
#include "tst_helpviewer.moc"

// The counter's writes, the settings, a list export, backup and restore when
// the program folder cannot be written or the disk is full. The tests run as
// root, whom no file mode stops, so each operation runs in a child process that
// first becomes the unprivileged user "nobody" (a read-only folder) or lowers
// its file-size limit to nothing (a full disk). Each must fail with its message and leave
// every file of the folder as it was, byte for byte.
#include "CrashDay.h"

#include "TestShop.h"
#include "rental/RentalDesk.h"
#include "rental/RentalNotices.h"
#include "settings/SettingsNotices.h"
#include "store/BackupArchive.h"

#include <QDirIterator>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

enum class Condition {
    ReadOnlyFolder, // nothing can be created or renamed in the folder; its files can be written
    ReadOnlyFiles,  // neither the folder nor its files can be written
    FullDisk        // no byte can be added to any file
};

struct Nobody {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

Nobody nobody() {
    Nobody n;
    if (const passwd* pw = getpwnam("nobody")) {
        n.uid = pw->pw_uid;
        n.gid = pw->pw_gid;
    }
    return n;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry under the folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), it.fileInfo().isFile() ? bytesOf(path) : QByteArray("<dir>"));
    }
    return out;
}

bool setOwner(const QString& path, const Nobody& who) {
    return ::chown(QFile::encodeName(path).constData(), who.uid, who.gid) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Condition)

class ReadOnlyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failsWithItsMessageAndWritesNothing_data();
    void failsWithItsMessageAndWritesNothing();
    void writableFolderLetsEachOperationThrough_data();
    void writableFolderLetsEachOperationThrough();

private:
    // A shop with a rental out, settings and an older backup, made by root.
    void prepare(TestShop& shop);
    // Runs the operation in a child under the condition; its output.
    QStringList runChild(const QString& folder, const QString& operation, std::optional<Condition> condition);
    int m_faults = 0;
};

void ReadOnlyTest::initTestCase() {
    if (geteuid() != 0)
        QSKIP("needs root, to become nobody in the child");
}

void ReadOnlyTest::prepare(TestShop& shop) {
    QVERIFY(CrashDay::generateShop(shop.ctx(), 6, 2));
    RentalDesk desk(shop.ctx());
    const Outcome<CounterBook> book = desk.loadBook(QStringLiteral("B000-1"), MemberTypes::Junior);
    QVERIFY(book);
    QVERIFY(desk.rent({QStringLiteral("M000"), QStringLiteral("B000-1"), book->stocked, QStringLiteral("0.5"),
                       QStringLiteral("10")}));
    QVERIFY(shop.ctx().config().write(QStringLiteral("系统"), QStringLiteral("提醒天数"), QStringLiteral("15")));
    shop.ctx().closeDatabase();
    QVERIFY(QDir(shop.folder()).mkdir(QStringLiteral("备份")));
    QVERIFY(BackupArchive::pack(shop.path(QStringLiteral("kbt.db")), shop.path(QStringLiteral("备份/旧备份.bf"))));
    // The child, as nobody, may pass through and read the folder.
    QVERIFY(QFile::setPermissions(shop.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                     QFileDevice::ExeGroup));
    for (const QString& name : snapshot(shop.folder()).keys())
        QFile::setPermissions(shop.path(name), QFile::permissions(shop.path(name)) | QFileDevice::ReadOther);
}

QStringList ReadOnlyTest::runChild(const QString& folder, const QString& operation,
                                   std::optional<Condition> condition) {
    const Nobody who = nobody();
    QProcess child;
    child.setChildProcessModifier([condition, who] {
        if (!condition)
            return;
        if (condition == Condition::FullDisk) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit none{0, 0};
            setrlimit(RLIMIT_FSIZE, &none);
        } else {
            // Groups first: setuid gives up the right to change them.
            if (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)
                _exit(9);
        }
    });
    child.start(QStringLiteral(FAULT_OP), {folder, operation});
    if (!child.waitForFinished(60000))
        return {QStringLiteral("no end")};
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {QStringLiteral("exit %1").arg(child.exitCode()), out,
                QString::fromLocal8Bit(child.readAllStandardError())};
    return out.split(QLatin1Char('\n'));
}

void ReadOnlyTest::failsWithItsMessageAndWritesNothing_data() {
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("messages"); // title and text of the notice; empty: any reason given
    const Notice dbFailed = RentalNotices::databaseFailed();
    const Notice lendFailed = RentalNotices::lendMarkFailed();
    const Notice notSaved = SettingsNotices::notSaved();
    const QStringList counter = {dbFailed.title + QLatin1Char('\n') + dbFailed.text,
                                 lendFailed.title + QLatin1Char('\n') + lendFailed.text};
    const QStringList settings = {notSaved.title + QLatin1Char('\n') + notSaved.text};
    const std::pair<const char*, Condition> conditions[] = {{"read-only folder", Condition::ReadOnlyFolder},
                                                            {"read-only files", Condition::ReadOnlyFiles},
                                                            {"full disk", Condition::FullDisk}};
    for (const auto& [name, condition] : conditions) {
        auto row = [&](const char* operation, const QStringList& messages) {
            QTest::addRow("%s: %s", name, operation) << condition << QString::fromLatin1(operation) << messages;
        };
        row("rent", counter);
        row("settle-cash", counter);
        row("settle-account", counter);
        row("settle-credit", counter);
        row("settings", settings);
        row("export", {});
        row("backup", {});
        row("restore", {});
    }
}

void ReadOnlyTest::failsWithItsMessageAndWritesNothing() {
    QFETCH(Condition, condition);
    QFETCH(QString, operation);
    QFETCH(QStringList, messages);
    TestShop shop;
    prepare(shop);
    if (QTest::currentTestFailed())
        return;
    if (condition == Condition::ReadOnlyFolder) {
        // The files are the user's; the folders are not.
        for (const char* name : {"kbt.db", "配置.ini", "备份/旧备份.bf"})
            QVERIFY(setOwner(shop.path(QString::fromUtf8(name)), nobody()));
    }
    const QMap<QString, QByteArray> before = snapshot(shop.folder());

    const QStringList out = runChild(shop.folder(), operation, condition);
    QVERIFY2(out.value(0) == QLatin1String("failed"), qPrintable(out.join(QLatin1Char('\n'))));
    const QString message = out.mid(1).join(QLatin1Char('\n')).trimmed();
    if (messages.isEmpty())
        QVERIFY2(!message.isEmpty(), "no reason given");
    else
        QVERIFY2(messages.contains(message), qPrintable(message));

    // Nothing written, nothing left behind: every file byte for byte as it was.
    const QMap<QString, QByteArray> after = snapshot(shop.folder());
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    // And the shop, opened again by root, is whole.
    QVERIFY(shop.ctx().openDatabase());
    QCOMPARE(CrashDay::violations(shop.db()), QStringList());
    ++m_faults;
    if (QTest::currentDataTag() == QByteArrayLiteral("full disk: restore"))
        qInfo("%d read-only and full-disk faults injected, each refused with a message, nothing written", m_faults);
}

// The same children without a condition do their work: the failures above
// are the condition's, not the child's.
void ReadOnlyTest::writableFolderLetsEachOperationThrough_data() {
    QTest::addColumn<QString>("operation");
    for (const char* operation : {"rent", "settle-cash", "settle-account", "settle-credit", "settings", "export",
                                  "backup", "restore"})
        QTest::newRow(operation) << QString::fromLatin1(operation);
}

void ReadOnlyTest::writableFolderLetsEachOperationThrough() {
    QFETCH(QString, operation);
    TestShop shop;
    prepare(shop);
    const QStringList out = runChild(shop.folder(), operation, std::nullopt);
    QVERIFY2(out.value(0) == QLatin1String("done"), qPrintable(out.join(QLatin1Char('\n'))));
    QVERIFY(shop.ctx().openDatabase());
    QCOMPARE(CrashDay::violations(shop.db()), QStringList());
}

QTEST_GUILESS_MAIN(ReadOnlyTest)
#include "tst_readonly.moc"

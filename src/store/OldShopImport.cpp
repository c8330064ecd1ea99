/*
 * Converts the old program's Access database, or a .bf zip backup holding one, into a new shop
 * file and puts it in place of kbt.db. convert unpacks when needed, creates and migrates the new
 * database, loads the old rows into it and, with checkNewFile, checks the file and compares
 * countWritten's figures with those found in the old one, removing the new file on any failure.
 * install then sets the current kbt.db aside (renamed when it is Access, packed into a .bf
 * otherwise), writes the problem report and renames the new file in, undoing its own steps when
 * that rename fails. discard removes a converted file that is not installed.
 */
#include "store/OldShopImport.h"

#include "common/Pinyin.h"
#include "common/PrivateFiles.h"
#include "store/AccessFile.h"
#include "store/BackupArchive.h"
#include "store/Database.h"
#include "store/OldShopLoad.h"
#include "store/PasswordHash.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace OldShopImport {

namespace {

Figures countWritten(Database& db) {
    Figures f;
    // A count that gives no row reads as -1.
    auto integer = [&db](const QString& sql) {
        Statement st = db.prepare(sql);
        return st.next() ? st.integer(0) : qint64(-1);
    };
    // Sums are taken in SQL as whole ten-thousandths and read back as Money; no row gives an empty
    // Money.
    auto exact = [&db](const QString& sql) {
        Statement st = db.prepare(sql);
        return st.next() ? Money::fromTenThousandths(st.integer(0)) : Money();
    };
    f.books = integer(QStringLiteral("SELECT count(*) FROM tsk"));
    f.members = integer(QStringLiteral("SELECT count(*) FROM hyk"));
    f.rentals = integer(QStringLiteral("SELECT count(*) FROM zjk"));
    f.types = integer(QStringLiteral("SELECT count(*) FROM tslx"));
    f.operators = integer(QStringLiteral("SELECT count(*) FROM yfk"));
    f.earnings = integer(QStringLiteral("SELECT count(*) FROM kbt"));
    f.layouts = integer(QStringLiteral("SELECT count(*) FROM \"窗口设置\""));
    f.balances = exact(QStringLiteral("SELECT %1 FROM hyk").arg(Money::exactSumSql(QStringLiteral("zfje"))));
    f.deposits = exact(QStringLiteral("SELECT %1 FROM zjk").arg(Money::exactSumSql(QStringLiteral("bsyj"))));
    // These follow the status figures: books out are rentals with hf 未还, credit sums hjzj of
    // rentals with hf 已还 and qf 未清.
    f.booksOut = integer(QStringLiteral("SELECT count(*) FROM zjk WHERE hf = '未还'"));
    f.credit = exact(QStringLiteral("SELECT %1 FROM zjk WHERE hf = '已还' AND qf = '未清'")
                         .arg(Money::exactSumSql(QStringLiteral("hjzj"))));
    // The earlier income is the ye of kbt's row with id 1 only.
    f.income = exact(QStringLiteral("SELECT %1 FROM kbt WHERE id = 1").arg(Money::exactSumSql(QStringLiteral("ye"))));
    return f;
}

// Unpacks the old program's .bf (a zip holding kbt.db) as a restore does:
// only that entry, its size checked against the free space first.
Outcome<> unpackOld(const QString& archive, const QString& target) {
    BackupArchive::UnpackOptions options;
    // The unpacked kbt.db is refused unless it looks like an Access file.
    options.checkFile = [](const QString& file, const QString&, BackupArchive::CheckDepth) {
        return AccessFile::looksLikeAccess(file)
                   ? Outcome<>::success()
                   : Outcome<>::failure(QStringLiteral("备份中的 kbt.db 不是旧版的数据库文件"));
    };
    return BackupArchive::unpack(archive, target, QString(), options);
}

bool isZip(const QString& path) {
    QFile f(path);
    // The first four bytes of a zip are the local-file-header signature PK\3\4; a shorter or
    // unreadable file is not taken as a zip.
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("PK\x03\x04", 4);
}

} // namespace

bool isAccessFile(const QString& path) {
    return AccessFile::looksLikeAccess(path);
}

Outcome<> convert(const QString& oldFile, const QString& newFile, const QString& key, Result* result,
                  const Options& options) {
    *result = Result();
    // An existing target is refused rather than overwritten.
    if (QFileInfo::exists(newFile))
        return Outcome<>::failure(QStringLiteral("%1 已经存在。").arg(newFile));
    QString source = oldFile;
    const QString unpacked = newFile + QStringLiteral(".old");
    // The guard removes the unpacked copy on every return, the early ones included.
    struct Cleanup {
        QString path;
        ~Cleanup() { QFile::remove(path); }
    } unpackedGuard{unpacked};
    if (isZip(oldFile)) {
        // A leftover .old from an earlier run is removed before unpacking.
        QFile::remove(unpacked);
        if (Outcome<> s = unpackOld(oldFile, unpacked); !s)
            return Outcome<>::failure(QStringLiteral("备份文件打不开：%1").arg(s.diagnostic()));
        source = unpacked;
    }
    if (!AccessFile::looksLikeAccess(source))
        return Outcome<>::failure(QStringLiteral("这个文件不是旧版程序的数据库（Access 格式），也不是装着它的备份。"));
    AccessFile file;
    if (Outcome<> s = file.open(source); !s)
        return Outcome<>::failure(QStringLiteral("旧数据库打不开（libmdb：%1）。").arg(s.diagnostic()));
    result->jet3 = file.isJet3();

    Outcome<> outcome = Outcome<>::success();
    {
        Database db;
        if (Outcome<> s = db.create(newFile, key); !s)
            return Outcome<>::failure(QStringLiteral("新数据库建不起来：%1").arg(s.diagnostic()));
        PrivateFiles::restrictFile(newFile);
        outcome = Schema::migrate(db);
        if (outcome)
            outcome = OldShopLoad::load(file, db, result, options);
        if (outcome && options.checkNewFile)
            result->written = countWritten(db);
        db.close();
    }
    if (outcome && options.checkNewFile) {
        // The thorough file check runs first; then the figures written must equal those found in
        // the old file.
        if (Outcome<> s = BackupArchive::checkShopFile(newFile, key, BackupArchive::CheckDepth::Thorough); !s)
            outcome = Outcome<>::failure(QStringLiteral("新数据库检查没有通过：%1").arg(s.diagnostic()));
        else if (!(result->written == result->found))
            outcome = Outcome<>::failure(QStringLiteral("新数据库的行数或金额与旧数据库不符，没有导入。"));
    }
    if (!outcome) {
        QFile::remove(newFile);
        // The journal is removed with the file so nothing of the failed conversion remains.
        QFile::remove(newFile + QStringLiteral("-journal"));
        result->newFile.clear();
        return outcome;
    }
    result->newFile = newFile;
    return Outcome<>::success();
}

// Counts the same figures as convert's check, from an existing shop file.
Outcome<> countShopFile(const QString& file, const QString& key, Figures* figures) {
    Database db;
    if (Outcome<> s = db.open(file, key); !s)
        return s;
    *figures = countWritten(db);
    db.close();
    return Outcome<>::success();
}

Outcome<> install(const QString& folder, const Result& result, const QDateTime& now, Installed* installed) {
    *installed = Installed();
    const QDir dir(folder);
    const QString current = dir.filePath(QStringLiteral("kbt.db"));
    const QString backups = dir.filePath(QStringLiteral("备份"));
    // One stamp names the report and the safety copy, so both from one install share it.
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Without a converted file nothing is touched.
    if (result.newFile.isEmpty() || !QFileInfo(result.newFile).isFile())
        return Outcome<>::failure(QStringLiteral("没有转换好的数据库。"));
    if (!QDir().mkpath(backups))
        return Outcome<>::failure(QStringLiteral("备份文件夹建不起来。"));
    PrivateFiles::restrictFolder(backups);

    QString report;
    if (!result.problems.isEmpty()) {
        report = QDir(backups).filePath(QStringLiteral("导入报告-%1.csv").arg(stamp));
        QSaveFile out(report);
        // QSaveFile writes aside and only commit() puts the report in place, so a failed write
        // leaves no partial report.
        if (!out.open(QIODevice::WriteOnly) || out.write(reportCsv(result.problems)) < 0 || !out.commit())
            return Outcome<>::failure(QStringLiteral("导入报告写不进备份文件夹。"));
        PrivateFiles::restrictFile(report);
    }
    // Each later failure removes the report so a failed install leaves no trace of it.
    auto undoReport = [&report] {
        if (!report.isEmpty())
            QFile::remove(report);
    };

    QString safety;
    bool moved = false;
    if (QFileInfo::exists(current)) {
        if (AccessFile::looksLikeAccess(current)) {
            // The old file itself goes aside untouched: a rename, not a copy.
            safety = QDir(backups).filePath(QStringLiteral("旧数据-%1.mdb").arg(stamp));
            // An existing file of that name is refused rather than overwritten, and the old file
            // is moved by rename, not copied.
            if (QFileInfo::exists(safety) ||
                std::rename(QFile::encodeName(current).constData(), QFile::encodeName(safety).constData()) != 0) {
                undoReport();
                return Outcome<>::failure(QStringLiteral("旧的 kbt.db 移不进备份文件夹。"));
            }
            moved = true;
        } else {
            safety = QDir(backups).filePath(QStringLiteral("导入前-%1.bf").arg(stamp));
            if (Outcome<> s = BackupArchive::pack(current, safety); !s) {
                undoReport();
                return Outcome<>::failure(QStringLiteral("安全备份没有做成：%1").arg(s.diagnostic()));
            }
            PrivateFiles::restrictFile(safety);
        }
    }
    // If the new file cannot be renamed in, the old one is renamed back, or the .bf copy is
    // removed, before failing.
    if (std::rename(QFile::encodeName(result.newFile).constData(), QFile::encodeName(current).constData()) != 0) {
        if (moved)
            std::rename(QFile::encodeName(safety).constData(), QFile::encodeName(current).constData());
        else if (!safety.isEmpty())
            QFile::remove(safety);
        undoReport();
        return Outcome<>::failure(QStringLiteral("新数据库放不到 kbt.db 的位置。"));
    }
    installed->safetyCopy = safety;
    installed->report = report;
    return Outcome<>::success();
}

// Removes a converted file and its journal that will not be installed; an empty path does nothing.
void discard(const Result& result) {
    if (!result.newFile.isEmpty()) {
        QFile::remove(result.newFile);
        QFile::remove(result.newFile + QStringLiteral("-journal"));
    }
}

QByteArray reportCsv(const QList<Problem>& problems) {
    // A cell holding a comma, quote or line break is quoted with inner quotes doubled: a,"b"
    // becomes "a,""b""".
    auto cell = [](const QString& text) {
        QString t = text;
        if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) ||
            t.contains(QLatin1Char('\r')))
            t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return t;
    };
    QString text = QStringLiteral("表,编号,列,原值,问题,处理\r\n");
    for (const Problem& p : problems)
        text += QStringList{cell(p.table), cell(p.id), cell(p.column), cell(p.value), cell(p.what), cell(p.done)}.join(
                    QLatin1Char(',')) +
                QStringLiteral("\r\n");
    // The UTF-8 byte order mark lets readers that look for one read the Chinese text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Reports the figures found in the old file, sums in two decimals, and how many problems the
// report lists.
QString summary(const Result& r) {
    const Figures& f = r.found;
    QString text =
        QStringLiteral("图书 %1 册，会员 %2 位，租借记录 %3 条，图书类型 %4 种，操作员 %5 位，列表设置 %6 行。\n")
            .arg(f.books)
            .arg(f.members)
            .arg(f.rentals)
            .arg(f.types)
            .arg(f.operators)
            .arg(f.layouts);
    text += QStringLiteral("会员帐户余额合计 %1 元，押金合计 %2 元，未还图书 %3 册，赊帐租金 %4 元，以前收入 %5 元。\n")
                .arg(f.balances.twoDecimals(), f.deposits.twoDecimals())
                .arg(f.booksOut)
                .arg(f.credit.twoDecimals(), f.income.twoDecimals());
    if (r.problems.isEmpty())
        text += QStringLiteral("没有发现问题。");
    else
        text += QStringLiteral("发现 %1 处需要留意的地方，详见导入报告。").arg(r.problems.size());
    return text;
}

} // namespace OldShopImport

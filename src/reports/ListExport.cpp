/*
 * Writes a main list, or rows already at hand, to a CSV file through QSaveFile, so the target
 * changes only when the write is committed. Both writeCsv overloads open the file, write the
 * byte-order mark and the caption line, then write one csvLine per row cut to the captions' count.
 * They then hand the file to finish, which flushes, commits, restricts the file and reports the
 * row count. The streaming overload reads rows through MainListSource::forEachRow and may call a
 * progress callback; a false return from it cancels the write, so no file is left behind.
 */
#include "reports/ListExport.h"

#include "common/Notice.h"
#include "common/PrivateFiles.h"
#include "reports/MainLists.h"

#include <QSaveFile>

namespace {

// Quotes a field only when it holds a comma, a quote, CR or LF. For example, say "hi" becomes "say
// ""hi""", while plain text comes back unchanged.
QString quoted(const QString& field) {
    static const QString special = QStringLiteral(",\"\r\n");
    bool needs = false;
    for (const QChar c : field)
        needs = needs || special.contains(c);
    if (!needs)
        return field;
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

Notice writeFailed() {
    return error(QStringLiteral("出错信息"), QStringLiteral("导出失败，文件无法写入！"));
}

Notice written(qint64 rows) {
    return info(QStringLiteral("提示信息"), QStringLiteral("共导出 %1 条记录。").arg(rows));
}

// The last rows are still in the file's buffer: a failed flush (a full disk)
// is not seen by commit(), which would keep an empty or short file.
Outcome<qint64> finish(QSaveFile& file, qint64 rows) {
    if (!file.flush() || !file.commit())
        return Outcome<qint64>::failure(writeFailed(), file.errorString());
    // Members' names and phones: for the owner's eyes only.
    PrivateFiles::restrictFile(file.fileName());
    return Outcome<qint64>::success(rows, written(rows));
}

// The byte-order mark, then the captions.
void writeHeader(QSaveFile& file, const QStringList& captions) {
    file.write("\xEF\xBB\xBF");
    file.write(ListExport::csvLine(captions) + "\r\n");
}

} // namespace

QByteArray ListExport::csvLine(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out.append(quoted(f));
    return out.join(QLatin1Char(',')).toUtf8();
}

Outcome<qint64> ListExport::writeCsv(const QString& path, const QStringList& captions, MainListSource& source,
                                     const Progress& progress) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome<qint64>::failure(writeFailed(), file.errorString());
    qint64 total = 0;
    // The total only feeds the progress callback, so the count query is skipped when there is
    // none. A failed count leaves the total at 0, and max(total, done) keeps it from falling below
    // the rows already written.
    if (progress) {
        Outcome<qint64> n = source.pagerCount();
        total = n ? *n : 0;
    }
    const int columns = static_cast<int>(captions.size());
    writeHeader(file, captions);
    qint64 done = 0;
    bool stopped = false;
    const Outcome<> s = source.forEachRow([&](const ListRow& row) {
        // Each row is cut to the number of captions; a row with fewer cells writes fewer fields on
        // its line.
        file.write(csvLine(row.cells.mid(0, columns)) + "\r\n");
        ++done;
        // Progress every few hundred rows keeps the callback cheap on long lists.
        if (progress && done % 256 == 0 && !progress(done, std::max(total, done))) {
            stopped = true;
            return false;
        }
        return true;
    });
    // The QSaveFile is never committed on this path, so when it is destroyed the target file is
    // left as it was.
    if (!s)
        return Outcome<qint64>::failure(writeFailed(), s.diagnostic());
    if (stopped) {
        file.cancelWriting();
        // No notice here: a stop the caller asked for is reported only through the diagnostic.
        return Outcome<qint64>::failure(std::nullopt, QStringLiteral("export stopped"));
    }
    // A last call so the progress reaches the end even when the row count is not a multiple of
    // 256; its return value no longer matters.
    if (progress)
        progress(done, std::max(total, done));
    return finish(file, done);
}

Outcome<qint64> ListExport::writeCsv(const QString& path, const QStringList& captions, const QList<QStringList>& rows) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome<qint64>::failure(writeFailed(), file.errorString());
    writeHeader(file, captions);
    for (const QStringList& row : rows)
        file.write(csvLine(row.mid(0, captions.size())) + "\r\n");
    // The count reported is the number of input rows, each written as one line.
    return finish(file, rows.size());
}

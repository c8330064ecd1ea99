#pragma once

#include "common/Outcome.h"

#include <QString>
#include <QStringList>

#include <functional>

class MainListSource;

namespace ListExport {

// Rows written so far and the expected total; returning false stops the export.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// One CSV line (no line end): fields with a comma, quote or line break are
// quoted, quotes doubled.
QByteArray csvLine(const QStringList& fields);

// Writes every row of the list (not only the page shown) to a CSV file:
// UTF-8 with a byte-order mark so that spreadsheet programs read the Chinese
// text, CRLF line ends, the column captions as the header, then as many
// fields of each row as there are captions. The file appears whole or not at
// all. The value is the number of rows written, the notice says how many.
Outcome<qint64> writeCsv(const QString& path, const QStringList& captions, MainListSource& source,
                         const Progress& progress = {});

// The same file from rows already at hand, for short lists such as the
// reminder's.
Outcome<qint64> writeCsv(const QString& path, const QStringList& captions, const QList<QStringList>& rows);

} // namespace ListExport

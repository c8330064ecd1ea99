#pragma once

#include "common/CsvText.h"
#include "common/Outcome.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class AppContext;

// Books or members from a shop's spreadsheet (CSV): its columns matched to
// the fields, every row checked before anything is written, then stored all
// at once (or without the rows that have problems, when the owner says so)
// the way the book and member windows store them: copies numbered, pinyin
// keys made, opening balances in the money log.
class SpreadsheetImport {
public:
    enum class Kind { Books, Members };
    struct Field {
        QString caption;
        bool required = false;
    };
    // For each field, the file's column (-1: none).
    using Mapping = QList<int>;
    struct Problem {
        int line = 0; // the file's line, the header being line 1
        QString field;
        QString value;
        QString what;
    };
    struct Checked {
        int rows = 0;
        QList<Problem> problems;
        QSet<int> badLines;
    };
    struct Stored {
        int rows = 0;    // rows stored
        int skipped = 0; // rows left out for their problems
        int records = 0; // book copies or members written
    };

    SpreadsheetImport(AppContext& ctx, Kind kind) : m_ctx(ctx), m_kind(kind) {}

    static QList<Field> fields(Kind kind);
    QList<Field> fields() const { return fields(m_kind); }
    // The columns chosen the last time for a file with these headers, else
    // the columns whose header names the field.
    Mapping guess(const QStringList& header) const;
    Outcome<> remember(const QStringList& header, const Mapping& mapping);

    Checked check(const CsvText::Table& table, const Mapping& mapping) const;
    // All rows or none; with skipBad the rows with problems are left out.
    // Refused while a row has a problem and skipBad is false.
    Outcome<Stored> store(const CsvText::Table& table, const Mapping& mapping, bool skipBad);

    // The problems as a report: CSV, UTF-8 with a BOM.
    static QByteArray reportCsv(const QList<Problem>& problems);

private:
    QString value(const QStringList& row, const Mapping& mapping, int field) const;

    AppContext& m_ctx;
    Kind m_kind;
};

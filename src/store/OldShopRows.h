#pragma once

#include "common/Outcome.h"
#include "store/AccessFile.h"
#include "store/OldShopImport.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

#include <vector>

// The rows of the old program's seven tables turned into this program's
// values, one rule at a time, and the rules a row may break (used by
// OldShopImport only).
namespace OldShopRows {

enum class Kind {
    Id,       // the row's number, kept
    Text,     // text as it stands
    Money,    // yuan, to the fen (rounded half away from zero, listed)
    Integer,  // a count or code
    Date,     // the date part (a time part is listed)
    YesNo,    // 1 or 0
    Password, // the operator's clear password, stored as a hash
};

struct ColumnShape {
    const char* name;
    Kind kind;
    QString text = {}; // the name as text, made once
};

struct TableShape {
    const char* table;
    std::vector<ColumnShape> columns;
    bool hasId = true;
    QString text = {}; // the table's name as text, made once
};

const TableShape& tableShape(const QString& table);

// For each column of the shape, its position in the old table (-1: missing).
using ColumnMap = QList<int>;
Outcome<> mapColumns(const TableShape& shape, const QList<AccessFile::Column>& old, ColumnMap* map,
                     QList<OldShopImport::Problem>* problems);

// A converted row: per column of the shape a null QVariant (NULL), a QString
// (a password still in the clear), a qint64 (Money: fen) or a QDate.
struct ConvertedRow {
    QVariantList values;
    QString id; // for the report
};

class RowChecks;
Outcome<> convertRow(const TableShape& shape, const ColumnMap& map, const QVariantList& old, ConvertedRow* row,
                     RowChecks* checks);

// The rules a row may break, and the shop's figures as the rows go by.
class RowChecks {
public:
    explicit RowChecks(QList<OldShopImport::Problem>* problems) : m_problems(problems) {}

    void note(const QString& table, const QString& id, const QString& column, const QString& value, const QString& what,
              const QString& done);
    // After the row is written: duplicates, references, flags, the figures.
    void count(const TableShape& shape, const ConvertedRow& row, OldShopImport::Figures* found);
    // Once every table is in: refuses a shop the program cannot open.
    Outcome<> finish() const;
    // The old table's columns, while its rows go by.
    void setColumns(const QList<AccessFile::Column>& columns) { m_columns = columns; }
    AccessFile::ColumnType oldType(int at) const { return m_columns.value(at).type; }

private:
    QList<OldShopImport::Problem>* m_problems;
    QSet<QString> m_books;
    QSet<QString> m_members;
    QSet<qint64> m_operators;
    QList<AccessFile::Column> m_columns;
    bool m_earningsRow = false;
};

} // namespace OldShopRows

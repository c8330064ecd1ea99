#pragma once

#include "common/Outcome.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// An old shop's Access (Jet 3 / Jet 4) file, read through libmdb (mdbtools).
// Only reading: the file is opened read-only and never changed. The database
// password does not stop reading (Jet keeps the data unencrypted).
class AccessFile {
public:
    enum class ColumnType { Bool, Integer, Currency, Number, DateTime, Text, Unsupported };
    struct Column {
        QString name;
        ColumnType type = ColumnType::Unsupported;
    };
    // What a table's rows come as, per column: a null QVariant for NULL, else
    //   Bool -> bool, Integer -> qint64, Currency -> qint64 ten-thousandths of
    //   a yuan, Number -> double, DateTime -> double days since 1899-12-30,
    //   Text (and memo) -> QString.
    using RowFn = std::function<bool(const QVariantList& values)>;

    struct TableInfo {
        QList<Column> columns;
        qint64 declaredRows = 0;   // what the table's definition says it holds
        qint64 nextAutoNumber = 0; // the next id Access would have given
    };

    AccessFile();
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    // Whether the file's first page is an Access database's (Jet or ACE).
    static bool looksLikeAccess(const QString& path);
    // Jet 3 keeps text in the writer's code page, not in Unicode; the old
    // program's shops were written on Chinese Windows (code page 936, GBK),
    // whether or not the file's header says so. libmdb takes the setting from
    // the environment as it opens a file; an explicit one stays. Called at the
    // start of a program, before other threads run (open calls it again).
    static void useShopCodePage();

    Outcome<> open(const QString& path);
    void close();
    bool isJet3() const;
    QStringList tableNames() const;
    bool hasTable(const QString& name) const;
    // The rows a table's definition declares (0 when it is missing).
    qint64 declaredRows(const QString& name);

    // Reads every row of a table in file order; onRow returning false stops.
    // Fails when the table is missing or fewer rows could be read than the
    // table declares (a damaged page).
    Outcome<> readTable(const QString& name, TableInfo* info, const RowFn& onRow);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

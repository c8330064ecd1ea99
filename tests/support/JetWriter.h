#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// Writes small Access files for the tests of moving in from the old program:
// there is no Access on this machine. Only what a reader needs is written
// (the header, the object catalogue, one definition, usage map and data pages
// per table; no indexes, no long-value pages), following the file format
// notes of mdbtools (HACKING.md). Tests and the benchmark only.
namespace JetWriter {

// Jet 4 (Access 2000 and later): 4096-byte pages, text in UCS-2. Jet 3
// (Access 97): 2048-byte pages, text in the code page of the Windows that
// wrote it, here GBK (code page 936) as on the old program's machines.
enum class Version { Jet3, Jet4 };

enum class Type { Bool, Byte, Int, Long, Currency, Single, Double, DateTime, Text, Memo };

struct Column {
    QString name;
    Type type = Type::Text;
    int textLength = 50; // characters, Text only
    bool autoNumber = false;
};

// Values per column: a null QVariant is NULL. Currency and Double take a
// double (Currency also qint64 ten-thousandths via Ten), DateTime a QDate or
// QDateTime, Text and Memo a QString, Bool a bool, the integers an int.
struct Table {
    QString name;
    QList<Column> columns;
    QList<QVariantList> rows;
    qint32 nextAutoNumber = 0; // 0: one past the largest id
    // A large table made row by row as it is written instead of held: after
    // the rows above come madeRows more, row i from makeRow(i).
    qint64 madeRows = 0;
    std::function<QVariantList(qint64 i)> makeRow;
};

// Currency given exactly, in ten-thousandths of a yuan.
struct Ten {
    qint64 value;
};

// Page 0's database password (Jet 4 keeps up to 20 characters, Jet 3 20 bytes).
bool write(const QString& path, const QList<Table>& tables, const QString& password, Version version = Version::Jet4,
           QString* error = nullptr);

// The same file's bytes.
QByteArray build(const QList<Table>& tables, const QString& password, Version version = Version::Jet4);

// A Jet 3 file's header says which code page its text is in; some old files
// name none (0) or another than their text's. Sets it in a built file.
void setCodePage(QByteArray* file, int codePage);

// The page size of the files written: Jet 4's, and either version's.
constexpr int kPageSize = 4096;
constexpr int pageSize(Version version) {
    return version == Version::Jet3 ? 2048 : kPageSize;
}

} // namespace JetWriter

Q_DECLARE_METATYPE(JetWriter::Ten)
Q_DECLARE_METATYPE(JetWriter::Version)

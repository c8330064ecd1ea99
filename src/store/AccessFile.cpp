/*
 * Reads Access (Jet or ACE) database files through libmdb. open checks the file's signature, sets
 * the code page for older files, opens the file and reads its table catalogue, and the Handle it
 * keeps is what every other call works on; with nothing open they give empty results, 0 or a
 * failure. readTable takes the table's next autonumber and its column list, then unpacks each row
 * into QVariants for the caller's callback, stopping when the callback returns false. A table that
 * yields fewer rows than it declares is reported as damaged.
 */
#include "store/AccessFile.h"

#include <QFile>

#include <cstring>

extern "C" {
#include <mdbtools.h>
}

// Owns the libmdb handle: close() resets it, so every path that drops the Handle also closes the
// file.
struct AccessFile::Handle {
    MdbHandle* mdb = nullptr;
    ~Handle() {
        if (mdb)
            mdb_close(mdb);
    }
};

namespace {

// Any column type not listed here is Unsupported, and fieldValue gives a null QVariant for it.
AccessFile::ColumnType typeOf(int mdbType) {
    switch (mdbType) {
    case MDB_BOOL:
        return AccessFile::ColumnType::Bool;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return AccessFile::ColumnType::Integer;
    case MDB_MONEY:
        return AccessFile::ColumnType::Currency;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return AccessFile::ColumnType::Number;
    case MDB_DATETIME:
        return AccessFile::ColumnType::DateTime;
    case MDB_TEXT:
    case MDB_MEMO:
        return AccessFile::ColumnType::Text;
    default:
        return AccessFile::ColumnType::Unsupported;
    }
}

// Bytes are taken from the last one down, so the first byte ends up lowest. For example, with 2
// bytes {0xFE, 0xFF} v is 0xFFFE; bit 15 is set, so the higher bits are filled with ones and the
// result is -2.
qint64 littleEndian(const unsigned char* p, int bytes) {
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    // Sign-extend the narrower integers.
    if (bytes < 8 && (v & (quint64(1) << (bytes * 8 - 1))))
        v |= ~quint64(0) << (bytes * 8);
    return static_cast<qint64>(v);
}

QVariant fieldValue(MdbHandle* mdb, const MdbColumn* col, const MdbField& field) {
    // Field offsets point into the page buffer, so this must run right after mdb_crack_row for the
    // same row, while its page is still loaded.
    const auto* page = static_cast<const unsigned char*>(static_cast<const void*>(mdb->pg_buf));
    if (col->col_type == MDB_BOOL)
        return QVariant(!field.is_null); // a yes/no value lives in the null mask
    if (field.is_null)
        return QVariant();
    const unsigned char* p = page + field.start;
    switch (col->col_type) {
    case MDB_BYTE:
        return QVariant(static_cast<qint64>(p[0]));
    case MDB_INT:
        return QVariant(littleEndian(p, 2));
    case MDB_LONGINT:
        return QVariant(littleEndian(p, 4));
    case MDB_MONEY:
        // The stored 64-bit integer as it is, not scaled; dates below likewise come back as the
        // raw double.
        return QVariant(littleEndian(p, 8));
    case MDB_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        return QVariant(static_cast<double>(f));
    }
    case MDB_DOUBLE:
    case MDB_DATETIME: {
        double d;
        std::memcpy(&d, p, 8);
        return QVariant(d);
    }
    case MDB_TEXT:
    case MDB_MEMO: {
        // Empty text is returned at once; libmdb's string is freed with g_free after being copied
        // into the QString.
        if (field.siz == 0)
            return QVariant(QStringLiteral(""));
        char* text = mdb_col_to_string(mdb, mdb->pg_buf, field.start, col->col_type, field.siz);
        const QString s = text ? QString::fromUtf8(text) : QStringLiteral("");
        g_free(text);
        return QVariant(s);
    }
    default:
        return QVariant();
    }
}

// Matches only table entries and ignores case; gives null when no catalogue was read.
MdbCatalogEntry* findTable(MdbHandle* mdb, const QString& name) {
    if (!mdb->catalog)
        return nullptr;
    for (guint i = 0; i < mdb->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE &&
            QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

// Text as long as a remark may be (UTF-8) fits in what libmdb hands over.
constexpr size_t kBindSize = size_t{4} * 1024 * 1024;

} // namespace

AccessFile::AccessFile() = default;
AccessFile::~AccessFile() = default;

bool AccessFile::looksLikeAccess(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(32);
    // Needs a full 32-byte header with a zero first byte, followed at offset 4 by one of the two
    // 16-byte signatures including their trailing NUL.
    return head.size() == 32 && head.at(0) == 0 &&
           (head.mid(4, 16) == QByteArray("Standard Jet DB\0", 16) ||
            head.mid(4, 16) == QByteArray("Standard ACE DB\0", 16));
}

void AccessFile::useShopCodePage() {
    // Only fills in a missing value, so a code page set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"))
        qputenv("MDB_JET3_CHARSET", "CP936");
}

Outcome<> AccessFile::open(const QString& path) {
    // Any file already open is released first, even when this one then fails to open.
    close();
    if (!looksLikeAccess(path))
        return Outcome<>::failure(QStringLiteral("not an Access database file"));
    useShopCodePage();
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        return Outcome<>::failure(QStringLiteral("libmdb cannot open the file"));
    // The Handle exists before the catalogue read, so the close() on failure also closes the
    // libmdb handle.
    m_handle = std::make_unique<Handle>();
    m_handle->mdb = mdb;
    mdb_set_bind_size(mdb, kBindSize);
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        close();
        return Outcome<>::failure(QStringLiteral("libmdb cannot read the file's catalogue"));
    }
    return Outcome<>::success();
}

void AccessFile::close() {
    m_handle.reset();
}

bool AccessFile::isJet3() const {
    // False when no file is open.
    return m_handle && IS_JET3(m_handle->mdb);
}

QStringList AccessFile::tableNames() const {
    QStringList names;
    if (!m_handle || !m_handle->mdb->catalog)
        return names;
    for (guint i = 0; i < m_handle->mdb->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_handle->mdb->catalog, i));
        // System tables are left out; hasTable and readTable, by contrast, find any table entry.
        if (mdb_is_user_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

bool AccessFile::hasTable(const QString& name) const {
    return m_handle && findTable(m_handle->mdb, name);
}

// The count the table's definition states, not a count of rows; it is 0 alike for an empty table,
// a missing one or an unreadable definition.
qint64 AccessFile::declaredRows(const QString& name) {
    MdbCatalogEntry* entry = m_handle ? findTable(m_handle->mdb, name) : nullptr;
    MdbTableDef* table = entry ? mdb_read_table(entry) : nullptr;
    if (!table)
        return 0;
    const qint64 rows = table->num_rows;
    mdb_free_tabledef(table);
    return rows;
}

Outcome<> AccessFile::readTable(const QString& name, TableInfo* info, const RowFn& onRow) {
    if (!m_handle)
        return Outcome<>::failure(QStringLiteral("no file is open"));
    MdbHandle* mdb = m_handle->mdb;
    MdbCatalogEntry* entry = findTable(mdb, name);
    if (!entry)
        return Outcome<>::failure(QStringLiteral("the file has no table %1").arg(name));
    // The next autonumber sits in the table's definition page, beside the row count.
    if (mdb_read_pg(mdb, entry->table_pg) <= 0 || mdb->pg_buf[0] != 0x02)
        return Outcome<>::failure(QStringLiteral("table %1: its definition page cannot be read").arg(name));
    // Read from the definition page while that page is still in pg_buf; its offset depends on
    // whether the file is Jet3.
    info->nextAutoNumber = mdb_get_int32(mdb->pg_buf, IS_JET3(mdb) ? 16 : 20);
    MdbTableDef* table = mdb_read_table(entry);
    if (!table)
        return Outcome<>::failure(QStringLiteral("table %1: libmdb cannot read its definition").arg(name));
    // Tables with more than 256 columns are refused because fields below holds 256 entries.
    if (!mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > 256) {
        mdb_free_tabledef(table);
        return Outcome<>::failure(QStringLiteral("table %1: libmdb cannot read its columns").arg(name));
    }
    info->columns.clear();
    for (guint i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        info->columns.append({QString::fromUtf8(col->name), typeOf(col->col_type)});
    }
    // Taken before num_rows may be raised, so the final check compares against the file's own
    // count.
    info->declaredRows = table->num_rows;
    // A file closed in a hurry may declare no rows while holding some: look anyway.
    if (table->num_rows == 0)
        table->num_rows = 1;
    mdb_rewind_table(table);
    MdbField fields[256];
    qint64 read = 0;
    Outcome<> result = Outcome<>::success();
    while (mdb_fetch_row(table)) {
        int start = 0;
        size_t length = 0;
        // Each fetched row is found again and unpacked by hand into fields; failing to locate or
        // unpack it ends the read as damage.
        if (mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &length) != 0 ||
            mdb_crack_row(table, start & 0x1fff, length, fields) < 0) {
            result = Outcome<>::failure(QStringLiteral("table %1: a row cannot be read (damaged page)").arg(name));
            break;
        }
        QVariantList values;
        values.reserve(table->num_cols);
        for (guint i = 0; i < table->num_cols; ++i)
            values.append(fieldValue(mdb, static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i)), fields[i]));
        ++read;
        // A callback that returns false ends the read with the failure "stopped".
        if (!onRow(values)) {
            result = Outcome<>::failure(QStringLiteral("stopped"));
            break;
        }
    }
    mdb_free_tabledef(table);
    // Checked only when nothing else failed: a table declaring 120 rows that yields 118 fails with
    // both counts, while more rows than declared pass.
    if (result && read < info->declaredRows)
        result = Outcome<>::failure(QStringLiteral("table %1 declares %2 rows, %3 could be read (damaged page)")
                                        .arg(name)
                                        .arg(info->declaredRows)
                                        .arg(read));
    return result;
}

#include "store/OldShopLoad.h"

#include "store/AccessFile.h"
#include "store/BulkLoad.h"
#include "store/Database.h"
#include "store/OldShopRows.h"
#include "store/PasswordHash.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

using namespace OldShopRows;
using OldShopImport::Options;
using OldShopImport::Result;

namespace OldShopLoad {

namespace {

// The seven tables in the order they are read: rentals last, so their book
// and member numbers can be looked up.
const char* const kOrder[] = {"tslx", "yfk", "kbt", "窗口设置", "tsk", "hyk", "zjk"};

// Rows per batch handed over, and batches read ahead of the writer at most:
// enough to go on reading while the writer hashes the operators' passwords.
constexpr qsizetype kBatchRows = 1024;
constexpr size_t kBatchesAhead = 64;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

QString insertSql(const TableShape& shape) {
    QStringList names;
    QStringList marks;
    for (const ColumnShape& c : shape.columns) {
        names.append(QLatin1Char('[') + c.text + QLatin1Char(']'));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(shape.text, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// Access gives the next autonumber; rental numbers on receipts are never given twice.
Outcome<> setSequence(Database& db, const QString& table, qint64 nextAutoNumber) {
    if (nextAutoNumber <= 1)
        return Outcome<>::success();
    if (Outcome<> s = db.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"),
                              nextAutoNumber - 1, table);
        !s)
        return s;
    if (db.changes() == 0)
        return db.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), table,
                       nextAutoNumber - 1);
    return Outcome<>::success();
}

// Converted rows as the engine takes them, many in one buffer: made where the
// rows are converted, bound where they are written, without a QVariant
// between: money as yuan, a date as ISO text (NULL when invalid), a password
// as its hash, any other value as text.
class BoundRows {
public:
    explicit BoundRows(const TableShape& shape) : m_shape(&shape) {}
    void add(const ConvertedRow& row);
    qsizetype size() const { return m_rows; }
    // Binds row at (from 0) to the insert's positions 1…; false when a
    // password cannot be hashed.
    bool bind(Statement& insert, qsizetype at) const;

private:
    enum class As : quint8 { Null, Integer, Money, Date, Text, Password };
    struct Cell {
        As as;
        qint64 value;   // the integer, the fen, the Julian day or where the text starts
        qsizetype size; // the text's length in bytes
    };
    const TableShape* m_shape;
    std::vector<Cell> m_cells;
    QByteArray m_text; // every text value, UTF-8, one after the other
    qsizetype m_rows = 0;
};

void BoundRows::add(const ConvertedRow& row) {
    ++m_rows;
    for (size_t i = 0; i < m_shape->columns.size(); ++i) {
        const QVariant& v = row.values[int(i)];
        const Kind kind = m_shape->columns[i].kind;
        if (v.isNull() && kind != Kind::Password) {
            m_cells.push_back({As::Null, 0, 0});
            continue;
        }
        As as = As::Text;
        switch (kind) {
        case Kind::Money:
            m_cells.push_back({As::Money, v.toLongLong(), 0});
            continue;
        case Kind::Id:
        case Kind::Integer:
        case Kind::YesNo:
            m_cells.push_back({As::Integer, v.toLongLong(), 0});
            continue;
        case Kind::Password:
            as = As::Password;
            break;
        case Kind::Date:
            if (v.metaType().id() == QMetaType::QDate) {
                const QDate date = v.toDate();
                m_cells.push_back(date.isValid() ? Cell{As::Date, date.toJulianDay(), 0} : Cell{As::Null, 0, 0});
                continue;
            }
            break;
        default:
            break;
        }
        const QByteArray text = v.toString().toUtf8();
        m_cells.push_back({as, m_text.size(), text.size()});
        m_text.append(text);
    }
}

bool BoundRows::bind(Statement& insert, qsizetype at) const {
    const size_t columns = m_shape->columns.size();
    for (size_t i = 0; i < columns; ++i) {
        const Cell& c = m_cells[size_t(at) * columns + i];
        const int pos = int(i) + 1;
        switch (c.as) {
        case As::Null:
            insert.bindNull(pos);
            break;
        case As::Integer:
            insert.bind(pos, c.value);
            break;
        case As::Money:
            insert.bind(pos, Money::fromFen(c.value));
            break;
        case As::Date:
            insert.bind(pos, QDate::fromJulianDay(c.value));
            break;
        case As::Text:
            insert.bindUtf8(pos, QByteArrayView(m_text.constData() + c.value, c.size));
            break;
        case As::Password: {
            const QString hash = PasswordHash::hash(QString::fromUtf8(m_text.constData() + c.value, c.size));
            if (hash.isEmpty())
                return false;
            insert.bind(pos, hash);
            break;
        }
        }
    }
    return true;
}

// What the reading thread hands over, in the order it happens.
struct Handover {
    enum class What {
        TableStart, // a table's rows follow
        Rows,       // converted rows, in file order
        TableEnd,   // the table is read (outcome: the read's)
        Failed,     // a row stopped the import (outcome: why)
        Finished,   // every table is read (outcome: whether the shop can be opened)
    };
    Handover(What what, int table, std::optional<BoundRows> rows = {}, Outcome<> outcome = Outcome<>::success(),
             qint64 nextAutoNumber = 0)
        : what(what), table(table), rows(std::move(rows)), outcome(std::move(outcome)), nextAutoNumber(nextAutoNumber) {
    }
    What what;
    int table; // position in kOrder
    std::optional<BoundRows> rows;
    Outcome<> outcome;
    qint64 nextAutoNumber;
};

// A short queue between the reading and the writing thread: the reader waits
// when it is far enough ahead, the writer when there is nothing to write.
class Queue {
public:
    // False when the writer has stopped: the reader stops too.
    bool push(Handover h) {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_stopped || m_items.size() < kBatchesAhead; });
        if (m_stopped)
            return false;
        m_items.push_back(std::move(h));
        m_ready.notify_one();
        return true;
    }
    Handover pop() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_items.empty(); });
        Handover h = std::move(m_items.front());
        m_items.pop_front();
        m_room.notify_one();
        return h;
    }
    void stop() {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_room.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::condition_variable m_ready;
    std::deque<Handover> m_items;
    bool m_stopped = false;
};

// The reading thread: every table's rows read, converted and checked, the
// figures counted as they go by. Its last word is Failed, a failed TableEnd
// or Finished, unless the writer stopped first.
void readAll(AccessFile& file, Queue& queue, Result* result) {
    RowChecks checks(&result->problems);
    for (int t = 0; t < int(std::size(kOrder)); ++t) {
        if (!queue.push({Handover::What::TableStart, t}))
            return;
        const TableShape& shape = tableShape(q(kOrder[t]));
        AccessFile::TableInfo info;
        ColumnMap map;
        BoundRows batch(shape);
        bool handedOver = true;
        auto handOver = [&] {
            handedOver = queue.push({Handover::What::Rows, t, std::move(batch)});
            batch = BoundRows(shape);
            return handedOver;
        };
        Outcome<> failure = Outcome<>::success();
        const Outcome<> read = file.readTable(q(kOrder[t]), &info, [&](const QVariantList& values) {
            if (map.isEmpty()) {
                if (Outcome<> s = mapColumns(shape, info.columns, &map, &result->problems); !s) {
                    failure = s;
                    return false;
                }
                checks.setColumns(info.columns);
            }
            ConvertedRow row;
            if (Outcome<> s = convertRow(shape, map, values, &row, &checks); !s) {
                failure = s;
                return false;
            }
            // Counted before it is written: a row that cannot be written ends
            // the import, figures and all.
            checks.count(shape, row, &result->found);
            batch.add(row);
            return batch.size() < kBatchRows || handOver();
        });
        if (!handedOver || (batch.size() > 0 && !handOver()))
            return;
        if (!failure) {
            queue.push({Handover::What::Failed, t, {}, failure});
            return;
        }
        if (!queue.push({Handover::What::TableEnd, t, {}, read, info.nextAutoNumber}) || !read)
            return;
    }
    queue.push({Handover::What::Finished, 0, {}, checks.finish()});
}

// The writing thread's part: everything handed over, written in order, up to
// the end or the first failure.
Outcome<> writeAll(Database& db, Queue& queue, IndexesSetAside& aside, qint64 total, const Options& options) {
    Statement insert;
    const TableShape* shape = nullptr;
    qint64 done = 0;
    for (;;) {
        const Handover h = queue.pop();
        const QString name = q(kOrder[h.table]);
        switch (h.what) {
        case Handover::What::TableStart:
            shape = &tableShape(name);
            insert = db.prepare(insertSql(*shape));
            if (!insert.isValid())
                return Outcome<>::failure(QStringLiteral("新数据库写入失败：%1").arg(insert.error()));
            break;
        case Handover::What::Rows:
            for (qsizetype at = 0; at < h.rows->size(); ++at) {
                insert.reset();
                if (!h.rows->bind(insert, at))
                    return Outcome<>::failure(QStringLiteral("操作员密码无法加密保存，没有导入。"));
                if (Outcome<> s = insert.exec(); !s)
                    return Outcome<>::failure(
                        QStringLiteral("表 %1 的一行写不进新数据库：%2").arg(name, s.diagnostic()));
                ++done;
                if (options.progress && done % 2048 == 0 && !options.progress(done, total))
                    return Outcome<>::failure(QStringLiteral("已取消。"));
            }
            break;
        case Handover::What::TableEnd:
            if (!h.outcome)
                return Outcome<>::failure(QStringLiteral("旧数据库读不出来（%1）。").arg(h.outcome.diagnostic()));
            if (shape->hasId)
                if (Outcome<> s = setSequence(db, name, h.nextAutoNumber); !s)
                    return s;
            // A table that is in gets its indexes back while the next one is
            // read; the last one's come back after the check of the whole.
            if (Outcome<> s = h.table + 1 < int(std::size(kOrder)) ? aside.restore(name) : Outcome<>::success(); !s)
                return Outcome<>::failure(QStringLiteral("新数据库写入失败：%1").arg(s.diagnostic()));
            break;
        case Handover::What::Failed:
        case Handover::What::Finished:
            return h.outcome;
        }
    }
}

bool isAscii(const char* text) {
    const QByteArrayView bytes(text);
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

Outcome<> load(AccessFile& file, Database& db, Result* result, const Options& options) {
    qint64 total = 0;
    for (const char* name : kOrder) {
        if (!file.hasTable(q(name))) {
            // An Access 97 file keeps its Chinese names in a code page: read in
            // another one, 窗口设置 is not found although it is there.
            if (file.isJet3() && !isAscii(name))
                return Outcome<>::failure(
                    QStringLiteral(
                        "旧数据库是 Access 97 格式，里面的中文按 %1 读不出来（环境变量 MDB_JET3_CHARSET），没有导入。")
                        .arg(QString::fromLocal8Bit(qgetenv("MDB_JET3_CHARSET"))));
            return Outcome<>::failure(QStringLiteral("旧数据库中没有表 %1，不是本店旧版程序的数据库。").arg(q(name)));
        }
        total += file.declaredRows(q(name));
    }
    // The new file is nobody's yet: it is checked before it is put in place,
    // and a load that fails throws it away. So no journal of the pages it
    // replaces; the commit still puts it on the disk before anyone reads it.
    // PRAGMA takes no parameters; only speed depends on it.
    static_cast<void>(db.execScript(QStringLiteral("PRAGMA main.journal_mode = OFF")));
    BulkWork bulk(db);
    Transaction tx(db);
    Outcome<IndexesSetAside> aside =
        IndexesSetAside::take(db, {QStringLiteral("tsk"), QStringLiteral("hyk"), QStringLiteral("zjk")});
    if (!aside)
        return Outcome<>::failure(QStringLiteral("新数据库写入失败：%1").arg(aside.diagnostic()));
    Outcome<> written = Outcome<>::success();
    {
        Queue queue;
        std::thread reader([&file, &queue, result] { readAll(file, queue, result); });
        written = writeAll(db, queue, *aside, total, options);
        queue.stop();
        reader.join();
    }
    if (!written)
        return written;
    if (Outcome<> s = aside->restore(); !s)
        return Outcome<>::failure(QStringLiteral("新数据库写入失败：%1").arg(s.diagnostic()));
    if (Outcome<> s = tx.commit(); !s)
        return Outcome<>::failure(QStringLiteral("新数据库写入失败：%1").arg(s.diagnostic()));
    if (options.progress)
        options.progress(total, total);
    return Outcome<>::success();
}

} // namespace OldShopLoad

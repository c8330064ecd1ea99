/*
 * Copies a shop table by table from one open database into a fresh target and checks the copy.
 * Each table is read with SELECT * and inserted value by value, and rows are counted for the
 * progress callback. copyAll brackets the copy with the kept-figure steps and sets the server's id
 * counters; compare then reads figuresOf on both sides and fails unless every row count and money
 * sum agrees. toServer and toFile each open the target, hold the source in a Snapshot and the
 * target in one Transaction, migrate the schema, run copyAll and commit only on a matching report.
 * toFile builds its file under a temporary name and renames it last.
 */
#include "store/ShopMove.h"

#include "common/PrivateFiles.h"
#include "store/KeptFigures.h"
#include "store/Schema.h"
#include "store/ServerText.h"
#include "store/ShopMoveNotices.h"
#include "store/SqlDialect.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// Table names are the program's own words, quoted; never a value.
QString quoted(const QString& table) {
    return QLatin1Char('"') + table + QLatin1Char('"');
}

// One value read from the source, bound on the target as what it is.
void carry(Statement& insert, int pos, const Statement& row, int col, bool money) {
    // A NULL stays NULL even in a money column, so a missing amount is never turned into zero.
    if (row.isNull(col)) {
        insert.bindNull(pos);
        return;
    }
    // Money columns are bound through Money, the same reading sumsOf uses, so the comparison sums
    // what was actually bound.
    if (money) {
        insert.bind(pos, row.money(col));
        return;
    }
    // Every other value goes over as the variant the source returned.
    insert.bindVariant(pos, row.value(col));
}

// Returns -1 and fills error when the count cannot be read. Callers test for n < 0, so a table
// that cannot be counted fails the move instead of counting as empty.
qint64 rowsOf(Database& db, const QString& table, QString* error) {
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table)));
    if (!st.next()) {
        *error = st.error();
        return -1;
    }
    return st.integer(0);
}

// Every amount of the table read row by row, each to the fen as the move
// carries it, and added up.
Outcome<QList<Money>> sumsOf(Database& db, const QString& table, const QStringList& columns) {
    // One sum per column, each starting at zero. With no columns the result is an empty list and
    // the table is not read at all.
    QList<Money> sums(columns.size());
    if (columns.isEmpty())
        return Outcome<QList<Money>>::success(sums);
    QStringList quotedColumns;
    for (const QString& c : columns)
        quotedColumns << quoted(c);
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM %2").arg(quotedColumns.join(u','), quoted(table)));
    while (st.next()) {
        for (int i = 0; i < columns.size(); ++i)
            sums[i] += st.money(i);
    }
    // The error is checked only after the loop, because next() returning false ends both a
    // finished read and a failed one.
    if (!st.error().isEmpty())
        return Outcome<QList<Money>>::failure(st.error());
    return Outcome<QList<Money>>::success(sums);
}

// Copies one table row by row, its columns as the source names them.
Outcome<> copyTable(Database& source, Database& target, const QString& table, qint64& done, qint64 total,
                    const ShopMove::Progress& progress) {
    // The insert is prepared from the first row's column names, so the target's column order need
    // not match the source's. An empty table prepares nothing and inserts nothing.
    const QStringList money = ShopMove::moneyColumns(table);
    Statement rows = source.prepare(QStringLiteral("SELECT * FROM %1").arg(quoted(table)));
    Statement insert;
    QList<bool> isMoney;
    while (rows.next()) {
        if (!insert.isValid()) {
            QStringList names;
            QStringList marks;
            for (int col = 0; col < rows.columnCount(); ++col) {
                names << quoted(rows.columnName(col));
                marks << QStringLiteral("?");
                // isMoney is indexed like the columns and is read by carry for every row.
                isMoney << money.contains(rows.columnName(col));
            }
            insert = target.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoted(table), names.join(u','), marks.join(u',')));
            if (!insert.isValid())
                return Outcome<>::failure(QStringLiteral("%1: %2").arg(table, insert.error()));
        }
        // The one prepared insert is reset and rebound for each row.
        insert.reset();
        for (int col = 0; col < rows.columnCount(); ++col)
            carry(insert, col + 1, rows, col, isMoney.at(col));
        if (Outcome<> s = insert.exec(); !s)
            return Outcome<>::failure(QStringLiteral("%1: %2").arg(table, s.diagnostic()));
        ++done;
        // done runs across all tables, so progress comes at 500, 1000 and so on of the whole move.
        // The final call with the full total comes from copyAll.
        if (progress && done % 500 == 0)
            progress(done, total);
    }
    if (!rows.error().isEmpty())
        return Outcome<>::failure(QStringLiteral("%1: %2").arg(table, rows.error()));
    return Outcome<>::success();
}

// The server's id counters past the ids just copied (the file's follow by themselves).
Outcome<> setCountersPastIds(Database& target) {
    // Each of these tables gets its id sequence set to its largest copied id, so the next insert
    // on the server takes max(id)+1 instead of colliding with a copied id.
    static const char* const kCounted[] = {"tslx", "窗口设置", "tsk", "hyk", "zjk", "ledger_clearing", "money_log"};
    for (const char* name : kCounted) {
        const QString table = QString::fromUtf8(name);
        Statement st = target.prepare(
            QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), max(id)) FROM %1").arg(quoted(table)));
        // pg_get_serial_sequence takes the table name as it is written in SQL, hence the quoted
        // form bound as the argument.
        st.bindAll(quoted(table));
        // Only an error fails here; a read that ends without one counts as done.
        if (!st.next() && !st.error().isEmpty())
            return Outcome<>::failure(QStringLiteral("%1: %2").arg(table, st.error()));
    }
    return Outcome<>::success();
}

// Both sides' figures, side by side.
Outcome<ShopMove::Report> compare(Database& source, Database& target) {
    // Both reports are built from tables() in the same order, so index i names the same table on
    // each side.
    const Outcome<ShopMove::Report> before = ShopMove::figuresOf(source);
    if (!before)
        return before;
    const Outcome<ShopMove::Report> after = ShopMove::figuresOf(target);
    if (!after)
        return after;
    ShopMove::Report report = *before;
    for (int i = 0; i < report.tables.size(); ++i) {
        ShopMove::TableFigures& t = report.tables[i];
        const ShopMove::TableFigures& moved = after->tables.at(i);
        // figuresOf puts the target's own counts in its source fields; they are moved into the
        // target fields of the source's report.
        t.targetRows = moved.sourceRows;
        for (int c = 0; c < t.sums.size(); ++c)
            t.sums[c].target = moved.sums.at(c).source;
    }
    return Outcome<ShopMove::Report>::success(report);
}

Outcome<qint64> totalRows(Database& source) {
    qint64 total = 0;
    for (const QString& table : ShopMove::tables()) {
        QString error;
        const qint64 n = rowsOf(source, table, &error);
        if (n < 0)
            return Outcome<qint64>::failure(QStringLiteral("%1: %2").arg(table, error));
        total += n;
    }
    return Outcome<qint64>::success(total);
}

// The copy itself, on a target whose transaction is open and whose schema is made.
Outcome<ShopMove::Report> copyAll(Database& source, Database& target, const ShopMove::Progress& progress) {
    using R = Outcome<ShopMove::Report>;
    // Counted before anything is written, so progress has a fixed total from the start.
    const Outcome<qint64> total = totalRows(source);
    if (!total)
        return R::failedAs(total);
    qint64 done = 0;
    if (progress)
        progress(0, *total);
    // The kept figures are counted afresh below, not row by row as the rows go in.
    if (Outcome<> s = KeptFigures::keepOnServer(target, false); !s)
        return R::failedAs(s);
    for (const QString& table : ShopMove::tables()) {
        if (Outcome<> s = copyTable(source, target, table, done, *total, progress); !s)
            return R::failedAs(s);
    }
    if (Outcome<> s = KeptFigures::keepOnServer(target, true); !s)
        return R::failedAs(s);
    // Only the server has id sequences to set.
    if (target.isServer()) {
        if (Outcome<> s = setCountersPastIds(target); !s)
            return R::failedAs(s);
    }
    if (Outcome<> s = KeptFigures::recount(target); !s)
        return R::failedAs(s);
    if (Outcome<> s = KeptFigures::verify(target); !s)
        return R::failedAs(s);
    // The target is read on the connection whose transaction is still open, so it sees the
    // uncommitted copy.
    R report = compare(source, target);
    if (!report)
        return report;
    // A mismatch fails with its own notice and the report's text as the diagnostic; the callers
    // keep that notice and do not commit.
    if (!report->matches())
        return R::failure(ShopMoveNotices::figuresDiffer(), QStringLiteral("the copy differs:\n") + report->text());
    // The last call reports done equal to total, even when the row count is not a multiple of 500.
    if (progress)
        progress(*total, *total);
    return report;
}

// A server's shop read as one snapshot: a second counter may write meanwhile.
class Snapshot {
public:
    // The session's isolation is raised before the transaction begins, so on a server that
    // transaction reads one consistent snapshot. A file is read as it is.
    explicit Snapshot(Database& db) : m_db(db) {
        if (db.isServer())
            static_cast<void>(db.execScript(
                QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ")));
        m_tx.emplace(db);
    }
    // The transaction ends before the session goes back to read committed, so later transactions
    // on this connection read as usual.
    ~Snapshot() {
        m_tx.reset(); // a read: nothing to keep
        if (m_db.isServer())
            static_cast<void>(m_db.execScript(
                QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED")));
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    Database& m_db;
    std::optional<Transaction> m_tx;
};

} // namespace

// The order is the copy's order, and compare pairs the two reports by index in it.
const QStringList& ShopMove::tables() {
    static const QStringList list = {
        QStringLiteral("tslx"),          QStringLiteral("yfk"),
        QStringLiteral("kbt"),           QStringLiteral("窗口设置"),
        QStringLiteral("tsk"),           QStringLiteral("hyk"),
        QStringLiteral("zjk"),           QStringLiteral("ledger_clearing"),
        QStringLiteral("zjk_archive"),   QStringLiteral("money_log"),
        QStringLiteral("reminder_mark"),
    };
    return list;
}

// A table not named here has no amount columns, so its figures are rows only.
QStringList ShopMove::moneyColumns(const QString& table) {
    if (table == QStringLiteral("tsk"))
        return {QStringLiteral("zj"), QStringLiteral("dj")};
    if (table == QStringLiteral("hyk"))
        return {QStringLiteral("zfje")};
    if (table == QStringLiteral("zjk") || table == QStringLiteral("zjk_archive"))
        return {QStringLiteral("rzj"), QStringLiteral("bsyj"), QStringLiteral("hjzj")};
    if (table == QStringLiteral("kbt"))
        return {QStringLiteral("ye")};
    if (table == QStringLiteral("ledger_clearing"))
        return {QStringLiteral("amount")};
    if (table == QStringLiteral("money_log"))
        return {QStringLiteral("amount"), QStringLiteral("balance")};
    return {};
}

// A table matches when its rows and every sum are equal on both sides. A table without amount
// columns matches on rows alone.
bool ShopMove::TableFigures::matches() const {
    if (sourceRows != targetRows)
        return false;
    for (const ColumnSum& s : sums) {
        if (s.source != s.target)
            return false;
    }
    return true;
}

bool ShopMove::Report::matches() const {
    for (const TableFigures& t : tables) {
        if (!t.matches())
            return false;
    }
    return true;
}

// Counts the source side only: the rows that were read to be moved.
qint64 ShopMove::Report::rows() const {
    qint64 n = 0;
    for (const TableFigures& t : tables)
        n += t.sourceRows;
    return n;
}

// Columns are padded to 18, 14 and 14 characters. A line whose sides differ ends with ≠; for
// example, 120 rows against 119 is marked, and 120 against 120 is not.
QString ShopMove::Report::text() const {
    QString out = QStringLiteral("%1 %2 %3\n")
                      .arg(QStringLiteral("表").leftJustified(18), QStringLiteral("原来").rightJustified(14),
                           QStringLiteral("搬过去").rightJustified(14));
    for (const TableFigures& t : tables) {
        out += QStringLiteral("%1 %2 %3%4\n")
                   .arg(t.table.leftJustified(18), QString::number(t.sourceRows).rightJustified(14),
                        QString::number(t.targetRows).rightJustified(14),
                        t.sourceRows == t.targetRows ? QString() : QStringLiteral("  ≠"));
        for (const ColumnSum& s : t.sums)
            out += QStringLiteral("%1 %2 %3%4\n")
                       .arg((QStringLiteral("  ") + s.column).leftJustified(18),
                            s.source.twoDecimals().rightJustified(14), s.target.twoDecimals().rightJustified(14),
                            s.source == s.target ? QString() : QStringLiteral("  ≠"));
    }
    return out;
}

// Each table's own rows go into sourceRows and each sum into source, with target left at zero;
// compare fills the target side from a second call. The first table that fails stops the read,
// with its name in the diagnostic.
Outcome<ShopMove::Report> ShopMove::figuresOf(Database& db) {
    Report report;
    for (const QString& table : tables()) {
        TableFigures t;
        t.table = table;
        QString error;
        t.sourceRows = rowsOf(db, table, &error);
        if (t.sourceRows < 0)
            return Outcome<Report>::failure(QStringLiteral("%1: %2").arg(table, error));
        const QStringList columns = moneyColumns(table);
        const Outcome<QList<Money>> sums = sumsOf(db, table, columns);
        if (!sums)
            return Outcome<Report>::failure(QStringLiteral("%1: %2").arg(table, sums.diagnostic()));
        for (int i = 0; i < columns.size(); ++i)
            t.sums.append({columns.at(i), sums->at(i), Money()});
        report.tables.append(t);
    }
    return Outcome<Report>::success(report);
}

Outcome<ShopMove::Report> ShopMove::toServer(Database& source, const ServerAddress& address, const Progress& progress) {
    using R = Outcome<Report>;
    Database target;
    if (Outcome<> s = target.openServer(address); !s)
        return R::failure(ShopMoveNotices::serverUnreachable(ServerText::database(address), s.diagnostic()),
                          s.diagnostic());
    // A failed lookup counts as holding tables, so a target that cannot be asked is refused rather
    // than written.
    Statement shop = target.prepare(SqlDialect::tableCount(SqlDialect::Engine::Server));
    shop.bindAll(QStringLiteral("tsk"));
    const bool holdsTables = !shop.next() || shop.integer(0) != 0;
    // The lookup statement is released before the snapshot and transaction open.
    shop = Statement();
    // A schema version other than zero also means a shop was already made there.
    if (target.userVersion() != 0 || holdsTables)
        return R::failure(ShopMoveNotices::serverNotEmpty(ServerText::database(address)),
                          QStringLiteral("the database on the server is not empty"));
    // The snapshot is declared before the transaction, so the target's transaction ends first when
    // both leave scope.
    Snapshot read(source);
    Transaction tx(target);
    if (Outcome<> s = Schema::migrate(target); !s)
        return R::failure(ShopMoveNotices::failed(), s.diagnostic());
    R report = copyAll(source, target, progress);
    // A failure that already carries a notice, such as the figures differing, keeps it; anything
    // else gets the general failure notice.
    if (!report)
        return report.notice() ? report : R::failure(ShopMoveNotices::failed(), report.diagnostic());
    if (Outcome<> s = tx.commit(); !s)
        return R::failure(ShopMoveNotices::failed(), s.diagnostic());
    return report;
}

Outcome<ShopMove::Report> ShopMove::toFile(Database& source, const QString& path, const QString& key,
                                           const Progress& progress) {
    using R = Outcome<Report>;
    // An existing file is refused before anything is written.
    if (QFileInfo::exists(path))
        return R::failure(ShopMoveNotices::fileExists(path), QStringLiteral("file exists: %1").arg(path));
    const QString temp = path + QStringLiteral(".moving");
    QFile::remove(temp); // what an interrupted move left
    // Holds the result past the inner block, whose end closes the target before the rename.
    R report = R::failure(QStringLiteral("not run"));
    {
        Database target;
        if (Outcome<> s = target.create(temp, key); !s)
            return R::failure(ShopMoveNotices::failed(), s.diagnostic());
        // The temporary file is restricted as soon as it exists, before any row goes in.
        PrivateFiles::restrictFile(temp);
        Snapshot read(source);
        Transaction tx(target);
        Outcome<> made = Schema::migrate(target);
        if (made) {
            report = copyAll(source, target, progress);
            if (report)
                made = tx.commit();
            else
                made = Outcome<>::failure(report.notice(), report.diagnostic());
        }
        // Every failure, whether of the schema, the copy or the commit, arrives in made, so this
        // one path rolls back, closes and deletes the temporary file.
        if (!made) {
            tx.rollback();
            target.close();
            QFile::remove(temp);
            // A notice from the copy passes through; any other failure gets the general one.
            return made.notice() ? R::failedAs(made) : R::failure(ShopMoveNotices::failed(), made.diagnostic());
        }
        target.close();
    }
    // Never over a file that appeared meanwhile.
    if (QFileInfo::exists(path) || !QFile::rename(temp, path)) {
        // The temporary copy is deleted so no half-finished file remains; the source was only
        // read.
        QFile::remove(temp);
        return R::failure(ShopMoveNotices::failed(), QStringLiteral("cannot rename into %1").arg(path));
    }
    return report;
}

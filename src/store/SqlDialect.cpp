#include "store/SqlDialect.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/ServerSchemaSteps.h"

namespace {

// ---------------------------------------------------------------- the file's

// Member and book numbers compare without regard to case, as the shop expects
// ("a001" finds "A001"); NOCASE also lets LIKE lookups use the indexes.
const char* const kVersion1 = R"SQL(
CREATE TABLE IF NOT EXISTS tsk (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tsid TEXT COLLATE NOCASE,
    sm TEXT,
    smpy TEXT COLLATE NOCASE,
    rkrq TEXT,
    bb TEXT,
    lx TEXT,
    zj REAL,
    dj REAL,
    bjcs INTEGER DEFAULT 0,
    zz TEXT,
    wz TEXT,
    bz TEXT,
    cjh TEXT DEFAULT '在库'
);
CREATE TABLE IF NOT EXISTS hyk (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    hyid TEXT COLLATE NOCASE,
    hyxm TEXT,
    xmpy TEXT COLLATE NOCASE,
    hyxb TEXT,
    hylx TEXT,
    zfje REAL DEFAULT 0,
    jsbs INTEGER DEFAULT 0,
    djrq TEXT,
    lxhm TEXT,
    yxzj TEXT,
    lxdz TEXT
);
CREATE TABLE IF NOT EXISTS zjk (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
)SQL";

// The terms of a rental that its archived copy (zjk_archive) keeps the same.
const char* const kRentalTerms = R"SQL(
    hyid TEXT COLLATE NOCASE,
    tsid TEXT COLLATE NOCASE,
    rzj REAL,
    jsrq TEXT,
    bsyj REAL,
    xjs TEXT,
)SQL";

const char* const kVersion1Rest = R"SQL(    hf TEXT DEFAULT '未还',
    hsrq TEXT,
    zjts INTEGER,
    hjzj REAL,
    qf TEXT DEFAULT '未清'
);
CREATE TABLE IF NOT EXISTS tslx (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    bh TEXT,
    mc TEXT
);
CREATE TABLE IF NOT EXISTS yfk (
    id INTEGER PRIMARY KEY,
    yfm TEXT,
    yfmm TEXT
);
CREATE TABLE IF NOT EXISTS kbt (
    id INTEGER PRIMARY KEY,
    ye REAL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS [窗口设置] (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    [标题] TEXT,
    [列宽] INTEGER,
    [对齐] INTEGER,
    [图片索引] INTEGER DEFAULT -1,
    [位置] INTEGER,
    [显示否] INTEGER DEFAULT 1,
    [类型] INTEGER
);
)SQL";

// The first version's indexes, the same on both engines but for two: on the
// server the book and member numbers are unique (the file checks them itself).
const char* const kIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS tsk_tsid ON tsk(tsid);
CREATE INDEX IF NOT EXISTS tsk_cjh ON tsk(cjh);
CREATE INDEX IF NOT EXISTS tsk_rkrq ON tsk(rkrq);
CREATE INDEX IF NOT EXISTS tsk_bjcs ON tsk(bjcs);
CREATE INDEX IF NOT EXISTS tsk_lx ON tsk(lx);
CREATE INDEX IF NOT EXISTS tsk_smpy ON tsk(smpy);
CREATE INDEX IF NOT EXISTS hyk_hyid ON hyk(hyid);
CREATE INDEX IF NOT EXISTS hyk_hylx ON hyk(hylx);
CREATE INDEX IF NOT EXISTS hyk_jsbs ON hyk(jsbs);
CREATE INDEX IF NOT EXISTS hyk_xmpy ON hyk(xmpy);
CREATE INDEX IF NOT EXISTS zjk_hyid ON zjk(hyid, qf);
CREATE INDEX IF NOT EXISTS zjk_tsid ON zjk(tsid);
CREATE INDEX IF NOT EXISTS zjk_hf_jsrq ON zjk(hf, jsrq);
CREATE INDEX IF NOT EXISTS zjk_qf ON zjk(qf);
CREATE INDEX IF NOT EXISTS tslx_bh ON tslx(bh);
CREATE INDEX IF NOT EXISTS layout_kind ON [窗口设置]([类型], [位置]);
)SQL";

// Rental lists and counters filter on the flags and page by id: with an index
// per flag (or pair) the rows of one flag come in id order. zjk_id is the
// narrow walk over all rental numbers that the list's key map takes.
const char* const kVersion2 = R"SQL(
CREATE INDEX IF NOT EXISTS zjk_id ON zjk(id);
CREATE INDEX IF NOT EXISTS zjk_hf ON zjk(hf);
CREATE INDEX IF NOT EXISTS zjk_qf_hf ON zjk(qf, hf);
)SQL";

// Ledger clearing keeps the shop's history: each clearing is logged, and the
// rentals it removes from zjk move, unchanged, into zjk_archive with the
// clearing's id. The seven tables above stay as they are. The statistics'
// sums read covering indexes instead of the whole tables.
const char* const kVersion3 = R"SQL(
CREATE TABLE IF NOT EXISTS ledger_clearing (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cleared_at TEXT,
    operator TEXT,
    amount REAL,
    rentals INTEGER
);
CREATE TABLE IF NOT EXISTS zjk_archive (
    id INTEGER,
)SQL";

const char* const kVersion3Rest = R"SQL(    hf TEXT,
    hsrq TEXT,
    zjts INTEGER,
    hjzj REAL,
    qf TEXT,
    clearing_id INTEGER
);
)SQL";

// The third version's indexes, the same on both engines.
const char* const kVersion3Indexes = R"SQL(
CREATE INDEX IF NOT EXISTS zjk_archive_clearing ON zjk_archive(clearing_id);
CREATE INDEX IF NOT EXISTS zjk_qf_hjzj ON zjk(qf, hjzj);
CREATE INDEX IF NOT EXISTS zjk_bsyj ON zjk(bsyj);
CREATE INDEX IF NOT EXISTS hyk_zfje ON hyk(zfje);
)SQL";

// The money log: every change of a member's balance, appended in the transaction
// that makes it; the shop's audit trail. Rows are never changed or removed.
const char* const kMoneyLog = R"SQL(
CREATE TABLE IF NOT EXISTS money_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at TEXT NOT NULL,
    operator TEXT,
    member TEXT COLLATE NOCASE,
    kind TEXT NOT NULL,
    amount REAL NOT NULL,
    balance REAL
);
CREATE INDEX IF NOT EXISTS money_log_member ON money_log(member, id);
CREATE INDEX IF NOT EXISTS money_log_at ON money_log(at);
CREATE TRIGGER IF NOT EXISTS money_log_no_update BEFORE UPDATE ON money_log
BEGIN SELECT RAISE(ABORT, 'the money log is append-only'); END;
CREATE TRIGGER IF NOT EXISTS money_log_no_delete BEFORE DELETE ON money_log
BEGIN SELECT RAISE(ABORT, 'the money log is append-only'); END;
)SQL";

// Reminder marks: the last time the clerk called about an overdue rental and
// who did. Keyed by the rental's id, which is never reused (AUTOINCREMENT), so
// a mark outlives the rental's return without ever landing on another rental.
const char* const kReminderMarks = R"SQL(
CREATE TABLE IF NOT EXISTS reminder_mark (
    rental_id INTEGER PRIMARY KEY,
    reminded_on TEXT NOT NULL,
    operator TEXT
);
)SQL";

// The rental desk counts a member's rentals of one day and marker for every
// open rental: this index answers each count from the member's own entries.
// The same on both engines.
const char* const kMemberDays = R"SQL(
CREATE INDEX IF NOT EXISTS zjk_member_day ON zjk(hyid, jsrq, xjs);
)SQL";

// Which counter booked each entry of the money log (several counters may
// share a shop kept on a server). Entries made before say nothing.
const char* const kMoneyLogCounter = R"SQL(
ALTER TABLE money_log ADD COLUMN counter TEXT;
)SQL";

// The triggers: a row's old values leave their figures, its new ones join
// theirs. A value that is no figure's (an odd flag, NULL) names no row.
// Written for the engine of the sqlcipher command line too (no UPSERT).
const char* const kTriggers = R"SQL(
CREATE TRIGGER IF NOT EXISTS kept_zjk_insert AFTER INSERT ON zjk BEGIN
UPDATE kept_figure SET n = n + 1 WHERE name IN ('zjk.hf=' || NEW.hf, 'zjk.qf=' || NEW.qf, 'zjk.qf.hf=' || NEW.qf || NEW.hf);
UPDATE kept_figure SET n = n + coalesce(CAST(round(NEW.hjzj*10000) AS INTEGER),0) WHERE name = 'zjk.hjzj.qf=' || NEW.qf;
UPDATE kept_figure SET n = n + coalesce(CAST(round(NEW.bsyj*10000) AS INTEGER),0) WHERE name = 'zjk.bsyj';
END;
CREATE TRIGGER IF NOT EXISTS kept_zjk_delete AFTER DELETE ON zjk BEGIN
UPDATE kept_figure SET n = n - 1 WHERE name IN ('zjk.hf=' || OLD.hf, 'zjk.qf=' || OLD.qf, 'zjk.qf.hf=' || OLD.qf || OLD.hf);
UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.hjzj*10000) AS INTEGER),0) WHERE name = 'zjk.hjzj.qf=' || OLD.qf;
UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.bsyj*10000) AS INTEGER),0) WHERE name = 'zjk.bsyj';
END;
CREATE TRIGGER IF NOT EXISTS kept_zjk_update AFTER UPDATE OF hf, qf, hjzj, bsyj ON zjk BEGIN
UPDATE kept_figure SET n = n - 1 WHERE name IN ('zjk.hf=' || OLD.hf, 'zjk.qf=' || OLD.qf, 'zjk.qf.hf=' || OLD.qf || OLD.hf);
UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.hjzj*10000) AS INTEGER),0) WHERE name = 'zjk.hjzj.qf=' || OLD.qf;
UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.bsyj*10000) AS INTEGER),0) WHERE name = 'zjk.bsyj';
UPDATE kept_figure SET n = n + 1 WHERE name IN ('zjk.hf=' || NEW.hf, 'zjk.qf=' || NEW.qf, 'zjk.qf.hf=' || NEW.qf || NEW.hf);
UPDATE kept_figure SET n = n + coalesce(CAST(round(NEW.hjzj*10000) AS INTEGER),0) WHERE name = 'zjk.hjzj.qf=' || NEW.qf;
UPDATE kept_figure SET n = n + coalesce(CAST(round(NEW.bsyj*10000) AS INTEGER),0) WHERE name = 'zjk.bsyj';
END;
CREATE TRIGGER IF NOT EXISTS kept_tsk_insert AFTER INSERT ON tsk BEGIN
UPDATE kept_figure SET n = n + 1 WHERE name = 'tsk.cjh=' || NEW.cjh;
END;
CREATE TRIGGER IF NOT EXISTS kept_tsk_delete AFTER DELETE ON tsk BEGIN
UPDATE kept_figure SET n = n - 1 WHERE name = 'tsk.cjh=' || OLD.cjh;
END;
CREATE TRIGGER IF NOT EXISTS kept_tsk_update AFTER UPDATE OF cjh ON tsk BEGIN
UPDATE kept_figure SET n = n - 1 WHERE name = 'tsk.cjh=' || OLD.cjh;
UPDATE kept_figure SET n = n + 1 WHERE name = 'tsk.cjh=' || NEW.cjh;
END;
CREATE TRIGGER IF NOT EXISTS kept_hyk_insert AFTER INSERT ON hyk BEGIN
UPDATE kept_figure SET n = n + 1 WHERE name IN ('hyk', 'hyk.hylx=' || NEW.hylx);
UPDATE kept_figure SET n = n + coalesce(CAST(round(NEW.zfje*10000) AS INTEGER),0) WHERE name = 'hyk.zfje';
END;
CREATE TRIGGER IF NOT EXISTS kept_hyk_delete AFTER DELETE ON hyk BEGIN
UPDATE kept_figure SET n = n - 1 WHERE name IN ('hyk', 'hyk.hylx=' || OLD.hylx);
UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.zfje*10000) AS INTEGER),0) WHERE name = 'hyk.zfje';
END;
CREATE TRIGGER IF NOT EXISTS kept_hyk_update AFTER UPDATE OF hylx, zfje ON hyk BEGIN
UPDATE kept_figure SET n = n - 1 WHERE name = 'hyk.hylx=' || OLD.hylx;
UPDATE kept_figure SET n = n + 1 WHERE name = 'hyk.hylx=' || NEW.hylx;
UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.zfje*10000) AS INTEGER),0) + coalesce(CAST(round(NEW.zfje*10000) AS INTEGER),0) WHERE name = 'hyk.zfje';
END;
)SQL";

// ---------------------------------------------------------------- the server's

// The numbers compare without regard to case (citext, the file's NOCASE) and
// are unique; amounts are exact to the fen; days are dates.
const char* const kServerVersion1 = R"SQL(
CREATE EXTENSION IF NOT EXISTS citext;
CREATE TABLE IF NOT EXISTS tsk (
    id bigserial PRIMARY KEY,
    tsid citext,
    sm text,
    smpy citext,
    rkrq date,
    bb text,
    lx text,
    zj numeric(12,2),
    dj numeric(12,2),
    bjcs integer DEFAULT 0,
    zz text,
    wz text,
    bz text,
    cjh text DEFAULT '在库'
);
CREATE TABLE IF NOT EXISTS hyk (
    id bigserial PRIMARY KEY,
    hyid citext,
    hyxm text,
    xmpy citext,
    hyxb text,
    hylx text,
    zfje numeric(12,2) DEFAULT 0,
    jsbs integer DEFAULT 0,
    djrq date,
    lxhm text,
    yxzj text,
    lxdz text
);
CREATE TABLE IF NOT EXISTS zjk (
    id bigserial PRIMARY KEY,
)SQL";

// The same terms on the server.
const char* const kServerRentalTerms = R"SQL(
    hyid citext,
    tsid citext,
    rzj numeric(12,2),
    jsrq date,
    bsyj numeric(12,2),
    xjs text,
)SQL";

const char* const kServerVersion1Rest = R"SQL(    hf text DEFAULT '未还',
    hsrq date,
    zjts integer,
    hjzj numeric(12,2),
    qf text DEFAULT '未清'
);
CREATE TABLE IF NOT EXISTS tslx (
    id bigserial PRIMARY KEY,
    bh text,
    mc text
);
CREATE TABLE IF NOT EXISTS yfk (
    id bigint PRIMARY KEY,
    yfm text,
    yfmm text
);
CREATE TABLE IF NOT EXISTS kbt (
    id bigint PRIMARY KEY,
    ye numeric(12,2) DEFAULT 0
);
CREATE TABLE IF NOT EXISTS "窗口设置" (
    id bigserial PRIMARY KEY,
    "标题" text,
    "列宽" integer,
    "对齐" integer,
    "图片索引" integer DEFAULT -1,
    "位置" integer,
    "显示否" integer DEFAULT 1,
    "类型" integer
);
)SQL";

const char* const kServerVersion3 = R"SQL(
CREATE TABLE IF NOT EXISTS ledger_clearing (
    id bigserial PRIMARY KEY,
    cleared_at text,
    operator text,
    amount numeric(12,2),
    rentals integer
);
CREATE TABLE IF NOT EXISTS zjk_archive (
    id bigint,
)SQL";

const char* const kServerVersion3Rest = R"SQL(    hf text,
    hsrq date,
    zjts integer,
    hjzj numeric(12,2),
    qf text,
    clearing_id bigint
);
)SQL";

// The file's triggers in PL/pgSQL: one function per table, the same figures.
// A caller that deletes many rentals in one transaction takes their figures
// off itself (KeptFigures::rentalDeletesKeptByCaller).
const char* const kServerKeptRentals = R"SQL(
CREATE OR REPLACE FUNCTION kept_zjk() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' AND current_setting('shop.rental_deletes_kept_by_caller', true) = 'on' THEN
        RETURN NULL;
    END IF;
    IF TG_OP <> 'INSERT' THEN
        UPDATE kept_figure SET n = n - 1 WHERE name IN ('zjk.hf=' || OLD.hf, 'zjk.qf=' || OLD.qf, 'zjk.qf.hf=' || OLD.qf || OLD.hf);
        UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.hjzj*10000) AS BIGINT),0) WHERE name = 'zjk.hjzj.qf=' || OLD.qf;
        UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.bsyj*10000) AS BIGINT),0) WHERE name = 'zjk.bsyj';
    END IF;
    IF TG_OP <> 'DELETE' THEN
        UPDATE kept_figure SET n = n + 1 WHERE name IN ('zjk.hf=' || NEW.hf, 'zjk.qf=' || NEW.qf, 'zjk.qf.hf=' || NEW.qf || NEW.hf);
        UPDATE kept_figure SET n = n + coalesce(CAST(round(NEW.hjzj*10000) AS BIGINT),0) WHERE name = 'zjk.hjzj.qf=' || NEW.qf;
        UPDATE kept_figure SET n = n + coalesce(CAST(round(NEW.bsyj*10000) AS BIGINT),0) WHERE name = 'zjk.bsyj';
    END IF;
    RETURN NULL;
END $$;
)SQL";

const char* const kServerTriggers = R"SQL(
CREATE OR REPLACE FUNCTION kept_tsk() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        UPDATE kept_figure SET n = n - 1 WHERE name = 'tsk.cjh=' || OLD.cjh;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        UPDATE kept_figure SET n = n + 1 WHERE name = 'tsk.cjh=' || NEW.cjh;
    END IF;
    RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION kept_hyk() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        UPDATE kept_figure SET n = n + 1 WHERE name = 'hyk';
    ELSIF TG_OP = 'DELETE' THEN
        UPDATE kept_figure SET n = n - 1 WHERE name = 'hyk';
    END IF;
    IF TG_OP <> 'INSERT' THEN
        UPDATE kept_figure SET n = n - 1 WHERE name = 'hyk.hylx=' || OLD.hylx;
        UPDATE kept_figure SET n = n - coalesce(CAST(round(OLD.zfje*10000) AS BIGINT),0) WHERE name = 'hyk.zfje';
    END IF;
    IF TG_OP <> 'DELETE' THEN
        UPDATE kept_figure SET n = n + 1 WHERE name = 'hyk.hylx=' || NEW.hylx;
        UPDATE kept_figure SET n = n + coalesce(CAST(round(NEW.zfje*10000) AS BIGINT),0) WHERE name = 'hyk.zfje';
    END IF;
    RETURN NULL;
END $$;
)SQL";

QString serverIndexes() {
    QString text = QString::fromUtf8(kIndexes);
    for (const char* name : {"tsk_tsid", "hyk_hyid"}) {
        const QString index = QStringLiteral(" INDEX IF NOT EXISTS %1 ").arg(QLatin1String(name));
        text.replace(index, QStringLiteral(" UNIQUE") + index);
    }
    text.replace(u'[', u'"').replace(u']', u'"');
    return text;
}

// A table made in two pieces around the rental terms (their text starts
// after its own first line break).
QString withRentalTerms(const char* head, const char* terms, const char* rest) {
    return QString::fromUtf8(head) + QString::fromUtf8(QByteArrayView(terms).sliced(1)) + QString::fromUtf8(rest);
}

} // namespace

QString SqlDialect::keptFigureTable(Engine engine) {
    return engine == Engine::File
               ? QStringLiteral("CREATE TABLE IF NOT EXISTS kept_figure (name TEXT PRIMARY KEY, n INTEGER NOT NULL);\n")
               : QStringLiteral("CREATE TABLE IF NOT EXISTS kept_figure (name text PRIMARY KEY, n bigint NOT NULL);\n");
}

SqlDialect::Engine SqlDialect::of(const Database& db) {
    return db.isServer() ? Engine::Server : Engine::File;
}

QString SqlDialect::quotedName(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString SqlDialect::schemaStep(Engine engine, int version) {
    const bool file = engine == Engine::File;
    switch (version) {
    case 1:
        return file ? withRentalTerms(kVersion1, kRentalTerms, kVersion1Rest) + QString::fromUtf8(kIndexes)
                    : withRentalTerms(kServerVersion1, kServerRentalTerms, kServerVersion1Rest) + serverIndexes();
    case 2:
        return QString::fromUtf8(kVersion2);
    case 3:
        return (file ? withRentalTerms(kVersion3, kRentalTerms, kVersion3Rest)
                     : withRentalTerms(kServerVersion3, kServerRentalTerms, kServerVersion3Rest)) +
               QString::fromUtf8(kVersion3Indexes);
    case Schema::kMoneyLogVersion:
        return file ? QString::fromUtf8(kMoneyLog) : ServerSchemaSteps::moneyLog();
    case Schema::kReminderMarksVersion:
        return file ? QString::fromUtf8(kReminderMarks) : ServerSchemaSteps::reminderMarks();
    case Schema::kMemberDaysVersion:
        return QString::fromUtf8(kMemberDays);
    case Schema::kMoneyLogCounterVersion:
        return file ? QString::fromUtf8(kMoneyLogCounter) : ServerSchemaSteps::moneyLogCounter();
    case Schema::kShopChangesVersion:
        // The file's one program has no one to tell.
        return file ? QStringLiteral("SELECT 1;") : ServerSchemaSteps::changeNotices();
    case Schema::kKeptAtCommitVersion:
        // The file has one writer at a time: its triggers stay as they are.
        // The server also gets the returned flag in bytewise order, which
        // the rental list's count of old data's odd flags compares by (see
        // KeptFigures::rentalCount): the index in the database's own order
        // cannot serve it, and the count read every rental at each opening.
        return file ? QStringLiteral("SELECT 1;")
                    : ServerSchemaSteps::keptAtCommit() +
                          QStringLiteral("CREATE INDEX IF NOT EXISTS zjk_hf_bytewise ON zjk (hf COLLATE \"C\");\n");
    case Schema::kRentalDeletesByCallerVersion:
        return file ? QStringLiteral("SELECT 1;") : QString::fromUtf8(kServerKeptRentals);
    default:
        return {};
    }
}

QString SqlDialect::numbersFromJson(const Database& db) {
    return of(db) == Engine::File
               ? QStringLiteral("SELECT value FROM json_each(?)")
               : QStringLiteral("SELECT CAST(value AS bigint) FROM json_array_elements_text(CAST(? AS json))");
}

QString SqlDialect::forUpdate(const Database& db) {
    return of(db) == Engine::Server ? QStringLiteral(" FOR UPDATE") : QString();
}

QString SqlDialect::tableCount(Engine engine) {
    return engine == Engine::File ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?")
                                  : QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                                   "WHERE table_schema = current_schema() AND table_name = ?");
}

QString SqlDialect::keptFigureTriggers(Engine engine) {
    return engine == Engine::File ? QString::fromUtf8(kTriggers)
                                  : QString::fromUtf8(kServerKeptRentals) + QString::fromUtf8(kServerTriggers) +
                                        ServerSchemaSteps::keptAtCommit();
}

QString SqlDialect::bytewiseOrder(Engine engine) {
    return engine == Engine::File ? QString() : QStringLiteral(" COLLATE \"C\"");
}

#include "store/Schema.h"

#include "common/PrivateFiles.h"

#include "store/Database.h"
#include "store/KeptFigures.h"
#include "store/PasswordHash.h"
#include "store/ShopWords.h"

#include <QFile>

#include <utility>

namespace {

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
    hyid TEXT COLLATE NOCASE,
    tsid TEXT COLLATE NOCASE,
    rzj REAL,
    jsrq TEXT,
    bsyj REAL,
    xjs TEXT,
    hf TEXT DEFAULT '未还',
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
    hyid TEXT COLLATE NOCASE,
    tsid TEXT COLLATE NOCASE,
    rzj REAL,
    jsrq TEXT,
    bsyj REAL,
    xjs TEXT,
    hf TEXT,
    hsrq TEXT,
    zjts INTEGER,
    hjzj REAL,
    qf TEXT,
    clearing_id INTEGER
);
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
const char* const kMemberDays = R"SQL(
CREATE INDEX IF NOT EXISTS zjk_member_day ON zjk(hyid, jsrq, xjs);
)SQL";

struct Column {
    const char* caption;
    int width;
    int align; // 0 left, 1 right, 2 centre
};

// Column 0 of every layout is the row label.
const Column kBookLayout[] = {
    {"序号", 72, 0}, {"图书编号", 90, 0}, {"书名", 150, 0},  {"拼音", 70, 0}, {"入库日期", 100, 0},
    {"版本", 60, 0}, {"类型", 70, 0},     {"日租金", 60, 1}, {"单价", 60, 1}, {"借出次数", 70, 1},
    {"作者", 80, 0}, {"位置", 70, 0},     {"备注", 120, 0},  {"状态", 50, 2},
};
const Column kMemberLayout[] = {
    {"序号", 72, 0},      {"会员编号", 80, 0},  {"姓名", 80, 0},      {"拼音", 60, 0},
    {"性别", 40, 2},      {"会员类型", 80, 0},  {"帐户金额", 70, 1},  {"借书本数", 70, 1},
    {"登记日期", 100, 0}, {"联系号码", 100, 0}, {"有效证件", 140, 0}, {"联系地址", 160, 0},
};
const Column kRentalLayout[] = {
    {"会员编号", 80, 0},  {"姓名", 70, 0},      {"会员类型", 70, 0}, {"图书编号", 90, 0}, {"书名", 140, 0},
    {"借书日期", 100, 0}, {"还书日期", 100, 0}, {"天数", 45, 1},     {"日租金", 60, 1},   {"合计金额", 70, 1},
    {"押金", 55, 1},      {"还书", 45, 2},      {"清帐", 45, 2},
};

const char* const kBookTypes[] = {"魔幻类", "修真类", "网游类", "军事类", "都市类", "言情类", "漫画类", "武侠类"};

template <size_t N> Outcome<> seedLayout(Database& db, int kind, const Column (&columns)[N]) {
    Statement st = db.prepare(QStringLiteral(
        "INSERT INTO [窗口设置] ([标题],[列宽],[对齐],[图片索引],[位置],[显示否],[类型]) VALUES (?,?,?,-1,?,1,?)"));
    for (size_t i = 0; i < N; ++i) {
        st.reset();
        st.bindAll(QString::fromUtf8(columns[i].caption), columns[i].width, columns[i].align, static_cast<int>(i),
                   kind);
        if (Outcome<> s = st.exec(); !s)
            return s;
    }
    return Outcome<>::success();
}

Outcome<> seed(Database& db) {
    if (Outcome<> s = db.exec(QStringLiteral("INSERT INTO kbt (id, ye) VALUES (1, 0)")); !s)
        return s;
    // Both operators start with an empty password, each hash with its own salt.
    for (const auto& [id, name] : {std::pair{1, OperatorNames::Owner}, std::pair{2, OperatorNames::Employee}}) {
        const QString emptyHash = PasswordHash::hash(QString());
        if (emptyHash.isEmpty())
            return Outcome<>::failure(QStringLiteral("password hashing failed"));
        if (Outcome<> s =
                db.exec(QStringLiteral("INSERT INTO yfk (id, yfm, yfmm) VALUES (?,?,?)"), id, name, emptyHash);
            !s)
            return s;
    }
    int number = 1;
    for (const char* type : kBookTypes) {
        const QString bh = QStringLiteral("%1").arg(number++, 2, 10, QLatin1Char('0'));
        if (Outcome<> s =
                db.exec(QStringLiteral("INSERT INTO tslx (bh, mc) VALUES (?,?)"), bh, QString::fromUtf8(type));
            !s)
            return s;
    }
    if (Outcome<> s = seedLayout(db, 1, kBookLayout); !s)
        return s;
    if (Outcome<> s = seedLayout(db, 2, kMemberLayout); !s)
        return s;
    return seedLayout(db, 3, kRentalLayout);
}

} // namespace

namespace {

// The steps after version from up to version to, each guarded by its number.
Outcome<> runSteps(Database& db, int from, int to) {
    const std::pair<int, QString> steps[] = {
        {1, QString::fromUtf8(kVersion1)},
        {2, QString::fromUtf8(kVersion2)},
        {3, QString::fromUtf8(kVersion3)},
        {Schema::kMoneyLogVersion, QString::fromUtf8(kMoneyLog)},
        {Schema::kReminderMarksVersion, QString::fromUtf8(kReminderMarks)},
        {Schema::kMemberDaysVersion, QString::fromUtf8(kMemberDays)},
        {Schema::kKeptFiguresVersion, KeptFigures::migrationScript()},
        {Schema::kWithoutBookOrMemberVersion, KeptFigures::withoutBookOrMemberScript()},
        // Later versions add their steps here.
    };
    for (const auto& [version, script] : steps) {
        if (from < version && version <= to) {
            if (Outcome<> s = db.execScript(script); !s)
                return s;
        }
    }
    return Outcome<>::success();
}

} // namespace

Outcome<> Schema::migrate(Database& db) {
    const int from = db.userVersion();
    if (from > kCurrentVersion)
        return Outcome<>::failure(QStringLiteral("database is newer than this program (version %1)").arg(from));
    if (from == kCurrentVersion)
        return Outcome<>::success();
    Transaction tx(db);
    if (Outcome<> s = runSteps(db, from, kCurrentVersion); !s)
        return s;
    if (Outcome<> s = db.setUserVersion(kCurrentVersion); !s)
        return s;
    return tx.commit();
}

Outcome<> Schema::buildVersion(Database& db, int version) {
    return runSteps(db, 0, version);
}

Outcome<> Schema::verifyShop(Database& db) {
    if (db.userVersion() > kCurrentVersion)
        return Outcome<>::failure(QStringLiteral("database is newer than this program"));
    static const char* const kTables[] = {"tsk", "hyk", "zjk", "tslx", "yfk", "kbt", "窗口设置"};
    Statement table = db.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"));
    for (const char* name : kTables) {
        table.reset();
        table.bindAll(QString::fromUtf8(name));
        if (!table.next() || table.integer(0) != 1)
            return Outcome<>::failure(QStringLiteral("table %1 is missing").arg(QString::fromUtf8(name)));
    }
    Statement operators = db.prepare(QStringLiteral("SELECT count(*) FROM yfk WHERE id IN (1, 2)"));
    if (!operators.next() || operators.integer(0) != 2)
        return Outcome<>::failure(QStringLiteral("the operators' rows are missing"));
    return Outcome<>::success();
}

Outcome<> Schema::createDelivered(const QString& path, const QString& key) {
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    {
        Database db;
        if (Outcome<> s = db.create(temp, key); !s)
            return s;
        PrivateFiles::restrictFile(temp);
        if (Outcome<> s = migrate(db); !s) {
            db.close();
            QFile::remove(temp);
            return s;
        }
        Transaction tx(db);
        Outcome<> s = seed(db);
        if (s)
            s = tx.commit();
        db.close();
        if (!s) {
            QFile::remove(temp);
            return s;
        }
    }
    // Never over an existing database.
    if (QFile::exists(path) || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        return Outcome<>::failure(QStringLiteral("cannot create %1").arg(path));
    }
    return Outcome<>::success();
}

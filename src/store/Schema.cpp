/*
 * Builds and checks the shop's tables on either engine. migrate() reads the stored user version,
 * runs each missing step through runSteps in one transaction, and stores the new version. seed()
 * then fills a new shop with its first rows: the kbt row, the two operators with hashed empty
 * passwords, the book types and three column layouts. createOnServer() and createDelivered() both
 * run migrate and then seed. The file path builds a temporary file beside the target and renames
 * it into place only when nothing is there yet. verifyShop() checks that the tables and both
 * operators' rows exist.
 */
#include "store/Schema.h"

#include "common/PrivateFiles.h"

#include "store/Database.h"
#include "store/KeptFigures.h"
#include "store/PasswordHash.h"
#include "store/ShopWords.h"
#include "store/SqlDialect.h"

#include <QFile>

#include <utility>

namespace {

// One column of a list window, as written into the layout table.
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

// A single prepared insert is reset and rebound for each column. The array index becomes the
// column's position, so the stored order follows the array, and the first failing insert returns
// its error.
template <size_t N> Outcome<> seedLayout(Database& db, int kind, const Column (&columns)[N]) {
    Statement st = db.prepare(QStringLiteral(
        R"(INSERT INTO "窗口设置" ("标题","列宽","对齐","图片索引","位置","显示否","类型") VALUES (?,?,?,-1,?,1,?))"));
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
    // Both callers run seed inside a transaction, so a failure here leaves none of these rows.
    if (Outcome<> s = db.exec(QStringLiteral("INSERT INTO kbt (id, ye) VALUES (1, 0)")); !s)
        return s;
    // Both operators start with an empty password, each hash with its own salt.
    for (const auto& [id, name] : {std::pair{1, OperatorNames::Owner}, std::pair{2, OperatorNames::Employee}}) {
        // Hashed inside the loop, so each operator gets a different salt. An empty result means
        // libsodium failed.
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
        // Zero-padded to two digits: the first type gets "01" and the eighth "08".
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

// Whether a table of the file has the column.
bool hasColumn(Database& db, const QString& table, const QString& column) {
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name=?"));
    st.bindAll(table, column);
    return st.next() && st.integer(0) > 0;
}

// The steps after version from up to version to, each guarded by its number.
Outcome<> runSteps(Database& db, int from, int to) {
    // Each step in the engine's own words (SqlDialect; the kept figures' own
    // steps from KeptFigures); later versions add theirs there.
    const SqlDialect::Engine engine = SqlDialect::of(db);
    // Versions run one by one from from+1 to to, each as a single script; when from equals to,
    // nothing runs.
    for (int version = from + 1; version <= to; ++version) {
        QString script;
        if (version == Schema::kKeptFiguresVersion)
            script = KeptFigures::migrationScript(engine);
        else if (version == Schema::kWithoutBookOrMemberVersion)
            // The server's lists look for rentals without their book or member each time.
            script = engine == SqlDialect::Engine::File ? KeptFigures::withoutBookOrMemberScript()
                                                        : QStringLiteral("SELECT 1;");
        else if (version == Schema::kMoneyLogCounterVersion && engine == SqlDialect::Engine::File &&
                 hasColumn(db, QStringLiteral("money_log"), QStringLiteral("counter")))
            // The file cannot add a column only if missing, and the steps may
            // run again over a shop that has it.
            continue;
        else
            script = SqlDialect::schemaStep(engine, version);
        // The first failing script returns its error, and the later steps do not run.
        if (Outcome<> s = db.execScript(script); !s)
            return s;
    }
    return Outcome<>::success();
}

} // namespace

Outcome<> Schema::migrate(Database& db) {
    // The stored version names the last step already applied; buildVersion starts from 0, the
    // version before any step.
    const int from = db.userVersion();
    if (from > kCurrentVersion)
        return Outcome<>::failure(QStringLiteral("database is newer than this program (version %1)").arg(from));
    if (from == kCurrentVersion)
        return Outcome<>::success();
    // The steps and the new version share one transaction and are committed together only when all
    // succeed.
    Transaction tx(db);
    if (Outcome<> s = runSteps(db, from, kCurrentVersion); !s)
        return s;
    if (Outcome<> s = db.setUserVersion(kCurrentVersion); !s)
        return s;
    return tx.commit();
}

Outcome<> Schema::buildVersion(Database& db, int version) {
    // Builds up to version without a transaction of its own and without stamping the user version.
    return runSteps(db, 0, version);
}

Outcome<> Schema::verifyShop(Database& db) {
    if (db.userVersion() > kCurrentVersion)
        return Outcome<>::failure(QStringLiteral("database is newer than this program"));
    static const char* const kTables[] = {"tsk", "hyk", "zjk", "tslx", "yfk", "kbt", "窗口设置"};
    // The counting statement comes from the engine's dialect; each table must be counted exactly
    // once.
    Statement table = db.prepare(SqlDialect::tableCount(SqlDialect::of(db)));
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

Outcome<> Schema::createOnServer(Database& db) {
    // Any version above 0 is refused, so a server database is never given a second shop.
    if (db.userVersion() != 0)
        return Outcome<>::failure(QStringLiteral("the database on the server already holds a shop"));
    Transaction tx(db);
    // migrate and seed run under this outer transaction, so the schema and the first rows are
    // committed together.
    if (Outcome<> s = migrate(db); !s)
        return s;
    if (Outcome<> s = seed(db); !s)
        return s;
    return tx.commit();
}

Outcome<> Schema::createDelivered(const QString& path, const QString& key) {
    const QString temp = path + QStringLiteral(".new");
    // Any temporary file still there is removed, so create starts from nothing.
    QFile::remove(temp);
    {
        Database db;
        if (Outcome<> s = db.create(temp, key); !s)
            return s;
        // The file is restricted right after creation, before migrate and seed write anything into
        // it.
        PrivateFiles::restrictFile(temp);
        if (Outcome<> s = migrate(db); !s) {
            db.close();
            QFile::remove(temp);
            return s;
        }
        // migrate has committed by this point; seeding gets a transaction of its own.
        Transaction tx(db);
        Outcome<> s = seed(db);
        if (s)
            s = tx.commit();
        // Closed before the file is renamed or removed.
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

// The server's later schema steps: the money log, the reminder marks, the
// counter's name, the change notices every counter hears, and the kept
// figures counted at the commit.
#include "store/ServerSchemaSteps.h"

#include "store/SqlDialect.h"

namespace {

const char* const kServerMoneyLog = R"SQL(
CREATE TABLE IF NOT EXISTS money_log (
    id bigserial PRIMARY KEY,
    at text NOT NULL,
    operator text,
    member citext,
    kind text NOT NULL,
    amount numeric(12,2) NOT NULL,
    balance numeric(12,2)
);
CREATE INDEX IF NOT EXISTS money_log_member ON money_log(member, id);
CREATE INDEX IF NOT EXISTS money_log_at ON money_log(at);
CREATE OR REPLACE FUNCTION money_log_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'the money log is append-only';
END $$;
CREATE OR REPLACE TRIGGER money_log_no_update BEFORE UPDATE ON money_log
    FOR EACH ROW EXECUTE FUNCTION money_log_append_only();
CREATE OR REPLACE TRIGGER money_log_no_delete BEFORE DELETE ON money_log
    FOR EACH ROW EXECUTE FUNCTION money_log_append_only();
)SQL";

const char* const kServerReminderMarks = R"SQL(
CREATE TABLE IF NOT EXISTS reminder_mark (
    rental_id bigint PRIMARY KEY,
    reminded_on date NOT NULL,
    operator text
);
)SQL";

const char* const kServerMoneyLogCounter = R"SQL(
ALTER TABLE money_log ADD COLUMN IF NOT EXISTS counter text;
)SQL";

// The server's triggers fire at the commit, not at each write: every write
// of a rental, a copy's state or a balance changes the same few kept_figure
// rows, and a row changed is held until the transaction ends. Kept at the
// commit, a counter holds them only while its commit is written, not while
// it talks to the server about its other statements, so the counters' writes
// do not wait for each other in a row. Made again on a shop that had them at
// each write (a constraint trigger cannot be replaced in place).
const char* const kServerTriggersAtCommit = R"SQL(
DROP TRIGGER IF EXISTS kept_zjk ON zjk;
CREATE CONSTRAINT TRIGGER kept_zjk AFTER INSERT OR DELETE OR UPDATE OF hf, qf, hjzj, bsyj ON zjk
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kept_zjk();
DROP TRIGGER IF EXISTS kept_tsk ON tsk;
CREATE CONSTRAINT TRIGGER kept_tsk AFTER INSERT OR DELETE OR UPDATE OF cjh ON tsk
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kept_tsk();
DROP TRIGGER IF EXISTS kept_hyk ON hyk;
CREATE CONSTRAINT TRIGGER kept_hyk AFTER INSERT OR DELETE OR UPDATE OF hylx, zfje ON hyk
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kept_hyk();
)SQL";

// The tables whose writes the counters hear of (changesChannel): the lists'
// and the counter's rows, the money log, reminder marks, ledger clearings,
// the book types and the shop's earnings.
const char* const kChangedTables[] = {"tsk", "hyk",       "zjk",           "tslx",
                                      "kbt", "money_log", "reminder_mark", "ledger_clearing"};

const char* const kServerChangesFunction = R"SQL(
CREATE OR REPLACE FUNCTION shop_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('%1', TG_TABLE_NAME);
    RETURN NULL;
END $$;
)SQL";

} // namespace

QString SqlDialect::changesChannel() {
    return QStringLiteral("shop_changes");
}

QStringList SqlDialect::changedTables() {
    QStringList tables;
    for (const char* table : kChangedTables)
        tables.append(QString::fromLatin1(table));
    return tables;
}

QString ServerSchemaSteps::changeNotices() {
    QString text = QString::fromUtf8(kServerChangesFunction).arg(SqlDialect::changesChannel());
    for (const char* table : kChangedTables)
        text += QStringLiteral("CREATE OR REPLACE TRIGGER shop_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
                               "ON %1 FOR EACH STATEMENT EXECUTE FUNCTION shop_changed();\n")
                    .arg(QLatin1String(table));
    return text;
}

QString ServerSchemaSteps::keptAtCommit() {
    return QString::fromUtf8(kServerTriggersAtCommit);
}

QString ServerSchemaSteps::moneyLog() {
    return QString::fromUtf8(kServerMoneyLog);
}

QString ServerSchemaSteps::reminderMarks() {
    return QString::fromUtf8(kServerReminderMarks);
}

QString ServerSchemaSteps::moneyLogCounter() {
    return QString::fromUtf8(kServerMoneyLogCounter);
}

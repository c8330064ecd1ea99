#include "store/KeptFigures.h"

#include "store/Database.h"

#include <QStringList>

namespace {

// Each figure and the full count that defines it. The sums add the rounded
// ten-thousandths of every row, as the statistics always summed them.
struct Figure {
    const char* name;
    const char* count;
};
const Figure kFigures[] = {
    {"zjk.hf=已还", "SELECT count(*) FROM zjk WHERE hf='已还'"},
    {"zjk.hf=未还", "SELECT count(*) FROM zjk WHERE hf='未还'"},
    {"zjk.qf=已清", "SELECT count(*) FROM zjk WHERE qf='已清'"},
    {"zjk.qf=未清", "SELECT count(*) FROM zjk WHERE qf='未清'"},
    {"zjk.qf.hf=未清已还", "SELECT count(*) FROM zjk WHERE qf='未清' AND hf='已还'"},
    {"zjk.hjzj.qf=已清", "SELECT coalesce(sum(CAST(round(hjzj*10000) AS BIGINT)),0) FROM zjk WHERE qf='已清'"},
    {"zjk.bsyj", "SELECT coalesce(sum(CAST(round(bsyj*10000) AS BIGINT)),0) FROM zjk"},
    {"tsk.cjh=出借", "SELECT count(*) FROM tsk WHERE cjh='出借'"},
    {"tsk.cjh=在库", "SELECT count(*) FROM tsk WHERE cjh='在库'"},
    {"tsk.cjh=丢失", "SELECT count(*) FROM tsk WHERE cjh='丢失'"},
    {"hyk", "SELECT count(*) FROM hyk"},
    {"hyk.hylx=初级会员", "SELECT count(*) FROM hyk WHERE hylx='初级会员'"},
    {"hyk.hylx=中级会员", "SELECT count(*) FROM hyk WHERE hylx='中级会员'"},
    {"hyk.hylx=高级会员", "SELECT count(*) FROM hyk WHERE hylx='高级会员'"},
    {"hyk.hylx=VIP会员", "SELECT count(*) FROM hyk WHERE hylx='VIP会员'"},
    {"hyk.zfje", "SELECT coalesce(sum(CAST(round(zfje*10000) AS BIGINT)),0) FROM hyk"},
};

QString fillSql() {
    QStringList rows;
    for (const Figure& f : kFigures)
        rows << QStringLiteral("('%1', (%2))").arg(QString::fromUtf8(f.name), QString::fromUtf8(f.count));
    return QStringLiteral("INSERT INTO kept_figure (name, n) VALUES %1;\n").arg(rows.join(QStringLiteral(",\n")));
}

} // namespace

QString KeptFigures::migrationScript(SqlDialect::Engine engine) {
    // Run again over a file that has the table, it counts afresh.
    return SqlDialect::keptFigureTable(engine) + QStringLiteral("DELETE FROM kept_figure;\n") + fillSql() +
           SqlDialect::keptFigureTriggers(engine);
}

Outcome<QHash<QString, qint64>> KeptFigures::read(Database& db) {
    QHash<QString, qint64> figures;
    Statement st = db.prepare(QStringLiteral("SELECT name, n FROM kept_figure"));
    while (st.next())
        figures.insert(st.text(0), st.integer(1));
    if (!st.error().isEmpty())
        return Outcome<QHash<QString, qint64>>::failure(std::nullopt, st.error());
    return Outcome<QHash<QString, qint64>>::success(figures);
}

Outcome<QHash<QString, qint64>> KeptFigures::count(Database& db) {
    QHash<QString, qint64> figures;
    for (const Figure& f : kFigures) {
        Statement st = db.prepare(QString::fromUtf8(f.count));
        if (!st.next())
            return Outcome<QHash<QString, qint64>>::failure(std::nullopt, st.error());
        figures.insert(QString::fromUtf8(f.name), st.integer(0));
    }
    return Outcome<QHash<QString, qint64>>::success(figures);
}

Outcome<> KeptFigures::verify(Database& db) {
    Outcome<QHash<QString, qint64>> kept = read(db);
    if (!kept)
        return Outcome<>::failure(kept.diagnostic());
    Outcome<QHash<QString, qint64>> counted = count(db);
    if (!counted)
        return Outcome<>::failure(counted.diagnostic());
    for (auto it = counted->cbegin(); it != counted->cend(); ++it) {
        if (!kept->contains(it.key()))
            return Outcome<>::failure(QStringLiteral("the kept figure %1 is missing").arg(it.key()));
        if (kept->value(it.key()) != it.value())
            return Outcome<>::failure(QStringLiteral("the kept figure %1 is %2, counted %3")
                                          .arg(it.key())
                                          .arg(kept->value(it.key()))
                                          .arg(it.value()));
    }
    if (kept->size() != counted->size())
        return Outcome<>::failure(QStringLiteral("kept_figure holds rows of no figure"));
    return Outcome<>::success();
}

Outcome<> KeptFigures::recount(Database& db) {
    Transaction tx(db);
    if (Outcome<> s = db.exec(QStringLiteral("DELETE FROM kept_figure")); !s)
        return s;
    if (Outcome<> s = db.execScript(fillSql()); !s)
        return s;
    return tx.commit();
}

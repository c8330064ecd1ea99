/*
 * Builds the old program's shop as JetWriter tables for the tests of moving in. The helpers make
 * the column definitions. empty() gives the rows every shop has, and typical() adds books, members
 * and rentals to them. tables() pairs each row list with its columns in the order the header's
 * comments give, so every row must list its values in that order. write() hands the tables to
 * JetWriter with a fixed password.
 */
#include "OldShop.h"

#include <QDate>
#include <QDateTime>

using JetWriter::Column;
using JetWriter::Type;

namespace {

// The length is in characters, 50 unless given.
Column text(const char* name, int length = 50) {
    return {QString::fromUtf8(name), Type::Text, length};
}
Column money(const char* name) {
    return {QString::fromUtf8(name), Type::Currency};
}
Column date(const char* name) {
    return {QString::fromUtf8(name), Type::DateTime};
}
Column number(const char* name) {
    return {QString::fromUtf8(name), Type::Long};
}
// The length 0 is ignored, since the column is not Text. Access numbers the rows unless a row
// gives its own id.
Column id() {
    return {QStringLiteral("id"), Type::Long, 0, true};
}

// nextAutoNumber stays 0 (one past the largest id) and no rows are made, unless the caller sets
// them afterwards.
JetWriter::Table table(const char* name, QList<Column> columns, QList<QVariantList> rows) {
    JetWriter::Table t;
    t.name = QString::fromUtf8(name);
    t.columns = std::move(columns);
    t.rows = std::move(rows);
    return t;
}

} // namespace

OldShop OldShop::empty() {
    OldShop s;
    // The second operator's password is NULL.
    s.operators = {{1, QStringLiteral("书店老板"), QStringLiteral("老板密码8")},
                   {2, QStringLiteral("书店员工"), QVariant()}};
    s.earnings = {{1, 0.0}};
    s.types = {{1, QStringLiteral("01"), QStringLiteral("武侠类")},
               {2, QStringLiteral("02"), QStringLiteral("言情类")}};
    // Three kinds with three captions each make nine rows: width 80+i, alignment 0, picture index
    // -1, position i, shown unless i is 2. For example, kind 2 with i 2 gives {"书名", 82, 0, -1, 2,
    // false, 2}.
    const char* captions[] = {"序号", "图书编号", "书名"};
    for (int kind = 1; kind <= 3; ++kind)
        for (int i = 0; i < 3; ++i)
            s.layouts.append({QString::fromUtf8(captions[i]), 80 + i, 0, -1, i, i != 2, kind});
    return s;
}

OldShop OldShop::typical() {
    // Starting from empty() keeps its operators, types and layouts. The earnings row is replaced
    // further down.
    OldShop s = empty();
    QString remark;
    // Thirty CRLF-ended lines, a long value for the Memo column bz.
    for (int i = 0; i < 30; ++i)
        remark += QStringLiteral("第%1行备注：书角有折痕\r\n").arg(i);
    // Book 2 gives its date with a time of day and an empty, not NULL, smpy. Book 3 has no date
    // and a rent of 12.345.
    s.books = {
        {1, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), QDate(2005, 1, 5),
         QStringLiteral("三联版"), QStringLiteral("武侠类"), 0.1, 28.5, 12, QStringLiteral("金庸"),
         QStringLiteral("甲架三层"), remark, QStringLiteral("出借")},
        {2, QStringLiteral("1-2"), QStringLiteral("天龙八部"), QString(), QDateTime(QDate(2005, 1, 5), QTime(9, 15)),
         QVariant(), QStringLiteral("武侠类"), 0.7, 28.5, 3, QVariant(), QVariant(), QVariant(),
         QStringLiteral("在库")},
        {3, QStringLiteral("2-1"), QStringLiteral("围城"), QStringLiteral("WC"), QVariant(), QVariant(),
         QStringLiteral("言情类"), 12.345, 99999.99, 0, QStringLiteral("钱锺书"), QVariant(), QVariant(),
         QStringLiteral("在库")},
    };
    // The member ids 1 and 5 are not consecutive.
    s.members = {
        {1, QStringLiteral("A001"), QStringLiteral("张三"), QStringLiteral("ZS"), QStringLiteral("男"),
         QStringLiteral("VIP会员"), 150.5, 7, QDate(2010, 3, 1), QStringLiteral("13800000000"),
         QStringLiteral("身份证"), QStringLiteral("北京路1号")},
        {5, QStringLiteral("A005"), QStringLiteral("李四"), QString(), QStringLiteral("女"), QStringLiteral("初级会员"),
         20.0, 2, QVariant(), QVariant(), QVariant(), QVariant()},
    };
    // Each rental names a member and a book given above: A001 or A005, and 1-1, 2-1 or 1-2.
    s.rentals = {
        // out: 未还 未清, deposit held
        {10, QStringLiteral("A001"), QStringLiteral("1-1"), 0.5, QDate(2026, 3, 1), 30.0, QStringLiteral("旧"),
         QStringLiteral("未还"), QVariant(), QVariant(), QVariant(), QStringLiteral("未清")},
        // returned on credit: 已还 未清
        {11, QStringLiteral("A005"), QStringLiteral("2-1"), 0.4, QDate(2026, 2, 1), 0.0, QStringLiteral("新"),
         QStringLiteral("已还"), QDate(2026, 2, 11), 10, 4.0, QStringLiteral("未清")},
        // closed
        {12, QStringLiteral("A001"), QStringLiteral("1-2"), 0.3, QDate(2026, 1, 1), 0.0, QStringLiteral("旧"),
         QStringLiteral("已还"), QDate(2026, 1, 3), 2, 0.6, QStringLiteral("已清")},
    };
    s.earnings = {{1, 1234.56}};
    s.nextRental = 40; // rentals up to 39 were cleared by the old ledger clearing
    return s;
}

QList<JetWriter::Table> OldShop::tables() const {
    // zjk is built separately because only it takes nextRental; the other tables keep 0.
    JetWriter::Table rentalTable =
        table("zjk",
              {id(), text("hyid", 10), text("tsid", 20), money("rzj"), date("jsrq"), money("bsyj"), text("xjs", 2),
               text("hf", 4), date("hsrq"), number("zjts"), money("hjzj"), text("qf", 4)},
              rentals);
    rentalTable.nextAutoNumber = nextRental;
    return {
        table("tsk",
              {id(),
               text("tsid", 20),
               text("sm", 100),
               text("smpy", 50),
               date("rkrq"),
               text("bb"),
               text("lx"),
               money("zj"),
               money("dj"),
               number("bjcs"),
               text("zz"),
               text("wz"),
               {QStringLiteral("bz"), Type::Memo},
               text("cjh", 4)},
              books),
        table("hyk",
              {id(), text("hyid", 10), text("hyxm"), text("xmpy"), text("hyxb", 2), text("hylx", 10), money("zfje"),
               number("jsbs"), date("djrq"), text("lxhm"), text("yxzj"), text("lxdz", 100)},
              members),
        rentalTable,
        table("tslx", {id(), text("bh", 10), text("mc")}, types),
        table("yfk", {number("id"), text("yfm"), text("yfmm")}, operators),
        table("kbt", {number("id"), money("ye")}, earnings),
        table("窗口设置",
              {text("标题"),
               number("列宽"),
               number("对齐"),
               number("图片索引"),
               number("位置"),
               {QStringLiteral("显示否"), Type::Bool},
               number("类型")},
              layouts),
    };
}

// Every version is written with the same database password.
bool OldShop::write(const QString& path, JetWriter::Version version) const {
    return JetWriter::write(path, tables(), QStringLiteral("5274"), version);
}

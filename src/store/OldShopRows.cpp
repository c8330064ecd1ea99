/*
 * Turns rows read from the old shop's Access file into this program's values, table by table, and
 * records each rule a row breaks in a problem list that the caller owns. The static column list
 * kOldColumns is grouped once into TableShapes. For each old table, the caller looks up its shape,
 * calls mapColumns to find where each expected column sits, and hands RowChecks the old column
 * types. It then passes every row through convertRow and RowChecks::count. Column positions inside
 * a shape follow kOldColumns' order, and both the pinyin step and count's fixed indices depend on
 * that order. finish runs once after all tables.
 */
#include "store/OldShopRows.h"

#include "common/Money.h"
#include "common/Numbers.h"
#include "common/Pinyin.h"
#include "store/Database.h"
#include "store/ShopWords.h"

#include <QDate>

#include <cmath>
#include <cstring>

using OldShopImport::Figures;
using OldShopImport::Problem;

namespace OldShopRows {

namespace {

// Table and column names here are UTF-8 literals, some of them Chinese, so they become QString
// through UTF-8.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// One entry of kOldColumns. Entries of one table must stand next to each other, because grouped()
// opens a new table only when the name changes from the previous entry.
struct OldColumn {
    const char* table;
    const char* name;
    Kind kind;
};

// The old program's tables, column by column in their order: table, column, kind.
constexpr OldColumn kOldColumns[] = {
    {"tsk", "id", Kind::Id},
    {"tsk", "tsid", Kind::Text},
    {"tsk", "sm", Kind::Text},
    {"tsk", "smpy", Kind::Text},
    {"tsk", "rkrq", Kind::Date},
    {"tsk", "bb", Kind::Text},
    {"tsk", "lx", Kind::Text},
    {"tsk", "zj", Kind::Money},
    {"tsk", "dj", Kind::Money},
    {"tsk", "bjcs", Kind::Integer},
    {"tsk", "zz", Kind::Text},
    {"tsk", "wz", Kind::Text},
    {"tsk", "bz", Kind::Text},
    {"tsk", "cjh", Kind::Text},
    {"hyk", "id", Kind::Id},
    {"hyk", "hyid", Kind::Text},
    {"hyk", "hyxm", Kind::Text},
    {"hyk", "xmpy", Kind::Text},
    {"hyk", "hyxb", Kind::Text},
    {"hyk", "hylx", Kind::Text},
    {"hyk", "zfje", Kind::Money},
    {"hyk", "jsbs", Kind::Integer},
    {"hyk", "djrq", Kind::Date},
    {"hyk", "lxhm", Kind::Text},
    {"hyk", "yxzj", Kind::Text},
    {"hyk", "lxdz", Kind::Text},
    {"zjk", "id", Kind::Id},
    {"zjk", "hyid", Kind::Text},
    {"zjk", "tsid", Kind::Text},
    {"zjk", "rzj", Kind::Money},
    {"zjk", "jsrq", Kind::Date},
    {"zjk", "bsyj", Kind::Money},
    {"zjk", "xjs", Kind::Text},
    {"zjk", "hf", Kind::Text},
    {"zjk", "hsrq", Kind::Date},
    {"zjk", "zjts", Kind::Integer},
    {"zjk", "hjzj", Kind::Money},
    {"zjk", "qf", Kind::Text},
    {"tslx", "id", Kind::Id},
    {"tslx", "bh", Kind::Text},
    {"tslx", "mc", Kind::Text},
    {"yfk", "id", Kind::Id},
    {"yfk", "yfm", Kind::Text},
    {"yfk", "yfmm", Kind::Password},
    {"kbt", "id", Kind::Id},
    {"kbt", "ye", Kind::Money},
    {"窗口设置", "id", Kind::Id},
    {"窗口设置", "标题", Kind::Text},
    {"窗口设置", "列宽", Kind::Integer},
    {"窗口设置", "对齐", Kind::Integer},
    {"窗口设置", "图片索引", Kind::Integer},
    {"窗口设置", "位置", Kind::Integer},
    {"窗口设置", "显示否", Kind::YesNo},
    {"窗口设置", "类型", Kind::Integer},
};

// The layouts are read by kind and position; their row numbers never show.
constexpr const char* kLayouts = "窗口设置";

// Grouped by table, with the names as text once: every row and every cell
// names its table and column.
std::vector<TableShape> grouped() {
    // Example: the 14 tsk entries make one shape of 14 columns, and the first hyk entry differs
    // from "tsk", so it opens the next shape. hasId is false only for the layouts table, so a
    // missing or null id there is no refusal.
    std::vector<TableShape> shapes;
    for (const OldColumn& c : kOldColumns) {
        if (shapes.empty() || std::strcmp(shapes.back().table, c.table) != 0)
            shapes.push_back({c.table, {}, std::strcmp(c.table, kLayouts) != 0, q(c.table)});
        shapes.back().columns.push_back({c.name, c.kind, q(c.name)});
    }
    return shapes;
}

const std::vector<TableShape>& shapes() {
    // Built on first use and never changed afterwards, so the references that tableShape hands out
    // stay valid for the program's life.
    static const std::vector<TableShape> all = grouped();
    return all;
}

// What a numbered row (a book or a member) must hold, and what is said when it does not.
struct NumberedRules {
    const char* noNumber;
    const char* noName;
    // Index into the converted row of the column whose value must be one of flagWords; count()
    // passes 13 (cjh) for tsk and 5 (hylx) for hyk.
    int flagColumn;
    // Held by reference, so the list passed in must outlive the rules object.
    const QStringList& flagWords;
    const char* numberColumn;
    const char* twice;
};

// Day 0 of the old file's date numbers: the whole part counts days from it, and the fraction is
// the time of day.
const QDate kEpoch(1899, 12, 30);

// Shows a raw old value the way the problem report prints it. Example: Currency 123456
// (ten-thousandths) gives "12.3456", and DateTime 45000.5 gives the date 45000 days after kEpoch
// followed by 12:00:00.
QString oldText(const QVariant& v, AccessFile::ColumnType type) {
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (type) {
    case AccessFile::ColumnType::Currency:
        return QString::number(double(v.toLongLong()) / 10000.0, 'f', 4);
    case AccessFile::ColumnType::Number:
        return Numbers::general(v.toDouble());
    case AccessFile::ColumnType::DateTime: {
        const double d = v.toDouble();
        const double days = std::trunc(d);
        // The fraction is taken as a positive part of a day and rounded to whole seconds. The %
        // 86400 turns a fraction that rounds up to a full day into 00:00:00 on the same date.
        const qint64 seconds = std::llround(std::fabs(d - days) * 86400.0);
        return kEpoch.addDays(qint64(days)).toString(Qt::ISODate) + QLatin1Char(' ') +
               QTime(0, 0).addSecs(int(seconds % 86400)).toString(QStringLiteral("HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}

// Only the part before the first space counts, so "2021-3-7 00:00:00" reads as 7 March 2021. Month
// and day may have one or two digits, joined by -, / or ., and any other form gives an invalid
// date.
QDate parseDateText(const QString& text) {
    const QString t = text.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const QString& form : {QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy.M.d")}) {
        const QDate d = QDate::fromString(t, form);
        if (d.isValid())
            return d;
    }
    return {};
}

// A null value is never one of the known words, so a missing flag is reported just like an unknown
// one.
bool isOneOf(const QVariant& v, const QStringList& words) {
    return !v.isNull() && words.contains(v.toString());
}

// The flags' known words.
const QStringList kBookStates = {BookStates::OnShelf, BookStates::Lent, BookStates::Lost};
const QStringList& kMemberTypes = MemberTypes::all;
const QStringList kNewOld = {BookAge::New, BookAge::Old};
const QStringList kReturned = {RentalFlags::Out, RentalFlags::Returned};
const QStringList kSettled = {RentalFlags::Unpaid, RentalFlags::Paid};

// Whether yuan as written (to 15 significant digits) hold a fraction of a fen.
bool fractionOfFen(double yuan) {
    const double fen = yuan * 100.0;
    // A whole number of fen that prints as itself needs no printing.
    if (fen == std::trunc(fen) && std::fabs(fen) < 1e15)
        return false;
    // As written: 12.345 is 12.3449999… in binary and still a fraction of a fen.
    const double asWritten = QByteArray::number(fen, 'g', 15).toDouble();
    // A product a hair off a whole number, such as 1233.9999999999998, prints as 1234 and so
    // counts as whole fen. Only a fraction that survives 15 digits is reported.
    return asWritten != std::trunc(asWritten);
}

Money moneyOf(const QVariant& v) {
    // Values in a converted row are already fen. A null gives a default-constructed Money, which
    // the figures add like any other value.
    return v.isNull() ? Money() : Money::fromFen(v.toLongLong());
}

} // namespace

// Looks the shape up by the table's name, case-sensitively. A name that matches none yields the
// first shape (tsk), so callers must pass only the old program's table names.
const TableShape& tableShape(const QString& table) {
    for (const TableShape& s : shapes())
        if (s.text == table)
            return s;
    return shapes().front();
}

// Builds map in shape order, one entry per expected column, and reports columns on either side
// that have no partner. The whole table is refused when an expected column has a type AccessFile
// cannot read, or when a table with ids has no id column. A missing non-id column only adds a
// problem, and its cells import as null. problems is appended to, never cleared.
Outcome<> mapColumns(const TableShape& shape, const QList<AccessFile::Column>& old, ColumnMap* map,
                     QList<Problem>* problems) {
    map->clear();
    QList<bool> used(old.size(), false);
    for (const ColumnShape& c : shape.columns) {
        int found = -1;
        // Names match case-insensitively and the loop keeps the last match: with both ID and id
        // present, the later one is used and the earlier one is reported as not imported.
        for (int i = 0; i < old.size(); ++i)
            if (old[i].name.compare(q(c.name), Qt::CaseInsensitive) == 0)
                found = i;
        if (found >= 0 && old[found].type == AccessFile::ColumnType::Unsupported)
            return Outcome<>::failure(
                QStringLiteral("旧表 %1 的列 %2 是本程序读不了的类型，没有导入。").arg(q(shape.table), q(c.name)));
        // The layouts table may lack id. Its map entry then stays -1 and no problem is noted,
        // because kind Id is also excluded from the next check.
        if (found < 0 && c.kind == Kind::Id && shape.hasId)
            return Outcome<>::failure(
                QStringLiteral("旧表 %1 没有 id 列，编号无法保留，没有导入。").arg(q(shape.table)));
        if (found < 0 && !(c.kind == Kind::Id))
            problems->append({q(shape.table), QString(), q(c.name), QString(), QStringLiteral("旧表没有这一列"),
                              QStringLiteral("每行都导入为空")});
        if (found >= 0)
            used[found] = true;
        map->append(found);
    }
    // Old columns that no expected column claimed are listed as problems, but they are no refusal.
    for (int i = 0; i < old.size(); ++i)
        if (!used[i])
            problems->append({q(shape.table), QString(), old[i].name, QString(), QStringLiteral("本程序没有这一列"),
                              QStringLiteral("这一列没有导入，旧数据库里仍在")});
    return Outcome<>::success();
}

// Fills row->values with exactly one value per column of the shape, in shape order, including null
// for columns missing from the old table. The value's own runtime type decides how it is read. The
// one exception is Currency money, which needs checks->oldType, so setColumns must already hold
// this table's columns. It fails, leaving row half-filled, only on a null or non-integer id in a
// table with ids.
Outcome<> convertRow(const TableShape& shape, const ColumnMap& map, const QVariantList& old, ConvertedRow* row,
                     RowChecks* checks) {
    row->values.clear();
    row->values.reserve(qsizetype(shape.columns.size()));
    row->id.clear();
    const QString& table = shape.text;
    // The row's number first: every note names it.
    for (size_t i = 0; i < shape.columns.size(); ++i)
        if (shape.columns[i].kind == Kind::Id && map[int(i)] >= 0)
            row->id = old.value(map[int(i)]).isNull() ? QString() : old.value(map[int(i)]).toString();
    for (size_t i = 0; i < shape.columns.size(); ++i) {
        const ColumnShape& c = shape.columns[i];
        const int at = map[int(i)];
        const QString& column = c.text;
        if (at < 0) {
            row->values.append(QVariant());
            continue;
        }
        const QVariant v = old.value(at);
        // The old column's type is not known here; the value's own type tells.
        const int t = v.metaType().id();
        auto note = [&](const QString& value, const QString& what, const QString& done) {
            checks->note(table, row->id, column, value, what, done);
        };
        // A null stays null for every kind but Password, which goes on so that the missing
        // password gets noted. Only a table with ids refuses a null id.
        if (v.isNull() && c.kind != Kind::Password) {
            if (c.kind == Kind::Id && shape.hasId)
                return Outcome<>::failure(QStringLiteral("旧表 %1 有一行没有编号（id），没有导入。").arg(table));
            row->values.append(QVariant());
            continue;
        }
        switch (c.kind) {
        case Kind::Id:
        case Kind::Integer: {
            // Example: 3.6 in an Integer column is noted and stored as 4, and llround rounds
            // halves away from zero, so 2.5 gives 3. The same 3.6 as an id refuses the table.
            if (t == QMetaType::Double) {
                const double d = v.toDouble();
                if (c.kind == Kind::Id && d != std::trunc(d))
                    return Outcome<>::failure(
                        QStringLiteral("旧表 %1 的编号 %2 不是整数，没有导入。").arg(table).arg(d));
                if (d != std::trunc(d))
                    note(Numbers::general(d), QStringLiteral("不是整数"), QStringLiteral("四舍五入后导入"));
                row->values.append(QVariant(qint64(std::llround(d))));
            } else if (t == QMetaType::QString) {
                bool ok = false;
                // Text is trimmed first, so " 42 " reads as 42. Text that is no whole number, such
                // as "4.0", becomes null with a note, or refuses the table when it is the id.
                const qint64 n = v.toString().trimmed().toLongLong(&ok);
                if (!ok && c.kind == Kind::Id)
                    return Outcome<>::failure(
                        QStringLiteral("旧表 %1 的编号 %2 不是整数，没有导入。").arg(table, v.toString()));
                if (!ok)
                    note(v.toString(), QStringLiteral("不是整数"), QStringLiteral("导入为空"));
                row->values.append(ok ? QVariant(n) : QVariant());
            } else if (t == QMetaType::Bool) {
                row->values.append(QVariant(qint64(v.toBool() ? 1 : 0)));
            } else {
                // Any other type is read through toLongLong.
                row->values.append(QVariant(v.toLongLong()));
            }
            break;
        }
        case Kind::Text:
            // Numbers are printed through Numbers::general and booleans become "1" or "0", so
            // every Text cell leaves as a string or null.
            if (t == QMetaType::QString)
                row->values.append(v);
            else if (t == QMetaType::Double)
                row->values.append(QVariant(Numbers::general(v.toDouble())));
            else if (t == QMetaType::Bool)
                row->values.append(QVariant(v.toBool() ? QStringLiteral("1") : QStringLiteral("0")));
            else
                row->values.append(QVariant(v.toString()));
            break;
        case Kind::Money: {
            qint64 fen = 0;
            bool rounded = false;
            QString shown;
            // Example: Currency 123456 ten-thousandths is 12.3456 yuan; 123456 % 100 is 56, so the
            // sub-fen part is noted along with the rounded amount. A LongLong that does not come
            // from a Currency column falls to the last branch.
            if (t == QMetaType::LongLong && checks->oldType(at) == AccessFile::ColumnType::Currency) {
                const qint64 ten = v.toLongLong();
                fen = Money::fromTenThousandths(ten).fen();
                rounded = ten % 100 != 0;
                shown = oldText(v, AccessFile::ColumnType::Currency);
            } else if (t == QMetaType::Double || t == QMetaType::QString) {
                bool ok = true;
                // Doubles and text both count as yuan. Text that does not parse, and infinities or
                // NaN, become null with a note rather than a number.
                const double d = t == QMetaType::Double ? v.toDouble() : v.toString().trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(d)) {
                    note(v.toString(), QStringLiteral("不是金额"), QStringLiteral("导入为空"));
                    row->values.append(QVariant());
                    break;
                }
                fen = Money::fromStored(d).fen();
                rounded = fractionOfFen(d);
                shown = Numbers::general(d);
            } else {
                // Other values are taken as whole yuan, so 5 becomes 500 fen with nothing to round
                // or note.
                fen = v.toLongLong() * 100;
            }
            if (rounded)
                note(shown, QStringLiteral("不是整分的金额"),
                     QStringLiteral("四舍五入为 %1").arg(Money::fromFen(fen).twoDecimals()));
            row->values.append(QVariant(fen));
            break;
        }
        case Kind::Date: {
            // Example: 45000.25 keeps day 45000 and notes the 06:00:00 time part; a value with no
            // time part is stored without a note.
            if (t == QMetaType::Double) {
                const double d = v.toDouble();
                const double days = std::trunc(d);
                const qint64 seconds = std::llround(std::fabs(d - days) * 86400.0);
                if (seconds % 86400 != 0)
                    note(oldText(v, AccessFile::ColumnType::DateTime), QStringLiteral("日期带有时间"),
                         QStringLiteral("只导入日期部分"));
                row->values.append(QVariant(kEpoch.addDays(qint64(days))));
            } else {
                // An unreadable text date is kept as the text itself, so a Date cell may hold a
                // string instead of a QDate.
                const QDate date = parseDateText(v.toString());
                if (date.isValid()) {
                    row->values.append(QVariant(date));
                } else {
                    note(v.toString(), QStringLiteral("读不出日期"), QStringLiteral("原样导入为文字"));
                    row->values.append(QVariant(v.toString()));
                }
            }
            break;
        }
        case Kind::YesNo:
            // A bool counts as it is. Any other value is true when its integer value is non-zero,
            // so 2 and -1 both store 1.
            row->values.append(QVariant(qint64(t == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0)));
            break;
        case Kind::Password:
            // The old file kept it in the clear; only its hash is ever written
            // (made as the row is bound: the hash takes a while, and the rows
            // after it can be read meanwhile).
            if (v.isNull())
                note(QString(), QStringLiteral("没有密码"), QStringLiteral("导入为空密码"));
            row->values.append(QVariant(v.isNull() ? QString() : v.toString()));
            break;
        }
    }
    // Pinyin keys as the old program stored them; made only where empty.
    auto fillPinyin = [&](int key, int from) {
        // Runs after every column is converted, at positions fixed by kOldColumns: sm and smpy in
        // tsk, hyxm and xmpy in hyk. A key that is null or empty text is made from the name when
        // the name is not null, and each filled key is noted with what it was given.
        const QVariant& k = row->values[key];
        if ((k.isNull() || k.toString().isEmpty()) && !row->values[from].isNull()) {
            row->values[key] = Pinyin::initials(row->values[from].toString());
            checks->note(table, row->id, shape.columns[size_t(key)].text, QString(), QStringLiteral("拼音为空"),
                         QStringLiteral("按名称生成 %1").arg(row->values[key].toString()));
        }
    };
    // Books and members keep the pinyin of their title or name in column 3.
    if (table == QStringLiteral("tsk") || table == QStringLiteral("hyk"))
        fillPinyin(3, 2);
    return Outcome<>::success();
}

// Appends to the problem list given at construction. That list stays the caller's and must outlive
// this object.
void RowChecks::note(const QString& table, const QString& id, const QString& column, const QString& value,
                     const QString& what, const QString& done) {
    m_problems->append({table, id, column, value, what, done});
}

// Reads the converted values at fixed positions, so it must see the row exactly as convertRow made
// it. Book and member numbers are uppercased, so "a1" and "A1" clash. Rentals are checked against
// the numbers counted so far, so tsk and hyk must be counted before zjk, or every rental is
// reported. Any table other than the six named ones counts as a layout row.
void RowChecks::count(const TableShape& shape, const ConvertedRow& row, Figures* found) {
    const QString& table = shape.text;
    const QVariantList& v = row.values;
    auto text = [&v](int i) { return v[i].isNull() ? QString() : v[i].toString(); };
    auto required = [&](int i, const char* what) {
        if (text(i).isEmpty())
            note(table, row.id, shape.columns[size_t(i)].text, v[i].isNull() ? QStringLiteral("NULL") : QString(),
                 q(what), QStringLiteral("照原样导入"));
    };
    auto flag = [&](int i, const QStringList& words) {
        if (!isOneOf(v[i], words))
            note(table, row.id, shape.columns[size_t(i)].text, v[i].isNull() ? QStringLiteral("NULL") : text(i),
                 QStringLiteral("不认识的标记"), QStringLiteral("照原样导入；本程序的列表和计数不会把它算在内"));
    };
    // A book or a member: number and name given, flag known, number not used before.
    auto numbered = [&](QSet<QString>& seen, const NumberedRules& r) {
        required(1, r.noNumber);
        required(2, r.noName);
        flag(r.flagColumn, r.flagWords);
        // An empty number skips the duplicate check, because required has already reported it.
        const QString key = text(1).toUpper();
        if (!key.isEmpty() && seen.contains(key))
            note(table, row.id, q(r.numberColumn), text(1), q(r.twice),
                 QStringLiteral("照原样导入；请改掉其中一个编号"));
        seen.insert(key);
    };
    if (table == QStringLiteral("tsk")) {
        ++found->books;
        numbered(m_books, {"没有图书编号", "没有书名", 13, kBookStates, "tsid", "图书编号重复"});
    } else if (table == QStringLiteral("hyk")) {
        ++found->members;
        numbered(m_members, {"没有会员编号", "没有姓名", 5, kMemberTypes, "hyid", "会员编号重复"});
        // zfje holds fen from convertRow. A negative balance is reported but still added to
        // balances.
        const Money balance = moneyOf(v[6]);
        if (balance.isNegative())
            note(table, row.id, QStringLiteral("zfje"), balance.twoDecimals(), QStringLiteral("帐户余额是负数"),
                 QStringLiteral("照原样导入"));
        found->balances = found->balances + balance;
    } else if (table == QStringLiteral("zjk")) {
        ++found->rentals;
        if (!m_members.contains(text(1).toUpper()))
            note(table, row.id, QStringLiteral("hyid"), text(1), QStringLiteral("租借的会员不存在"),
                 QStringLiteral("照原样导入；这条记录不会出现在租借列表里"));
        if (!m_books.contains(text(2).toUpper()))
            note(table, row.id, QStringLiteral("tsid"), text(2), QStringLiteral("租借的图书不存在"),
                 QStringLiteral("照原样导入；这条记录不会出现在租借列表里"));
        if (v[4].isNull())
            note(table, row.id, QStringLiteral("jsrq"), QStringLiteral("NULL"), QStringLiteral("没有借书日期"),
                 QStringLiteral("照原样导入"));
        flag(6, kNewOld);
        flag(7, kReturned);
        flag(11, kSettled);
        found->deposits = found->deposits + moneyOf(v[5]);
        // booksOut counts rentals whose hf says out. credit adds hjzj only for rentals that are
        // returned (hf) and unpaid (qf). Example: a returned, unpaid rental with 350 fen adds 3.50
        // to credit, while one still out adds nothing there but one to booksOut.
        if (text(7) == RentalFlags::Out)
            ++found->booksOut;
        if (text(7) == RentalFlags::Returned && text(11) == RentalFlags::Unpaid)
            found->credit = found->credit + moneyOf(v[10]);
    } else if (table == QStringLiteral("tslx")) {
        ++found->types;
    } else if (table == QStringLiteral("yfk")) {
        ++found->operators;
        // Operator ids are collected for finish(), which needs ids 1 and 2.
        m_operators.insert(v[0].toLongLong());
    } else if (table == QStringLiteral("kbt")) {
        ++found->earnings;
        // Only the kbt row with id 1 supplies income; other rows are counted but their ye is not
        // read. A later row with id 1 would replace the earlier income.
        if (v[0].toLongLong() == 1) {
            found->income = moneyOf(v[1]);
            m_earningsRow = true;
        }
    } else {
        ++found->layouts;
    }
}

// Call once after every table's rows have gone through count. It fails when operator 1 or 2, or
// the kbt row with id 1, never came by.
Outcome<> RowChecks::finish() const {
    if (!m_operators.contains(1) || !m_operators.contains(2))
        return Outcome<>::failure(QStringLiteral("旧数据库里缺少操作员（书店老板、书店员工），没有导入。"));
    if (!m_earningsRow)
        return Outcome<>::failure(QStringLiteral("旧数据库的 kbt 表里没有收入那一行（id 1），没有导入。"));
    return Outcome<>::success();
}

} // namespace OldShopRows

#include "app/SpreadsheetImport.h"

#include "books/BookCatalog.h"
#include "common/Pinyin.h"
#include "members/Member.h"
#include "members/MemberRegistry.h"
#include "store/AppContext.h"

#include <QDate>

namespace {

// caption names the field in fields() and in the problem list. headers are the alternative header
// texts that guess tries in order.
struct FieldShape {
    const char* caption;
    bool required;
    std::initializer_list<const char*> headers; // header texts that name the field
};

// Books: the columns of the book window; 册数 copies of each row.
const FieldShape kBookFields[] = {
    {"图书编号", false, {"图书编号", "编号", "书号"}},
    {"书名", true, {"书名", "名称", "图书名称"}},
    {"作者", false, {"作者", "著者", "图书作者"}},
    {"类型", false, {"类型", "图书类型", "分类"}},
    {"单价", false, {"单价", "价格", "定价", "图书单价"}},
    {"日租金", false, {"日租金", "租金"}},
    {"入库日期", false, {"入库日期", "日期"}},
    {"版本", false, {"版本", "图书版本", "出版社"}},
    {"书架位置", false, {"书架位置", "位置"}},
    {"备注", false, {"备注"}},
    {"册数", false, {"册数", "数量", "本数"}},
    {"拼音", false, {"拼音"}},
};
// Each enumerator is the position of its field in kBookFields and in a Mapping, so the two orders
// must stay the same.
enum BookField { BNumber, BTitle, BAuthor, BType, BPrice, BRent, BDate, BEdition, BShelf, BNote, BCopies, BPinyin };

const FieldShape kMemberFields[] = {
    {"会员编号", true, {"会员编号", "编号", "卡号"}},
    {"姓名", true, {"姓名", "名字"}},
    {"性别", false, {"性别"}},
    {"会员类型", false, {"会员类型", "类型"}},
    {"帐户金额", false, {"帐户金额", "账户金额", "余额", "金额"}},
    {"登记日期", false, {"登记日期", "日期"}},
    {"联系号码", false, {"联系号码", "电话", "手机", "联系电话"}},
    {"有效证件", false, {"有效证件", "证件"}},
    {"联系地址", false, {"联系地址", "地址"}},
    {"拼音", false, {"拼音"}},
};
// The same rule holds for kMemberFields.
enum MemberField { MNumber, MName, MSex, MType, MBalance, MDate, MPhone, MDocument, MAddress, MPinyin };

// The most copies one row may ask for; a typo such as 1000 instead of 10 is a problem.
constexpr int kMostCopies = 999;

// Only the text before the first space is read, so a trailing time of day is ignored. The forms
// are tried in order and the first valid date wins; when none fits, the result is an invalid
// QDate.
QDate readDate(const QString& text) {
    const QString t = text.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const QString& form : {QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy.M.d"),
                                QStringLiteral("yyyyMMdd"), QStringLiteral("yyyy年M月d日")}) {
        const QDate d = QDate::fromString(t, form);
        if (d.isValid())
            return d;
    }
    return {};
}

// Books and members keep their remembered columns under separate keys of the 导入 section.
QString configKey(SpreadsheetImport::Kind kind) {
    return kind == SpreadsheetImport::Kind::Books ? QStringLiteral("图书列") : QStringLiteral("会员列");
}

} // namespace

QList<SpreadsheetImport::Field> SpreadsheetImport::fields(Kind kind) {
    QList<Field> out;
    if (kind == Kind::Books)
        for (const FieldShape& f : kBookFields)
            out.append({QString::fromUtf8(f.caption), f.required});
    else
        for (const FieldShape& f : kMemberFields)
            out.append({QString::fromUtf8(f.caption), f.required});
    return out;
}

// For each field, a remembered header name at the same position wins if this header still has it;
// otherwise the aliases are tried in order. Headers are compared trimmed, and indexOf takes the
// first of equal names. With a header of 书名 and 价格, the title maps to column 0, the price to 1 and
// every other field to -1.
SpreadsheetImport::Mapping SpreadsheetImport::guess(const QStringList& header) const {
    QStringList trimmed;
    for (const QString& h : header)
        trimmed.append(h.trimmed());
    const QStringList remembered =
        m_ctx.config().read(QStringLiteral("导入"), configKey(m_kind)).split(QLatin1Char('|'));
    Mapping mapping;
    const bool books = m_kind == Kind::Books;
    const qsizetype count = books ? std::size(kBookFields) : std::size(kMemberFields);
    for (qsizetype i = 0; i < count; ++i) {
        const FieldShape& shape = books ? kBookFields[i] : kMemberFields[i];
        int column = -1;
        if (i < remembered.size() && !remembered[i].isEmpty())
            column = int(trimmed.indexOf(remembered[i]));
        for (const char* name : shape.headers)
            if (column < 0)
                column = int(trimmed.indexOf(QString::fromUtf8(name)));
        mapping.append(column);
    }
    return mapping;
}

// Saves one name per field, joined by '|', with an empty name for an unmapped column. The i-th
// saved name therefore lines up with field i when guess reads it back.
Outcome<> SpreadsheetImport::remember(const QStringList& header, const Mapping& mapping) {
    QStringList names;
    for (int column : mapping)
        names.append(column >= 0 && column < header.size() ? header[column].trimmed() : QString());
    return m_ctx.config().write(QStringLiteral("导入"), configKey(m_kind), names.join(QLatin1Char('|')));
}

// An unmapped field, a field past the end of the mapping or a row too short for the column all
// give an empty string, which the callers treat as not filled in.
QString SpreadsheetImport::value(const QStringList& row, const Mapping& mapping, int field) const {
    const int column = mapping.value(field, -1);
    return column >= 0 && column < row.size() ? row[column].trimmed() : QString();
}

SpreadsheetImport::Checked SpreadsheetImport::check(const CsvText::Table& table, const Mapping& mapping) const {
    Checked checked;
    Database& db = m_ctx.db();
    const bool books = m_kind == Kind::Books;
    // A book number counts as used when any tsk id begins with it plus '-'. A member number counts
    // as used when hyid equals it.
    Statement used =
        db.prepare(books ? QStringLiteral("SELECT count(*) FROM tsk WHERE substr(tsid, 1, length(?) + 1) = ? || '-'")
                         : QStringLiteral("SELECT count(*) FROM hyk WHERE hyid = ?"));
    // Holds the upper-cased numbers of earlier rows, so a number repeated in the file, in either
    // case, flags its second and later rows.
    QSet<QString> seen;
    for (int r = 1; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        const int line = r + 1;
        ++checked.rows;
        auto problem = [&](int field, const QString& what) {
            const QList<Field> f = fields();
            checked.problems.append({line, f.value(field).caption, value(row, mapping, field), what});
            checked.badLines.insert(line);
        };
        auto money = [&](int field, bool mayBeNegative) {
            const QString text = value(row, mapping, field);
            if (text.isEmpty())
                return;
            // The balance may carry a minus sign; prices and rents must pass BookCatalog::money.
            const bool ok = mayBeNegative ? bool(Money::parse(text, Money::Sign::MayBeNegative))
                                          : BookCatalog::money(text).has_value();
            if (!ok)
                problem(field, QStringLiteral("金额不对"));
        };
        auto date = [&](int field) {
            const QString text = value(row, mapping, field);
            if (!text.isEmpty() && !readDate(text).isValid())
                problem(field, QStringLiteral("日期读不出来"));
        };
        auto numberUsed = [&](int field) {
            const QString number = value(row, mapping, field);
            if (number.isEmpty())
                return;
            const QString key = number.toUpper();
            used.reset();
            if (books)
                used.bindAll(number, number);
            else
                used.bindAll(number);
            if (seen.contains(key) || (used.next() && used.integer(0) > 0))
                problem(field, QStringLiteral("编号已经用过"));
            seen.insert(key);
        };
        if (books) {
            if (value(row, mapping, BTitle).isEmpty())
                problem(BTitle, QStringLiteral("没有书名"));
            money(BPrice, false);
            money(BRent, false);
            date(BDate);
            const QString copies = value(row, mapping, BCopies);
            bool ok = true;
            // An empty count means one copy. Text that is not a number, or a number below 1 or
            // above 999, is a problem.
            const int n = copies.isEmpty() ? 1 : copies.toInt(&ok);
            if (!ok || n < 1 || n > kMostCopies)
                problem(BCopies, QStringLiteral("册数不对"));
            numberUsed(BNumber);
        } else {
            if (value(row, mapping, MNumber).isEmpty())
                problem(MNumber, QStringLiteral("没有会员编号"));
            if (value(row, mapping, MName).isEmpty())
                problem(MName, QStringLiteral("没有姓名"));
            money(MBalance, true);
            date(MDate);
            const QString type = value(row, mapping, MType);
            if (!type.isEmpty() && !MemberTypes::all.contains(type))
                problem(MType, QStringLiteral("不认识的会员类型"));
            const QString sex = value(row, mapping, MSex);
            if (!sex.isEmpty() && !MemberSexes::all.contains(sex))
                problem(MSex, QStringLiteral("性别只能是男或女"));
            numberUsed(MNumber);
        }
    }
    return checked;
}

Outcome<SpreadsheetImport::Stored> SpreadsheetImport::store(const CsvText::Table& table, const Mapping& mapping,
                                                            bool skipBad) {
    const Checked checked = check(table, mapping);
    // With bad lines and no skipBad, nothing is written: the function returns before the
    // transaction opens.
    if (!checked.badLines.isEmpty() && !skipBad)
        return Outcome<Stored>::failure(
            warning(QStringLiteral("提示信息："),
                    QStringLiteral("还有 %1 行有问题，没有导入任何一行。").arg(checked.badLines.size())));
    const QDate today = m_ctx.clock().now().date();
    Database& db = m_ctx.db();
    Stored stored;
    // One transaction around the windows' own stores: every row or none.
    Transaction tx(db);
    BookCatalog catalog(m_ctx);
    MemberRegistry registry(m_ctx);
    // Automatic numbering starts from the number the book window would offer next.
    QString nextBase = catalog.offeredBaseNumber();
    Statement baseUsed =
        db.prepare(QStringLiteral("SELECT count(*) FROM tsk WHERE substr(tsid, 1, length(?) + 1) = ? || '-'"));
    // Collects every number the file names, upper-cased and including those on bad lines, so an
    // automatic number never takes one that a row asks for.
    QSet<QString> givenBases;
    if (m_kind == Kind::Books)
        for (int r = 1; r < table.rows.size(); ++r)
            givenBases.insert(value(table.rows[r], mapping, BNumber).toUpper());
    auto taken = [&](const QString& base) {
        baseUsed.reset();
        baseUsed.bindAll(base, base);
        return givenBases.contains(base.toUpper()) || (baseUsed.next() && baseUsed.integer(0) > 0);
    };
    // Puts the row's line in front of the notice, or in front of a general write error when there
    // is no notice. After a failed commit, the line given is table.rows.size(), which is the last
    // data line.
    auto failed = [](const std::optional<Notice>& notice, int line, const QString& diagnostic) {
        Notice n = notice.value_or(warning(QStringLiteral("提示信息："), QStringLiteral("写入数据库出错。")));
        n.text = QStringLiteral("第 %1 行没有导入：%2\n所有行都没有导入。").arg(line).arg(n.text);
        return Outcome<Stored>::failure(n, diagnostic);
    };
    for (int r = 1; r < table.rows.size(); ++r) {
        const int line = r + 1;
        if (checked.badLines.contains(line)) {
            ++stored.skipped;
            continue;
        }
        const QStringList& row = table.rows[r];
        auto v = [&](int field) { return value(row, mapping, field); };
        if (m_kind == Kind::Books) {
            BookFields f;
            const QDate date = readDate(v(BDate));
            f.entryDate = date.isValid() ? date : today;
            f.title = v(BTitle);
            f.pinyin = v(BPinyin).isEmpty() ? Pinyin::initials(f.title) : v(BPinyin);
            f.type = v(BType);
            f.author = v(BAuthor);
            f.price = v(BPrice).isEmpty() ? QStringLiteral("0") : v(BPrice);
            f.rent = v(BRent).isEmpty() ? QStringLiteral("0") : v(BRent);
            f.shelf = v(BShelf);
            f.edition = v(BEdition);
            f.note = v(BNote);
            QString base = v(BNumber);
            if (base.isEmpty()) {
                // Numbered on from the book window's next number, past any in use.
                if (nextBase.isEmpty())
                    nextBase = QStringLiteral("1");
                // Steps forward with nextBaseNumber until the number is neither in the file nor in
                // tsk, stopping after 100000 steps. nextBase then moves past the number used, so
                // the next row does not get it.
                for (int tries = 0; taken(nextBase) && tries < 100000; ++tries)
                    nextBase = BookCatalog::nextBaseNumber(nextBase);
                base = nextBase;
                nextBase = BookCatalog::nextBaseNumber(base);
            }
            const QString copies = v(BCopies).isEmpty() ? QStringLiteral("1") : v(BCopies);
            // records counts the ids returned, so a row asking for 3 copies adds 3 records.
            const Outcome<QStringList> added = catalog.addCopies(base, QStringLiteral("1"), copies, f);
            if (!added)
                return failed(added.notice(), line, added.diagnostic());
            stored.records += int(added->size());
        } else {
            MemberFields m;
            const QDate date = readDate(v(MDate));
            m.joined = date.isValid() ? date : today;
            m.number = v(MNumber);
            m.name = v(MName);
            m.pinyin = v(MPinyin).isEmpty() ? Pinyin::initials(m.name) : v(MPinyin);
            m.sex = v(MSex);
            // A member without a type becomes Junior, just as an empty balance becomes 0.
            m.type = v(MType).isEmpty() ? MemberTypes::Junior : v(MType);
            m.balanceText = v(MBalance).isEmpty() ? QStringLiteral("0") : v(MBalance);
            m.phone = v(MPhone);
            m.document = v(MDocument);
            m.address = v(MAddress);
            const Outcome<> added = registry.add(m);
            if (!added)
                return failed(added.notice(), line, added.diagnostic());
            ++stored.records;
        }
        ++stored.rows;
    }
    if (Outcome<> s = tx.commit(); !s)
        return failed(std::nullopt, int(table.rows.size()), s.diagnostic());
    // The books are stored; the number offered next is only a convenience.
    if (m_kind == Kind::Books && !nextBase.isEmpty() && nextBase != catalog.offeredBaseNumber())
        static_cast<void>(catalog.keepBaseNumber(nextBase));
    return Outcome<Stored>::success(stored);
}

// A cell is quoted only when it holds a comma, a quote or a newline, and inner quotes are doubled,
// so the value a"b becomes "a""b". Line numbers are written bare. Rows end in CRLF, and the text
// is UTF-8 with a byte order mark in front.
QByteArray SpreadsheetImport::reportCsv(const QList<Problem>& problems) {
    auto cell = [](QString t) {
        if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')))
            t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return t;
    };
    QString text = QStringLiteral("行,列,内容,问题\r\n");
    for (const Problem& p : problems)
        text += QStringLiteral("%1,%2,%3,%4\r\n").arg(p.line).arg(cell(p.field), cell(p.value), cell(p.what));
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

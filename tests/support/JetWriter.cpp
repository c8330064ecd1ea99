#include "JetWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <cmath>
#include <cstring>

namespace JetWriter {

namespace {

constexpr int kPage = kPageSize;
constexpr int kRowCountOffset = 12; // data pages: row count, then the row offsets
constexpr int kColumnEntrySize = 25;
constexpr int kTableDefinitionSize = 63; // the definition block before the columns

void put16(QByteArray& b, int at, int v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}
void put32(QByteArray& b, int at, qint64 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}
void append16(QByteArray& b, int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
QByteArray ucs2(const QString& s) {
    QByteArray out;
    for (QChar c : s)
        append16(out, c.unicode());
    return out;
}

// The header's fixed RC4 key; the same stream scrambles and unscrambles.
void rc4(const unsigned char* key, int keyLength, unsigned char* data, int length) {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

bool isFixed(Type t) {
    return t != Type::Text && t != Type::Memo;
}
int fixedSize(Type t) {
    switch (t) {
    case Type::Bool:
        return 0;
    case Type::Byte:
        return 1;
    case Type::Int:
        return 2;
    case Type::Long:
    case Type::Single:
        return 4;
    case Type::Currency:
    case Type::Double:
    case Type::DateTime:
        return 8;
    default:
        return 0;
    }
}
int typeCode(Type t) {
    switch (t) {
    case Type::Bool:
        return 0x01;
    case Type::Byte:
        return 0x02;
    case Type::Int:
        return 0x03;
    case Type::Long:
        return 0x04;
    case Type::Currency:
        return 0x05;
    case Type::Single:
        return 0x06;
    case Type::Double:
        return 0x07;
    case Type::DateTime:
        return 0x08;
    case Type::Text:
        return 0x0a;
    case Type::Memo:
        return 0x0c;
    }
    return 0x0a;
}

double daysSince1899(const QVariant& v) {
    static const QDate epoch(1899, 12, 30);
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    return double(epoch.daysTo(v.toDate()));
}

QByteArray fixedValue(const Column& c, const QVariant& v) {
    QByteArray out(fixedSize(c.type), '\0');
    switch (c.type) {
    case Type::Byte:
        out[0] = char(v.toInt());
        break;
    case Type::Int:
        put16(out, 0, v.toInt());
        break;
    case Type::Long:
        put32(out, 0, v.toLongLong());
        break;
    case Type::Single: {
        const float f = v.toFloat();
        std::memcpy(out.data(), &f, 4);
        break;
    }
    case Type::Double: {
        const double d = v.toDouble();
        std::memcpy(out.data(), &d, 8);
        break;
    }
    case Type::Currency: {
        const qint64 ten = v.canConvert<Ten>() && v.metaType() == QMetaType::fromType<Ten>()
                               ? v.value<Ten>().value
                               : std::llround(v.toDouble() * 10000.0);
        std::memcpy(out.data(), &ten, 8);
        break;
    }
    case Type::DateTime: {
        const double d = daysSince1899(v);
        std::memcpy(out.data(), &d, 8);
        break;
    }
    default:
        break;
    }
    return out;
}

QByteArray varValue(const Column& c, const QVariant& v) {
    const QByteArray text = ucs2(v.toString());
    if (c.type == Type::Text)
        return text;
    // A memo kept inside its row: 3 bytes of length, the in-row flag, 8 unused.
    QByteArray memo(12, '\0');
    put32(memo, 0, text.size());
    memo[3] = char(0x80);
    return memo + text;
}

QByteArray encodeRow(const QList<Column>& columns, const QVariantList& values) {
    const int n = int(columns.size());
    int fixedArea = 0;
    for (const Column& c : columns)
        fixedArea += fixedSize(c.type);
    QByteArray row;
    append16(row, n);
    QByteArray fixed(fixedArea, '\0');
    QByteArray mask((n + 7) / 8, '\0');
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        const Column& c = columns[i];
        const QVariant v = i < values.size() ? values[i] : QVariant();
        if (c.type == Type::Bool) {
            if (!v.isNull() && v.toBool())
                mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
            continue;
        }
        if (isFixed(c.type)) {
            if (!v.isNull()) {
                const QByteArray bytes = fixedValue(c, v);
                std::memcpy(fixed.data() + offset, bytes.constData(), bytes.size());
                mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
            }
            offset += fixedSize(c.type);
        }
    }
    row += fixed;
    QList<int> varOffsets;
    for (int i = 0; i < n; ++i) {
        const Column& c = columns[i];
        if (isFixed(c.type))
            continue;
        varOffsets.append(int(row.size()));
        const QVariant v = i < values.size() ? values[i] : QVariant();
        if (!v.isNull()) {
            row += varValue(c, v);
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
        }
    }
    if (!varOffsets.isEmpty()) {
        append16(row, int(row.size())); // end of the data
        for (qsizetype k = varOffsets.size(); k > 0; --k)
            append16(row, varOffsets[k - 1]);
        append16(row, int(varOffsets.size()));
    }
    return row + mask;
}

QByteArray dataPage(int tablePage, const QList<QByteArray>& rows) {
    QByteArray page(kPage, '\0');
    page[0] = 0x01;
    page[1] = 0x01;
    put32(page, 4, tablePage);
    put16(page, kRowCountOffset, int(rows.size()));
    int end = kPage;
    for (int r = 0; r < rows.size(); ++r) {
        end -= int(rows[r].size());
        std::memcpy(page.data() + end, rows[r].constData(), rows[r].size());
        put16(page, kRowCountOffset + 2 + 2 * r, end);
    }
    put16(page, 2, end - (kRowCountOffset + 2 + 2 * int(rows.size())));
    return page;
}

// A table: its definition page, one page holding its two usage maps and its
// data pages, in that order from firstPage.
QList<QByteArray> tablePages(int firstPage, const Table& t, bool system) {
    const int definition = firstPage;
    const int maps = firstPage + 1;
    const int firstData = firstPage + 2;
    QList<QList<QByteArray>> pages;
    int used = kRowCountOffset + 2;
    qint64 maxId = 0;
    auto place = [&](const QVariantList& values) {
        const QByteArray row = encodeRow(t.columns, values);
        if (pages.isEmpty() || used + row.size() + 2 > kPage || pages.last().size() >= 250) {
            pages.append(QList<QByteArray>());
            used = kRowCountOffset + 2;
        }
        pages.last().append(row);
        used += int(row.size()) + 2;
        for (int i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].autoNumber)
                maxId = std::max(maxId, values.value(i).toLongLong());
    };
    for (const QVariantList& values : t.rows)
        place(values);
    for (qint64 i = 0; i < t.madeRows; ++i)
        place(t.makeRow(i));

    QByteArray def(kPage, '\0');
    def[0] = 0x02;
    def[1] = 0x01;
    put32(def, 16, t.rows.size() + t.madeRows);
    put32(def, 20, t.nextAutoNumber ? t.nextAutoNumber : maxId + 1);
    def[24] = 0x01;
    def[40] = char(system ? 0x53 : 0x4e);
    int varCount = 0;
    for (const Column& c : t.columns)
        varCount += isFixed(c.type) ? 0 : 1;
    put16(def, 41, int(t.columns.size()));
    put16(def, 43, varCount);
    put16(def, 45, int(t.columns.size()));
    put32(def, 55, (qint64(maps) << 8) | 0);
    put32(def, 59, (qint64(maps) << 8) | 1);
    int at = kTableDefinitionSize;
    int fixedOffset = 0;
    int varIndex = 0;
    for (int i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        def[at] = char(typeCode(c.type));
        put16(def, at + 5, i);
        put16(def, at + 7, isFixed(c.type) ? 0 : varIndex++);
        put16(def, at + 9, i);
        if (!isFixed(c.type)) {
            put16(def, at + 11, 0x0409);
            put16(def, at + 13, 0x0001);
        }
        def[at + 15] = char((isFixed(c.type) ? 0x01 : 0x00) | 0x02 | (c.autoNumber ? 0x04 : 0x00));
        put16(def, at + 21, isFixed(c.type) ? fixedOffset : 0);
        put16(def, at + 23, c.type == Type::Text ? c.textLength * 2 : (c.type == Type::Memo ? 0 : fixedSize(c.type)));
        fixedOffset += fixedSize(c.type);
        at += kColumnEntrySize;
    }
    for (const Column& c : t.columns) {
        const QByteArray name = ucs2(c.name);
        put16(def, at, int(name.size()));
        std::memcpy(def.data() + at + 2, name.constData(), name.size());
        at += 2 + int(name.size());
    }
    put16(def, at, 0xffff); // no column keeps pages of its own
    at += 2;
    put32(def, 8, at - 8);
    put16(def, 2, kPage - at - 8);

    // The usage map: type 0 (kept in the row), the first page, one bit a page.
    QByteArray usage(5, '\0');
    put32(usage, 1, firstData);
    usage.append(QByteArray((int(pages.size()) + 7) / 8 + 1, '\0'));
    for (int p = 0; p < pages.size(); ++p)
        usage[5 + p / 8] = char(usage[5 + p / 8] | (1 << (p % 8)));
    QByteArray freeMap(6, '\0');
    put32(freeMap, 1, firstData);

    QList<QByteArray> out{def, dataPage(0, {usage, freeMap})};
    for (const QList<QByteArray>& rows : pages)
        out.append(dataPage(definition, rows));
    return out;
}

QByteArray header(const QString& password) {
    QByteArray page(kPage, '\0');
    page[1] = 0x01;
    const char* magic = "Standard Jet DB";
    std::memcpy(page.data() + 4, magic, std::strlen(magic) + 1);
    page[0x14] = 0x01; // Jet 4
    put16(page, 0x3c, 936);
    put32(page, 0x3e, 0); // pages are not encoded
    put16(page, 0x6e, 0x0804);
    // The creation date masks the password.
    const double created = 45000.25;
    std::memcpy(page.data() + 0x72, &created, 8);
    const qint32 mask = static_cast<qint32>(created);
    QByteArray secret = ucs2(password.left(20));
    for (int i = 0; i < secret.size(); ++i)
        secret[i] = char(secret[i] ^ char((mask >> (8 * (i % 4))) & 0xff));
    std::memcpy(page.data() + 0x42, secret.constData(), secret.size());
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    rc4(key, 4, reinterpret_cast<unsigned char*>(page.data()) + 0x18, 128);
    return page;
}

} // namespace

QByteArray build(const QList<Table>& tables, const QString& password) {
    // Page 0 the header, page 1 left empty, the catalogue's definition on page 2.
    Table catalogue;
    catalogue.name = QStringLiteral("MSysObjects");
    catalogue.columns = {{QStringLiteral("Id"), Type::Long},        {QStringLiteral("ParentId"), Type::Long},
                         {QStringLiteral("Name"), Type::Text, 128}, {QStringLiteral("Type"), Type::Int},
                         {QStringLiteral("Flags"), Type::Long},     {QStringLiteral("LvProp"), Type::Memo}};
    // Pages of the user tables follow the catalogue's, whose size depends on
    // their names only (the page numbers are fixed-size): count it first.
    auto catalogueRows = [&tables](const QList<int>& firstPages) {
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < tables.size(); ++i)
            rows.append({firstPages.value(i), 0x0f000000 + 1, tables[i].name, 1, 0, QVariant()});
        return rows;
    };
    catalogue.rows = catalogueRows({});
    int page = 2 + int(tablePages(2, catalogue, true).size());
    QList<QList<QByteArray>> laid;
    QList<int> firstPages;
    for (const Table& t : tables) {
        firstPages.append(page);
        laid.append(tablePages(page, t, false));
        page += int(laid.last().size());
    }
    catalogue.rows = catalogueRows(firstPages);
    const QList<QByteArray> catPages = tablePages(2, catalogue, true);
    QByteArray file = header(password);
    file += QByteArray(kPage, '\0');
    for (const QByteArray& p : catPages)
        file += p;
    for (const QList<QByteArray>& t : laid)
        for (const QByteArray& p : t)
            file += p;
    return file;
}

bool write(const QString& path, const QList<Table>& tables, const QString& password, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(build(tables, password)) < 0 || !f.flush()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace JetWriter

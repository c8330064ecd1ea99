#include "JetWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringEncoder>

#include <cmath>
#include <cstring>

namespace JetWriter {

namespace {

// Where the two versions differ: sizes and places (HACKING.md's tables).
struct Layout {
    Version version;
    int page;
    int rowCount;       // data page: the row count, then the rows' offsets
    int countSize;      // row: its column count, variable count, end of data and offsets
    int definitionSize; // table definition: the block before the column entries
    int rowsAt;         // table definition: the row count
    int autoNumberAt;   // table definition: the next autonumber
    int tableTypeAt;    // table definition: its type, then max, variable and all columns
    int usageMapAt;     // table definition: the usage map, then the free-space map
    int columnEntrySize;
    int columnNumberAt; // column entry: its number, variable index, number, sort order, misc
    int flagsAt;        // column entry: fixed, nullable, autonumber
    int fixedOffsetAt;  // column entry: the offset among the fixed columns, then the length
    int textMisc;       // column entry, text: Jet 4 the sort order's version, Jet 3 the code page
    int textUnit;       // bytes per character of a text column's declared length
    int nameLengthSize; // before each column name
    int sortOrderAt;    // header: the default sort order
    int scrambled;      // header: bytes under the RC4 key from 0x18
};
constexpr Layout kJet4{Version::Jet4, 4096, 12, 2, 63, 16, 20, 40, 55, 25, 5, 15, 21, 0x0001, 2, 2, 0x6e, 128};
constexpr Layout kJet3{Version::Jet3, 2048, 8, 1, 43, 12, 16, 20, 35, 18, 1, 13, 14, 936, 1, 1, 0x3a, 126};

const Layout& layoutOf(Version version) {
    return version == Version::Jet3 ? kJet3 : kJet4;
}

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
void appendCount(QByteArray& b, const Layout& l, int v) {
    if (l.countSize == 2)
        append16(b, v);
    else
        b.append(char(v & 0xff));
}
QByteArray ucs2(const QString& s) {
    QByteArray out;
    for (QChar c : s)
        append16(out, c.unicode());
    return out;
}
// Text as the version keeps it: UCS-2, or the Chinese Windows code page.
QByteArray encoded(const Layout& l, const QString& s) {
    if (l.version == Version::Jet4)
        return ucs2(s);
    QStringEncoder gbk("GBK");
    return gbk.encode(s);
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

QByteArray varValue(const Layout& l, const Column& c, const QVariant& v) {
    const QByteArray text = encoded(l, v.toString());
    if (c.type == Type::Text)
        return text;
    // A memo kept inside its row: 3 bytes of length, the in-row flag, 8 unused.
    QByteArray memo(12, '\0');
    put32(memo, 0, text.size());
    memo[3] = char(0x80);
    return memo + text;
}

// After the variable columns: where the data ends, the variable columns'
// offsets from the last to the first, their count.
QByteArray offsetTable4(const QList<int>& offsets, int end) {
    QByteArray t;
    append16(t, end);
    for (qsizetype k = offsets.size(); k > 0; --k)
        append16(t, offsets[k - 1]);
    append16(t, int(offsets.size()));
    return t;
}

// Jet 3 keeps one byte of each offset (the end counting as one more); the
// jump table says from which of them on 256 (512, ...) is to be added. It has
// an entry per 256 bytes of the whole row, the last a dummy 0xff when the
// end of the data has not passed that many, and lies in reverse order like
// the offsets.
QByteArray offsetTable3(const QList<int>& offsets, int end, int maskSize) {
    const QList<int> entries = QList<int>(offsets) << end;
    const int withoutJumps = end + int(entries.size()) + 1 + maskSize;
    int jumps = 0;
    while ((withoutJumps + jumps - 1) / 256 != jumps)
        jumps = (withoutJumps + jumps - 1) / 256;
    const int real = end / 256;
    Q_ASSERT(jumps - real == 0 || jumps - real == 1);
    QByteArray t;
    for (qsizetype k = entries.size(); k > 0; --k)
        t.append(char(entries[k - 1] & 0xff));
    if (jumps > real)
        t.append(char(0xff));
    for (int j = real; j > 0; --j) {
        int first = 0;
        while (entries[first] < 256 * j)
            ++first;
        t.append(char(first));
    }
    t.append(char(offsets.size()));
    return t;
}

QByteArray encodeRow(const Layout& l, const QList<Column>& columns, const QVariantList& values) {
    const int n = int(columns.size());
    int fixedArea = 0;
    for (const Column& c : columns)
        fixedArea += fixedSize(c.type);
    QByteArray row;
    appendCount(row, l, n);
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
            row += varValue(l, c, v);
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
        }
    }
    if (!varOffsets.isEmpty())
        row += l.countSize == 2 ? offsetTable4(varOffsets, int(row.size()))
                                : offsetTable3(varOffsets, int(row.size()), int(mask.size()));
    return row + mask;
}

QByteArray dataPage(const Layout& l, int tablePage, const QList<QByteArray>& rows) {
    QByteArray page(l.page, '\0');
    page[0] = 0x01;
    page[1] = 0x01;
    put32(page, 4, tablePage);
    put16(page, l.rowCount, int(rows.size()));
    int end = l.page;
    for (int r = 0; r < rows.size(); ++r) {
        end -= int(rows[r].size());
        std::memcpy(page.data() + end, rows[r].constData(), rows[r].size());
        put16(page, l.rowCount + 2 + 2 * r, end);
    }
    Q_ASSERT(end >= l.rowCount + 2 + 2 * int(rows.size())); // a row larger than a page is not written
    put16(page, 2, end - (l.rowCount + 2 + 2 * int(rows.size())));
    return page;
}

// A table: its definition page, one page holding its two usage maps and its
// data pages, in that order from firstPage.
QList<QByteArray> tablePages(const Layout& l, int firstPage, const Table& t, bool system) {
    const int definition = firstPage;
    const int maps = firstPage + 1;
    const int firstData = firstPage + 2;
    QList<QList<QByteArray>> pages;
    int used = l.rowCount + 2;
    qint64 maxId = 0;
    auto place = [&](const QVariantList& values) {
        const QByteArray row = encodeRow(l, t.columns, values);
        if (pages.isEmpty() || used + row.size() + 2 > l.page || pages.last().size() >= 250) {
            pages.append(QList<QByteArray>());
            used = l.rowCount + 2;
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

    QByteArray def(l.page, '\0');
    def[0] = 0x02;
    def[1] = 0x01;
    if (l.version == Version::Jet3) {
        def[2] = 'V';
        def[3] = 'C';
    }
    put32(def, l.rowsAt, t.rows.size() + t.madeRows);
    put32(def, l.autoNumberAt, t.nextAutoNumber ? t.nextAutoNumber : maxId + 1);
    if (l.version == Version::Jet4)
        def[24] = 0x01; // autonumbers work
    def[l.tableTypeAt] = char(system ? 0x53 : 0x4e);
    int varCount = 0;
    for (const Column& c : t.columns)
        varCount += isFixed(c.type) ? 0 : 1;
    put16(def, l.tableTypeAt + 1, int(t.columns.size()));
    put16(def, l.tableTypeAt + 3, varCount);
    put16(def, l.tableTypeAt + 5, int(t.columns.size()));
    put32(def, l.usageMapAt, (qint64(maps) << 8) | 0);
    put32(def, l.usageMapAt + 4, (qint64(maps) << 8) | 1);
    int at = l.definitionSize;
    int fixedOffset = 0;
    int varIndex = 0;
    for (int i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        const int number = at + l.columnNumberAt;
        def[at] = char(typeCode(c.type));
        put16(def, number, i);
        put16(def, number + 2, isFixed(c.type) ? 0 : varIndex++);
        put16(def, number + 4, i);
        if (!isFixed(c.type)) {
            put16(def, number + 6, 0x0409); // general sort order
            put16(def, number + 8, l.textMisc);
        }
        def[at + l.flagsAt] = char((isFixed(c.type) ? 0x01 : 0x00) | 0x02 | (c.autoNumber ? 0x04 : 0x00));
        put16(def, at + l.fixedOffsetAt, isFixed(c.type) ? fixedOffset : 0);
        put16(def, at + l.fixedOffsetAt + 2,
              c.type == Type::Text ? c.textLength * l.textUnit : (c.type == Type::Memo ? 0 : fixedSize(c.type)));
        fixedOffset += fixedSize(c.type);
        at += l.columnEntrySize;
    }
    for (const Column& c : t.columns) {
        const QByteArray name = encoded(l, c.name);
        if (l.nameLengthSize == 2)
            put16(def, at, int(name.size()));
        else
            def[at] = char(name.size());
        std::memcpy(def.data() + at + l.nameLengthSize, name.constData(), name.size());
        at += l.nameLengthSize + int(name.size());
    }
    put16(def, at, 0xffff); // no column keeps pages of its own
    at += 2;
    put32(def, 8, at - 8);
    if (l.version == Version::Jet4)
        put16(def, 2, l.page - at - 8);

    // The usage map: type 0 (kept in the row), the first page, one bit a page.
    QByteArray usage(5, '\0');
    put32(usage, 1, firstData);
    usage.append(QByteArray((int(pages.size()) + 7) / 8 + 1, '\0'));
    for (int p = 0; p < pages.size(); ++p)
        usage[5 + p / 8] = char(usage[5 + p / 8] | (1 << (p % 8)));
    QByteArray freeMap(6, '\0');
    put32(freeMap, 1, firstData);

    QList<QByteArray> out{def, dataPage(l, 0, {usage, freeMap})};
    for (const QList<QByteArray>& rows : pages)
        out.append(dataPage(l, definition, rows));
    return out;
}

constexpr unsigned char kHeaderKey[4] = {0xc7, 0xda, 0x39, 0x6b};

QByteArray header(const Layout& l, const QString& password) {
    QByteArray page(l.page, '\0');
    page[1] = 0x01;
    const char* magic = "Standard Jet DB";
    std::memcpy(page.data() + 4, magic, std::strlen(magic) + 1);
    page[0x14] = char(l.version == Version::Jet4 ? 0x01 : 0x00);
    put16(page, 0x3c, 936);
    put32(page, 0x3e, 0); // pages are not encoded
    put16(page, l.sortOrderAt, 0x0804);
    QByteArray secret;
    if (l.version == Version::Jet4) {
        // The creation date masks the password.
        const double created = 45000.25;
        std::memcpy(page.data() + 0x72, &created, 8);
        const qint32 mask = static_cast<qint32>(created);
        secret = ucs2(password.left(20));
        for (int i = 0; i < secret.size(); ++i)
            secret[i] = char(secret[i] ^ char((mask >> (8 * (i % 4))) & 0xff));
    } else {
        secret = encoded(l, password).left(20);
    }
    std::memcpy(page.data() + 0x42, secret.constData(), secret.size());
    rc4(kHeaderKey, 4, reinterpret_cast<unsigned char*>(page.data()) + 0x18, l.scrambled);
    return page;
}

} // namespace

QByteArray build(const QList<Table>& tables, const QString& password, Version version) {
    const Layout& l = layoutOf(version);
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
    int page = 2 + int(tablePages(l, 2, catalogue, true).size());
    QList<QList<QByteArray>> laid;
    QList<int> firstPages;
    for (const Table& t : tables) {
        firstPages.append(page);
        laid.append(tablePages(l, page, t, false));
        page += int(laid.last().size());
    }
    catalogue.rows = catalogueRows(firstPages);
    const QList<QByteArray> catPages = tablePages(l, 2, catalogue, true);
    QByteArray file = header(l, password);
    file += QByteArray(l.page, '\0');
    for (const QByteArray& p : catPages)
        file += p;
    for (const QList<QByteArray>& t : laid)
        for (const QByteArray& p : t)
            file += p;
    return file;
}

void setCodePage(QByteArray* file, int codePage) {
    const Layout& l = layoutOf(file->at(0x14) == 0 ? Version::Jet3 : Version::Jet4);
    auto* scrambled = reinterpret_cast<unsigned char*>(file->data()) + 0x18;
    rc4(kHeaderKey, 4, scrambled, l.scrambled);
    put16(*file, 0x3c, codePage);
    rc4(kHeaderKey, 4, scrambled, l.scrambled);
}

bool write(const QString& path, const QList<Table>& tables, const QString& password, Version version, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(build(tables, password, version)) < 0 ||
        !f.flush()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace JetWriter

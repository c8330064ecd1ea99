// The program's SQL and money in the server's own text forms.
#include "store/PgEngine.h"

namespace {

// Letters, digits and underscores make up words. LIKE is rewritten only when a non-word character
// or an end of the text stands on both sides of it.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QByteArray PgText::forServer(const QString& sql, int* count) {
    QString out;
    out.reserve(sql.size() + 16);
    int next = 0;
    int highest = 0;
    const qsizetype n = sql.size();
    // A single pass copies the text into out, rewriting only parameters and LIKE outside quotes
    // and -- comments. For example, 'it''s' stays one literal.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A quoted literal or name runs to its closing quote; a doubled quote stays inside.
            const qsizetype start = i++;
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            out += sql.mid(start, i - start + 1);
            continue;
        }
        // The comment is copied up to its newline; the loop then copies the newline as an ordinary
        // character.
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == u'?') {
            qsizetype j = i + 1;
            while (j < n && sql.at(j).isDigit())
                ++j;
            int number = 0;
            // ?N keeps its own number and raises next, so a plain ? after it continues from there:
            // "? ?5 ?" becomes "$1 $5 $6".
            if (j > i + 1)
                number = sql.mid(i + 1, j - i - 1).toInt();
            else
                number = ++next;
            next = std::max(next, number);
            highest = std::max(highest, number);
            out += u'$' + QString::number(number);
            i = j - 1;
            continue;
        }
        if ((c == u'L' || c == u'l') && (i == 0 || !isWordChar(sql.at(i - 1))) && i + 4 <= n &&
            sql.mid(i, 4).compare(QStringLiteral("LIKE"), Qt::CaseInsensitive) == 0 &&
            (i + 4 == n || !isWordChar(sql.at(i + 4)))) {
            // like and Like become ILIKE as well.
            out += QStringLiteral("ILIKE");
            // Skips the other three letters; the loop's ++i passes the fourth.
            i += 3;
            continue;
        }
        out += c;
    }
    if (count)
        *count = highest;
    return out.toUtf8();
}

std::optional<Money> PgText::moneyFromNumeric(const QByteArray& text) {
    // Takes an optional sign, digits and at most one point. Anything else, such as an exponent or
    // a second point, gives nullopt.
    QByteArray t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t = t.mid(1);
    }
    const qsizetype point = t.indexOf('.');
    const QByteArray whole = point < 0 ? t : t.left(point);
    const QByteArray fraction = point < 0 ? QByteArray() : t.mid(point + 1);
    for (char c : whole + fraction) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = true;
    // A whole part too long for qint64 fails toLongLong and gives nullopt.
    qint64 fen = whole.isEmpty() ? 0 : whole.toLongLong(&ok) * 100;
    if (!ok)
        return std::nullopt;
    fen += fraction.size() > 0 ? (fraction.at(0) - '0') * 10 : 0;
    fen += fraction.size() > 1 ? fraction.at(1) - '0' : 0;
    // Halves away from zero: the third decimal decides.
    if (fraction.size() > 2 && fraction.at(2) >= '5')
        ++fen;
    return Money::fromFen(negative ? -fen : fen);
}

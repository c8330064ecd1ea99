/*
 * Builds a pinyin key from text by walking it code point by code point: lower-case ASCII letters
 * are upper-cased, other ASCII is kept, and each Chinese character becomes its reading's initial
 * consonant, upper-cased. One shared ICU transliterator gives each reading, and one cache keeps
 * each character's result.
 */
#include "common/Pinyin.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <QHash>

#include <memory>

namespace {

// ICU's Han-Latin gives the usual Mandarin reading of a character; Latin-ASCII
// drops the tone marks.
icu::Transliterator* reader() {
    // Built once, on first use; when ICU cannot create the transliterator this stays null, so
    // every character then has no initial and initials() keeps it as it is.
    static std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> tr(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(tr) : nullptr;
    }();
    return t.get();
}

bool isHan(char32_t cp) {
    UErrorCode status = U_ZERO_ERROR;
    // A failed script lookup counts as not Han.
    return uscript_getScript(static_cast<UChar32>(cp), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

} // namespace

QChar Pinyin::initialOf(char32_t cp) {
    if (!isHan(cp) || !reader())
        return {};
    // Also keeps null results, so a vowel-initial character such as 安 is transliterated only once.
    static QHash<char32_t, QChar> cache;
    if (auto it = cache.constFind(cp); it != cache.constEnd())
        return *it;
    icu::UnicodeString s(static_cast<UChar32>(cp));
    reader()->transliterate(s);
    QChar initial;
    if (s.length() > 0) {
        const char16_t first = static_cast<char16_t>(u_tolower(s.charAt(0)));
        // Readings starting with a, e or o have no initial: 三 reads "san" and gives 's', while 安
        // reads "an" and gives a null QChar.
        const bool consonant = first >= u'a' && first <= u'z' && first != u'a' && first != u'e' && first != u'o';
        if (consonant)
            initial = QChar(first);
    }
    cache.insert(cp, initial);
    return initial;
}

QString Pinyin::initials(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = text.at(i).unicode();
        qsizetype width = 1;
        // A high surrogate with no low one after it is taken alone, with width 1; it is not Han,
        // so it is kept as it is.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        // ASCII never goes to ICU: 'k' becomes 'K', while digits and punctuation are copied
        // unchanged.
        if (cp < 0x80) {
            out += (cp >= 'a' && cp <= 'z') ? QChar(static_cast<char16_t>(cp - 'a' + 'A')) : text.at(i);
        } else if (const QChar initial = initialOf(cp); !initial.isNull()) {
            out += initial.toUpper();
        } else {
            // The whole width is copied, so a character outside the BMP keeps both of its halves.
            out += text.mid(i, width);
        }
        i += width;
    }
    return out;
}

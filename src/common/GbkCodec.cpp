#include "common/GbkCodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <memory>

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openGbk() {
    UErrorCode err = U_ZERO_ERROR;
    // GB18030's two-byte plane is GBK; "GBK" in ICU is the Windows code page 936.
    Converter c(ucnv_open("windows-936", &err));
    if (U_FAILURE(err))
        return nullptr;
    return c;
}

bool isRawByte(UChar32 c) {
    return c >= static_cast<UChar32>(GbkCodec::kRawByteBase) &&
           c <= static_cast<UChar32>(GbkCodec::kRawByteBase + 0xFF);
}

// Writes every byte ICU could not map as its kept code point.
void keepRawBytes(const void*, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                  UConverterCallbackReason reason, UErrorCode* err) {
    if (reason != UCNV_ILLEGAL && reason != UCNV_UNASSIGNED && reason != UCNV_IRREGULAR)
        return;
    *err = U_ZERO_ERROR;
    for (int32_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(codeUnits[i]);
        // An ASCII byte caught in a broken pair is still that character.
        if (byte != 0 && byte < 0x80) {
            const UChar unit = byte;
            ucnv_cbToUWriteUChars(args, &unit, 1, 0, err);
            if (U_FAILURE(*err))
                return;
            continue;
        }
        const UChar32 c = static_cast<UChar32>(GbkCodec::kRawByteBase) + byte;
        const UChar units[2] = {U16_LEAD(c), U16_TRAIL(c)};
        ucnv_cbToUWriteUChars(args, units, 2, 0, err);
        if (U_FAILURE(*err))
            return;
    }
}

// Kept raw bytes go back out as they came; any other character without a GBK
// form stops the conversion rather than becoming "?".
void writeRawBytes(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32 codePoint,
                   UConverterCallbackReason reason, UErrorCode* err) {
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    if (!isRawByte(codePoint))
        return; // leaves *err set: the conversion fails
    const int byte = codePoint - static_cast<UChar32>(GbkCodec::kRawByteBase);
    // Only bytes decode() can have kept: an ASCII byte such as a line break never comes out this way.
    if (byte != 0 && byte < 0x80)
        return;
    *err = U_ZERO_ERROR;
    const char out = static_cast<char>(byte);
    ucnv_cbFromUWriteBytes(args, &out, 1, 0, err);
}

} // namespace

QString GbkCodec::decode(const QByteArray& bytes) {
    Converter c = openGbk();
    if (!c)
        return QString::fromUtf8(bytes);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(c.get(), keepRawBytes, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return {};
    QString out;
    out.reserve(bytes.size() * 2);
    // Decoded piece by piece: NUL is kept as a raw byte, and ICU stops at no byte.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        if (end > start) {
            const qsizetype n = end - start;
            QString part(n * 2 + 2, Qt::Uninitialized);
            err = U_ZERO_ERROR;
            const int32_t got =
                ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(part.data()), static_cast<int32_t>(part.size()),
                              bytes.constData() + start, static_cast<int32_t>(n), &err);
            if (U_FAILURE(err))
                return {};
            part.resize(got);
            out += part;
        }
        if (end < bytes.size())
            out += QString::fromUcs4(&kRawByteBase, 1);
        start = end + 1;
    }
    return out;
}

std::optional<QByteArray> GbkCodec::encode(const QString& text) {
    Converter c = openGbk();
    if (!c)
        return std::nullopt;
    if (text.isEmpty())
        return QByteArray();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), writeRawBytes, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return std::nullopt;
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    const int32_t n =
        ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()),
                        reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()), &err);
    if (U_FAILURE(err))
        return std::nullopt;
    out.resize(n);
    return out;
}

bool GbkCodec::holdsRawBytes(const QString& text) {
    // A kept byte is a surrogate pair in plane 16; look at each pair's code point.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() &&
            isRawByte(static_cast<UChar32>(QChar::surrogateToUcs4(text[i], text[i + 1]))))
            return true;
    return false;
}

#include "common/GbkCodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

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

} // namespace

QString GbkCodec::decode(const QByteArray& bytes) {
    Converter c = openGbk();
    if (!c || bytes.isEmpty())
        return QString::fromUtf8(bytes);
    QString out(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                    bytes.constData(), static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err))
        return {};
    out.resize(n);
    return out;
}

std::optional<QByteArray> GbkCodec::encode(const QString& text) {
    Converter c = openGbk();
    if (!c)
        return std::nullopt;
    if (text.isEmpty())
        return QByteArray();
    UErrorCode err = U_ZERO_ERROR;
    // Stop at the first character GBK cannot hold instead of writing "?".
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return std::nullopt;
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(text.constData()),
                                      static_cast<int32_t>(text.size()), &err);
    if (U_FAILURE(err))
        return std::nullopt;
    out.resize(n);
    return out;
}

#include "common/Barcode.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

std::optional<BarPattern> Barcode::code128(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    // Numbers are letters and digits; anything beyond plain ASCII would be
    // encoded in a way a counter scanner types back differently.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return std::nullopt;
    }
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray data = text.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) >= ZINT_ERROR)
        return std::nullopt;
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        return std::nullopt;

    // The vector output's rectangles are the bars, in its own units: the
    // symbol is `width` modules wide from the first bar to the last.
    QList<std::pair<double, double>> spans;
    double left = 1e30;
    double right = -1e30;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        spans.append({r->x, r->width});
        left = std::min<double>(left, r->x);
        right = std::max<double>(right, r->x + r->width);
    }
    if (spans.isEmpty() || right <= left)
        return std::nullopt;
    const double unit = (right - left) / symbol->width;
    BarPattern pattern;
    pattern.modules = symbol->width;
    std::sort(spans.begin(), spans.end());
    for (const auto& [x, width] : spans) {
        const int start = static_cast<int>(std::lround((x - left) / unit));
        const int modules = static_cast<int>(std::lround(width / unit));
        if (modules > 0)
            pattern.bars.append({start, modules});
    }
    return pattern;
}

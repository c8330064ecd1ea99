#pragma once

#include <QList>
#include <QString>

#include <optional>

// One row of bars as the barcode library encodes it, in modules (the narrowest
// bar's width). Windows scale it to paper; nothing here knows about painting.
struct BarPattern {
    struct Bar {
        int start = 0; // modules from the left edge of the first bar
        int width = 0; // modules
    };
    int modules = 0; // from the first bar's left edge to the last bar's right edge
    QList<Bar> bars;
};

namespace Barcode {

// Code 128 of a book or member number, encoded by libzint. Nothing when the
// text cannot be encoded (empty, or outside the code's characters).
std::optional<BarPattern> code128(const QString& text);

// Modules of blank space a scanner needs on each side of the bars.
inline constexpr int kQuietModules = 10;

} // namespace Barcode

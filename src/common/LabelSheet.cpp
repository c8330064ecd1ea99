/*
 * Turns the label paper settings into page layouts in millimetres. Settings are read from the
 * config with each value bounded, and written back in the same text forms. A grid is derived from
 * them, or fixed for member cards, and positions running across pages map to cells. Each cell is
 * split into bands for the shop name, the text, the bars and the number. Texts are measured in
 * units where a full-width character counts as two.
 */
#include "common/LabelSheet.h"

#include "common/Barcode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxCells = 30; // rows or columns: more would not hold a barcode on A4
constexpr double kMaxModuleMm = 0.5;

QString number(double mm) {
    // Up to ten significant digits without trailing zeros, so 4.5 is written as 4.5.
    return QString::number(mm, 'g', 10);
}

double readMm(const Config& config, const ConfigKey& key, double fallback, double most) {
    const double value = config.readNumber(key, number(fallback));
    // A negative, infinite or NaN value gives the default; a value that is too large is cut to the
    // bound.
    if (!std::isfinite(value) || value < 0)
        return fallback;
    return std::min(value, most);
}

int readCount(const Config& config, const ConfigKey& key, int fallback) {
    const int value = config.readWhole(key, QString::number(fallback));
    // Counts outside 1 to kMaxCells give the default rather than being clamped: 0 and 31 both read
    // as the default.
    return value >= 1 && value <= kMaxCells ? value : fallback;
}

Notice tooSmall() {
    return warning(
        QStringLiteral("出错信息："),
        QStringLiteral("标签太小，放不下条码！请在系统设置的“标签打印”页里调整行数、列数、边距或标签尺寸。"));
}

// Code points counted two units wide: the CJK, Hangul and full-width ranges, the ellipsis, and all
// of plane 2 and above.
bool fullWidth(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000 || c == 0x2026 || (c >= 0x3000 && c <= 0x303F);
}

} // namespace

QList<Labels::Preset> Labels::presets() {
    // Cell sizes: 70 × 36, 70 × 28 and 52.5 × 28 mm.
    return {{{8, 3, 4.5, 0, 0, 0}, QStringLiteral("3×8")},
            {{10, 3, 8.5, 0, 0, 0}, QStringLiteral("3×10")},
            {{10, 4, 8.5, 0, 0, 0}, QStringLiteral("4×10")}};
}

std::optional<Labels::Preset> Labels::presetOf(const SheetSettings& s) {
    // Only the layout fields are compared, so paper kind, roll size and card paper never prevent a
    // match.
    for (const Preset& p : presets()) {
        if (static_cast<const SheetLayout&>(p) == static_cast<const SheetLayout&>(s))
            return p;
    }
    return std::nullopt;
}

Labels::SheetSettings Labels::withPreset(SheetSettings s, const Preset& p) {
    static_cast<SheetLayout&>(s) = p;
    return s;
}

Labels::SheetSettings Labels::readSettings(const Config& config) {
    using namespace ConfigKeys;
    const SheetSettings d;
    SheetSettings s;
    s.medium = config.read(LabelPaper, QStringLiteral("A4")) == QStringLiteral("卷筒") ? Medium::Roll : Medium::Sheet;
    s.rows = readCount(config, LabelRows, d.rows);
    s.columns = readCount(config, LabelColumns, d.columns);
    // Margins and gaps are capped at the A4 side they run along; roll sizes are capped at 300 mm.
    s.marginTopMm = readMm(config, LabelMarginTop, d.marginTopMm, kA4HeightMm);
    s.marginLeftMm = readMm(config, LabelMarginLeft, d.marginLeftMm, kA4WidthMm);
    s.rowGapMm = readMm(config, LabelRowGap, d.rowGapMm, kA4HeightMm);
    s.columnGapMm = readMm(config, LabelColumnGap, d.columnGapMm, kA4WidthMm);
    s.rollWidthMm = readMm(config, LabelRollWidth, d.rollWidthMm, 300);
    s.rollHeightMm = readMm(config, LabelRollHeight, d.rollHeightMm, 300);
    s.cards = config.read(LabelCardPaper, QStringLiteral("A4")) == QStringLiteral("单张") ? CardPaper::OnePerPage
                                                                                          : CardPaper::Sheet;
    return s;
}

QList<ConfigEntry> Labels::entries(const SheetSettings& s) {
    using namespace ConfigKeys;
    const auto entry = [](const ConfigKey& key, const QString& value) {
        return ConfigEntry{key.sectionName(), key.keyName(), value};
    };
    return {entry(LabelPaper, s.medium == Medium::Roll ? QStringLiteral("卷筒") : QStringLiteral("A4")),
            entry(LabelRows, QString::number(s.rows)),
            entry(LabelColumns, QString::number(s.columns)),
            entry(LabelMarginTop, number(s.marginTopMm)),
            entry(LabelMarginLeft, number(s.marginLeftMm)),
            entry(LabelRowGap, number(s.rowGapMm)),
            entry(LabelColumnGap, number(s.columnGapMm)),
            entry(LabelRollWidth, number(s.rollWidthMm)),
            entry(LabelRollHeight, number(s.rollHeightMm)),
            entry(LabelCardPaper, s.cards == CardPaper::OnePerPage ? QStringLiteral("单张") : QStringLiteral("A4"))};
}

QString Labels::shopName(const Config& config) {
    // The receipt's own default: labels and receipts head with the same name.
    return config.read(ConfigKeys::ReceiptShopName, QStringLiteral("墨禾书店"));
}

Labels::Placement Labels::Grid::place(int position) const {
    // Positions are zero-based and run on across pages: with 3 columns and 8 rows there are 24 per
    // page, so position 25 is page 1, row 0, column 1.
    const int per = std::max(1, perPage());
    const int onPage = position % per;
    const int row = onPage / columns;
    const int column = onPage % columns;
    const QPointF topLeft(marginLeftMm + column * (cellMm.width() + columnGapMm),
                          marginTopMm + row * (cellMm.height() + rowGapMm));
    return {position / per, QRectF(topLeft, cellMm)};
}

Labels::GridOrNotice Labels::labelGrid(const SheetSettings& s) {
    Grid g;
    if (s.rows < 1 || s.columns < 1 || s.rows > kMaxCells || s.columns > kMaxCells)
        return {std::nullopt, tooSmall()};
    // A roll label is one cell that fills its whole page; the margins and gaps in the settings are
    // not used.
    if (s.medium == Medium::Roll) {
        g.pageMm = QSizeF(s.rollWidthMm, s.rollHeightMm);
        g.cellMm = g.pageMm;
    } else {
        g.pageMm = QSizeF(kA4WidthMm, kA4HeightMm);
        static_cast<SheetLayout&>(g) = s;
        // Cells share whatever the margins and gaps leave: the 3×8 preset yields the 70 × 36 mm
        // cells noted at presets().
        g.cellMm = QSizeF((kA4WidthMm - 2 * s.marginLeftMm - (s.columns - 1) * s.columnGapMm) / s.columns,
                          (kA4HeightMm - 2 * s.marginTopMm - (s.rows - 1) * s.rowGapMm) / s.rows);
    }
    // Oversized margins or gaps make the cell small or negative, and such a cell is refused here
    // too.
    if (g.cellMm.width() < kMinLabelWidthMm || g.cellMm.height() < kMinLabelHeightMm)
        return {std::nullopt, tooSmall()};
    return {g, {}};
}

Labels::Grid Labels::cardGrid(CardPaper paper) {
    Grid g;
    g.cellMm = QSizeF(kCardWidthMm, kCardHeightMm);
    if (paper == CardPaper::OnePerPage) {
        g.pageMm = g.cellMm;
        return g;
    }
    // Two columns of five with room to cut between them, centred on A4.
    g.pageMm = QSizeF(kA4WidthMm, kA4HeightMm);
    g.rows = 5;
    g.columns = 2;
    g.columnGapMm = 4;
    g.rowGapMm = 3;
    g.marginLeftMm = (kA4WidthMm - 2 * kCardWidthMm - g.columnGapMm) / 2;
    g.marginTopMm = (kA4HeightMm - 5 * kCardHeightMm - 4 * g.rowGapMm) / 2;
    return g;
}

QList<Labels::Placement> Labels::placements(const Grid& grid, int count, int startPosition) {
    // startPosition counts from 1 and is clamped to the page, so 0 acts as 1, and 99 on a 24-label
    // sheet starts at the last label.
    const int skipped = std::clamp(startPosition, 1, std::max(1, grid.perPage())) - 1;
    QList<Placement> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(grid.place(skipped + i));
    return out;
}

namespace {

// Lines stacked from the top of the inner area; the bars take what is left
// between the text and the number under them.
std::optional<Labels::Face> stack(const QSizeF& cell, double padMm, double shopShare, double textShare,
                                  double numberShare, int modules) {
    if (modules <= 0)
        return std::nullopt;
    const double innerW = cell.width() - 2 * padMm;
    const double innerH = cell.height() - 2 * padMm;
    // The inner width must hold the bars plus a quiet zone on each side. The module is capped at
    // 0.5 mm, and a module below kMinModuleMm means the number is too long for the cell.
    const double module = std::min(kMaxModuleMm, innerW / (modules + 2 * Barcode::kQuietModules));
    if (module < Labels::kMinModuleMm)
        return std::nullopt;
    Labels::Face f;
    f.moduleMm = module;
    double y = padMm;
    f.shopMm = QRectF(padMm, y, innerW, innerH * shopShare);
    y += f.shopMm.height();
    f.textMm = QRectF(padMm, y, innerW, innerH * textShare);
    y += f.textMm.height();
    const double numberH = innerH * numberShare;
    // The bars take whatever height the shop, text and number bands leave, and are centred across
    // the cell at their exact width.
    const double barsH = cell.height() - padMm - numberH - y;
    const double barsW = modules * module;
    f.barsMm = QRectF((cell.width() - barsW) / 2, y, barsW, barsH);
    f.numberMm = QRectF(padMm, y + barsH, innerW, numberH);
    return f;
}

} // namespace

std::optional<Labels::Face> Labels::labelFace(const QSizeF& cellMm, int modules) {
    // Padding is 6% of the shorter side, kept within 1 to 2.5 mm: a 70 × 36 mm cell gets 2.16 mm.
    // The bands then leave 46% of the inner height to the bars.
    const double pad = std::clamp(std::min(cellMm.width(), cellMm.height()) * 0.06, 1.0, 2.5);
    return stack(cellMm, pad, 0.17, 0.2, 0.17, modules);
}

std::optional<Labels::Face> Labels::cardFace(int modules) {
    // Cards keep 4 mm padding and a taller text band for the name and type, which leaves 43% to
    // the bars.
    return stack(QSizeF(kCardWidthMm, kCardHeightMm), 4, 0.18, 0.26, 0.13, modules);
}

int Labels::textUnits(const QString& text) {
    int units = 0;
    for (const char32_t c : text.toUcs4())
        units += fullWidth(c) ? 2 : 1;
    return units;
}

QString Labels::fitText(const QString& text, int units) {
    const QString plain = text.simplified(); // a line break in a title stays on one line
    if (textUnits(plain) <= units)
        return plain;
    // Two units are held back for the ellipsis, which is itself full width: six Chinese characters
    // (12 units) cut to 8 units keep three plus the ellipsis.
    const int room = units - 2; // the "…"
    QString out;
    int used = 0;
    for (const char32_t c : plain.toUcs4()) {
        const int width = fullWidth(c) ? 2 : 1;
        if (used + width > room)
            break;
        used += width;
        out.append(QString::fromUcs4(&c, 1));
    }
    // At 2 units or fewer no text fits, so the line is left empty.
    return room > 0 ? out + QChar(0x2026) : QString();
}

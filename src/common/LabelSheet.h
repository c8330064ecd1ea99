#pragma once

#include "common/Config.h"
#include "common/Notice.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Book labels and member cards on paper, in millimetres: which sheet, where
// each label sits, and what the settings in [标签] say.
namespace Labels {

// A4 sheets of labels in a grid, or a roll label printer with one label a page.
enum class Medium { Sheet, Roll };
// Member cards: ten to an A4 sheet (cut out), or one per page of a card printer.
enum class CardPaper { Sheet, OnePerPage };

inline constexpr double kA4WidthMm = 210;
inline constexpr double kA4HeightMm = 297;
inline constexpr double kCardWidthMm = 85.6;
inline constexpr double kCardHeightMm = 54;
// Smaller labels cannot hold a scannable number with its text.
inline constexpr double kMinLabelWidthMm = 25;
inline constexpr double kMinLabelHeightMm = 15;

// Rows × columns of equal cells on a page, its margins and the gaps between cells.
struct SheetLayout {
    int rows = 8;
    int columns = 3;
    double marginTopMm = 4.5; // also the bottom
    double marginLeftMm = 0;  // also the right
    double rowGapMm = 0;
    double columnGapMm = 0;

    friend bool operator==(const SheetLayout&, const SheetLayout&) = default;
};

struct SheetSettings : SheetLayout {
    Medium medium = Medium::Sheet;
    double rollWidthMm = 50;
    double rollHeightMm = 30;
    CardPaper cards = CardPaper::Sheet;

    friend bool operator==(const SheetSettings&, const SheetSettings&) = default;
};

// The common A4 label sheets the settings offer by name.
struct Preset : SheetLayout {
    QString name; // "3×8" ...
};
QList<Preset> presets();
// The preset these grid values are, if any.
std::optional<Preset> presetOf(const SheetSettings& settings);
SheetSettings withPreset(SheetSettings settings, const Preset& preset);

// [标签] in 配置.ini; each key falls back to the 3×8 sheet's value.
SheetSettings readSettings(const Config& config);
QList<ConfigEntry> entries(const SheetSettings& settings);
// The receipt's shop name (小票/店名) heads every label and card.
QString shopName(const Config& config);

// Where one label goes: its page (from 0) and its cell on the page.
struct Placement {
    int page = 0;
    QRectF cellMm;
};

// Equal cells in rows × columns on a page, filled row by row.
struct Grid : SheetLayout {
    Grid() : SheetLayout{1, 1, 0, 0, 0, 0} {}
    QSizeF pageMm;
    QSizeF cellMm;

    int perPage() const { return rows * columns; }
    // Position 0 is the top-left cell of the first page.
    Placement place(int position) const;
};

// The label grid of the settings, or why it cannot be used (cells too small
// for a scannable label, or not on the page).
struct GridOrNotice {
    std::optional<Grid> grid;
    Notice notice;
};
GridOrNotice labelGrid(const SheetSettings& settings);
Grid cardGrid(CardPaper paper);

// The cells for count labels, the first at startPosition (from 1) of the
// first page: the positions before it are already used.
QList<Placement> placements(const Grid& grid, int count, int startPosition);

// The parts of one label or card, relative to its cell.
struct Face {
    QRectF shopMm;   // shop name line
    QRectF textMm;   // title (book) or name and type (member)
    QRectF barsMm;   // the bars, quiet zones outside it but inside the cell
    QRectF numberMm; // the number in clear text under the bars
    double moduleMm = 0;
};
// The bars centred with their quiet zones; the module as wide as fits, at
// most 0.5 mm. Nothing when the bars cannot be at least kMinModuleMm wide.
inline constexpr double kMinModuleMm = 0.19;
std::optional<Face> labelFace(const QSizeF& cellMm, int modules);
std::optional<Face> cardFace(int modules);

// Width of a text in half-em units: a CJK or other full-width character
// counts 2, anything else 1.
int textUnits(const QString& text);
// The text cut to at most `units` with "…" at the end when it was longer.
QString fitText(const QString& text, int units);

} // namespace Labels

/*
 * Turns a label or card job into a page plan in millimetres. It builds the grid and places the
 * items from the start position. For each item it then encodes the number as bars, fits the bars
 * and texts into the cell, and shifts them onto the page.
 */
#include "common/LabelPlan.h"

#include <algorithm>
#include <cmath>

namespace {

// Letters a line's height allows, leaving room above and below them.
constexpr double kEmOfLine = 0.78;

// A unit is half an em, so a full-width character takes one em: a 40 × 5 mm rect gives a 3.9 mm em
// and floor(40 / 1.95) = 20 units.
Labels::Line line(const QString& text, const QRectF& rect, double maxEmMm = 1e9) {
    const double em = std::min(rect.height() * kEmOfLine, maxEmMm);
    const int units = std::max(0, static_cast<int>(std::floor(rect.width() / (em / 2))));
    return {Labels::fitText(text, units), rect, em};
}

Notice cannotEncode(const QString& number) {
    return warning(QStringLiteral("出错信息："),
                   QStringLiteral("编号 ［%1］ 不能做成条码（只能是字母、数字和“-”等符号），没有打印！").arg(number));
}

Notice tooLongForLabel(const QString& number) {
    return warning(
        QStringLiteral("出错信息："),
        QStringLiteral("编号 ［%1］ 太长，标签上放不下它的条码！请在系统设置里换大一点的标签。").arg(number));
}

} // namespace

// Cards always start at the first position; a grid that cannot be built counts as one position.
int Labels::positionsOnFirstPage(const Job& job) {
    if (job.kind == Kind::MemberCard)
        return 1;
    const GridOrNotice g = labelGrid(job.settings);
    return g.grid ? g.grid->perPage() : 1;
}

Outcome<Labels::Plan> Labels::plan(const Job& job) {
    if (job.items.isEmpty())
        return Outcome<Plan>::failure(nothingToLabel(), QStringLiteral("no labels to print"));
    Grid grid;
    int start = 1;
    // Cards ignore job.startPosition; only book labels may begin part-way down a used sheet.
    if (job.kind == Kind::MemberCard) {
        grid = cardGrid(job.settings.cards);
    } else {
        const GridOrNotice g = labelGrid(job.settings);
        if (!g.grid)
            return Outcome<Plan>::failure(g.notice, QStringLiteral("label cells too small"));
        grid = *g.grid;
        start = job.startPosition;
    }

    Plan out;
    out.pageMm = grid.pageMm;
    out.cards = job.kind == Kind::MemberCard;
    out.outlineCells = job.kind == Kind::MemberCard && job.settings.cards == CardPaper::Sheet;
    const QList<Placement> places = placements(grid, static_cast<int>(job.items.size()), start);
    for (qsizetype i = 0; i < job.items.size(); ++i) {
        const Content& item = job.items.at(i);
        const std::optional<BarPattern> bars = Barcode::code128(item.number);
        // The first failing item ends the plan with its number named in the notice, so no partial
        // plan is returned.
        if (!bars)
            return Outcome<Plan>::failure(cannotEncode(item.number), QStringLiteral("cannot encode a number"));
        const bool card = job.kind == Kind::MemberCard;
        const std::optional<Face> face = card ? cardFace(bars->modules) : labelFace(grid.cellMm, bars->modules);
        if (!face)
            return Outcome<Plan>::failure(tooLongForLabel(item.number), QStringLiteral("bars do not fit"));
        const Placement& at = places.at(i);
        // Face rectangles are relative to the cell until they are shifted by this corner.
        const QPointF origin = at.cellMm.topLeft();
        Planned p;
        p.page = at.page;
        p.cellMm = at.cellMm;
        p.pattern = *bars;
        p.moduleMm = face->moduleMm;
        p.barsMm = face->barsMm.translated(origin);
        p.lines.append(line(job.shopName, face->shopMm.translated(origin)));
        if (card) {
            // The name large, the type under it.
            const QRectF text = face->textMm.translated(origin);
            const QRectF nameRect(text.left(), text.top(), text.width(), text.height() * 0.6);
            const QRectF typeRect(text.left(), nameRect.bottom(), text.width(), text.height() * 0.4);
            p.lines.append(line(item.title, nameRect));
            p.lines.append(line(item.detail, typeRect));
        } else {
            p.lines.append(line(item.title, face->textMm.translated(origin)));
        }
        // The number as the scanner types it: never cut, set smaller to fit.
        const QRectF numberRect = face->numberMm.translated(origin);
        // The number's em is the smaller of the height limit and 1.6 times the width per
        // character: 20 characters in a 30 × 4 mm rect get min(3.12, 2.4) = 2.4 mm.
        const double numberEm = std::min(numberRect.height() * kEmOfLine,
                                         numberRect.width() / std::max<qsizetype>(1, item.number.size()) * 1.6);
        p.lines.append({item.number, numberRect, numberEm});
        // The page count is the highest page index reached, plus one.
        out.pages = std::max(out.pages, p.page + 1);
        out.labels.append(p);
    }
    return Outcome<Plan>::success(out);
}

/*
 * Turns a Labels::Plan into drawing: the labels of one page are picked by page number, cutting
 * outlines are drawn if asked for, bars are painted as filled rectangles scaled by the module
 * width, then the text lines are centred in their rectangles. Every plan measurement is in
 * millimetres and is multiplied by perMm, the device pixels per millimetre, so the same page
 * painting serves a paged device (printer or PDF) and an in-memory image. render sets an exact
 * page with no margins before painting; writePdf runs it with a 600 dpi writer and then checks
 * that the file has bytes.
 */
#include "common/ui/LabelPainter.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Empty lines draw nothing. The pixel size is the em in millimetres times perMm, at least 1: 3 mm
// at 600 dpi (perMm ≈ 23.6) gives 70 px.
void drawLine(QPainter& painter, const Labels::Line& line, double perMm, bool bold) {
    if (line.text.isEmpty())
        return;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(std::max(1, static_cast<int>(line.emMm * perMm)));
    font.setBold(bold);
    const QRectF rect(line.rectMm.x() * perMm, line.rectMm.y() * perMm, line.rectMm.width() * perMm,
                      line.rectMm.height() * perMm);
    // The plan counts a full-width letter as one em; a face may set some wider.
    const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(line.text);
    // When the measured text is wider than its box, the size shrinks by box/text: a 100 px box and
    // 125 px of text turn 70 px into 56 px.
    if (width > rect.width())
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * rect.width() / width)));
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, line.text);
}

// The labels of one page onto a painter with perMm device pixels to the millimetre.
void paintPage(QPainter& painter, const Labels::Plan& plan, int page, double perMm) {
    // The pen stays off while bars are filled, so no outline widens them; it is switched on only
    // for outlines and text, then off again.
    painter.setPen(Qt::NoPen);
    for (const Labels::Planned& label : plan.labels) {
        if (label.page != page)
            continue;
        if (plan.outlineCells) {
            // A hairline to cut along, outside the card's own area.
            painter.setPen(QPen(Qt::gray, 0));
            painter.setBrush(Qt::NoBrush);
            const QRectF cell = label.cellMm;
            painter.drawRoundedRect(
                QRectF(cell.x() * perMm, cell.y() * perMm, cell.width() * perMm, cell.height() * perMm), 3 * perMm,
                3 * perMm);
            painter.setPen(Qt::NoPen);
        }
        painter.setBrush(Qt::black);
        const double x0 = label.barsMm.x() * perMm;
        const double y0 = label.barsMm.y() * perMm;
        const double h = label.barsMm.height() * perMm;
        const double module = label.moduleMm * perMm;
        // Bar start and width count modules: with moduleMm 0.33 at perMm 23.6, a bar starting at
        // module 11 begins about 86 px right of the bar area's left edge.
        for (const BarPattern::Bar& bar : label.pattern.bars)
            painter.drawRect(QRectF(x0 + bar.start * module, y0, bar.width * module, h));
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < label.lines.size(); ++i)
            drawLine(painter, label.lines.at(i), perMm, i == 0 || (i == 1 && plan.cards));
        painter.setPen(Qt::NoPen);
    }
}

} // namespace

bool LabelPainter::render(const Labels::Plan& plan, QPagedPaintDevice& device) {
    // ExactMatch keeps the plan's own page size instead of letting it snap to a nearby standard
    // paper size.
    const QPageSize size(plan.pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Pixels per millimetre come from the device's logical DPI: 600 dpi gives 600 / 25.4 ≈ 23.6.
    const double perMm = device.logicalDpiX() / 25.4;
    for (int page = 0; page < plan.pages; ++page) {
        // newPage comes between pages and never before the first, so there is no blank leading
        // page.
        if (page > 0)
            device.newPage();
        paintPage(painter, plan, page, perMm);
    }
    // The result is painter.end()'s, so a failure while finishing the output also counts.
    return painter.end();
}

QImage LabelPainter::pageImage(const Labels::Plan& plan, int page, double dpi) {
    const double perMm = dpi / 25.4;
    // An A4 page (210×297 mm) at 96 dpi comes to 794×1123 pixels.
    QImage image(qRound(plan.pageMm.width() * perMm), qRound(plan.pageMm.height() * perMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    // The resolution is stored in the image so a saved picture keeps its real size: 96 dpi is 3780
    // dots per metre.
    const int dotsPerMetre = qRound(perMm * 1000);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPage(painter, plan, page, perMm);
    return image;
}

Outcome<> LabelPainter::writePdf(const Labels::Plan& plan, const QString& file, const QString& title) {
    {
        QPdfWriter writer(file);
        writer.setCreator(QStringLiteral("墨禾书店管理系统"));
        writer.setTitle(title);
        writer.setResolution(600);
        if (!render(plan, writer))
            return Outcome<>::failure(QStringLiteral("cannot write %1").arg(file));
    }
    // A missing or empty file counts as a failure even when painting reported success.
    if (QFileInfo(file).size() <= 0)
        return Outcome<>::failure(QStringLiteral("nothing was written to %1").arg(file));
    return Outcome<>::success();
}

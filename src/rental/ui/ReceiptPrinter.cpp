/*
 * Turns receipt lines into pages. layoutFor gives the paper width, margin, type size and whether
 * the paper is a roll. render measures every line first, then sizes the page from the sum and
 * paints. writePdf runs render into a file and checks that bytes arrived. deliver picks a PDF file
 * or the default printer from the settings and reports failures.
 */
#include "rental/ui/ReceiptPrinter.h"

#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "store/AppContext.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

struct Layout {
    double widthMm;
    double marginMm;
    double pointSize;
    bool roll;
};

// Roll80 and any value not listed get the 80 mm layout.
Layout layoutFor(Receipts::Paper paper) {
    switch (paper) {
    case Receipts::Paper::Roll58:
        return {58, 3, 8, true};
    case Receipts::Paper::A5:
        return {148, 12, 11, false};
    case Receipts::Paper::Roll80:
        break;
    }
    return {80, 4, 9.5, true};
}

constexpr int kFlags = Qt::TextWordWrap;

struct Piece {
    QString text;
    QFont font;
    int align;
    double height; // device pixels
};

} // namespace

bool ReceiptPrinter::render(const QStringList& lines, Receipts::Paper paper, QPagedPaintDevice& device) {
    const Layout layout = layoutFor(paper);
    // A CJK face with fallback; fontconfig picks another one when it is missing.
    QFont body(QStringLiteral("WenQuanYi Micro Hei"));
    body.setPointSizeF(layout.pointSize);
    QFont heading = body;
    heading.setBold(true);
    heading.setPointSizeF(layout.pointSize * 1.4);

    // Millimetres become device pixels through the vertical DPI. At 1200 dpi one mm is about 47.24
    // px, so an 80 mm roll with 4 mm margins leaves 72 mm, about 3402 px, for text.
    const double perMm = device.logicalDpiY() / 25.4;
    const double margin = layout.marginMm * perMm;
    const double width = (layout.widthMm - 2 * layout.marginMm) * perMm;
    QList<Piece> pieces;
    double total = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QFont& font = i == 0 ? heading : body;
        const int align = i < 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        const QFontMetricsF metrics(font, &device);
        // An empty line is measured as one blank so it still takes a line's height.
        const QString text = lines.at(i).isEmpty() ? QStringLiteral(" ") : lines.at(i);
        // The height is the wrapped text in the usable width plus leading; the heading gets 30% of
        // a line more below it.
        const double height = metrics.boundingRect(QRectF(0, 0, width, 1e9), kFlags | align, text).height() +
                              metrics.leading() + (i == 0 ? metrics.height() * 0.3 : 0);
        pieces.append({text, font, align, height});
        total += height;
    }

    // A roll is as long as the text plus both margins plus 8 mm. With 2000 px of text at 47.24
    // px/mm and 4 mm margins that is about 58.3 mm. A5 sheets are 210 mm tall.
    const double pageHeightMm = layout.roll ? (total + 2 * margin) / perMm + 8 : 210;
    const QPageSize size(QSizeF(layout.widthMm, pageHeightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // Zero page margins, because the drawing places the margins itself below.
    device.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));

    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double bottom = pageHeightMm * perMm - margin;
    double y = margin;
    for (const Piece& piece : pieces) {
        // On sheets, a line that would cross the bottom margin starts a new page; a roll never
        // breaks.
        if (!layout.roll && y + piece.height > bottom) {
            device.newPage();
            y = margin;
        }
        painter.setFont(piece.font);
        painter.drawText(QRectF(margin, y, width, piece.height), kFlags | piece.align, piece.text);
        y += piece.height;
    }
    return painter.end();
}

Outcome<> ReceiptPrinter::writePdf(const QStringList& lines, Receipts::Paper paper, const QString& file) {
    {
        // The writer lives only in this block, so it is gone before the file's size is read.
        QPdfWriter writer(file);
        writer.setCreator(QStringLiteral("墨禾书店管理系统"));
        writer.setTitle(lines.value(1));
        if (!render(lines, paper, writer))
            return Outcome<>::failure(QStringLiteral("cannot write %1").arg(file));
    }
    // A missing or empty file counts as a failure too.
    if (QFileInfo(file).size() <= 0)
        return Outcome<>::failure(QStringLiteral("nothing was written to %1").arg(file));
    return Outcome<>::success();
}

void ReceiptPrinter::deliver(AppContext& ctx, QWidget* parent, const Receipt& receipt) {
    const Receipts::Paper paper = Receipts::paper(ctx.config());
    const QStringList lines = receipt.lines();
    if (Receipts::output(ctx.config()) == Receipts::Output::PdfFile) {
        const QString file = FileDialogs::choose(parent, ctx.folder(), FileDialogs::Purpose::SaveReceipt);
        if (file.isEmpty())
            return;
        if (const Outcome<> written = writePdf(lines, paper, file); !written)
            Messages::report(parent, Receipts::printFailed(), written.diagnostic());
        return;
    }
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull()) {
        Messages::show(parent, Receipts::noPrinter());
        return;
    }
    QPrinter printer(target, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(lines.value(1));
    if (!render(lines, paper, printer))
        Messages::show(parent, Receipts::printFailed());
}

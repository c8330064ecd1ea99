#pragma once

#include "common/LabelPlan.h"
#include "common/Outcome.h"

#include <QImage>

class QPagedPaintDevice;
class QPainter;

// Paints planned book labels and member cards: the bars as filled rectangles
// (sharp at any resolution, in a PDF too), the texts in a CJK face, shrunk
// when a face's letters run wider than the plan allowed.
namespace LabelPainter {

// Sets the device's page size (no margins) and paints every page.
bool render(const Labels::Plan& plan, QPagedPaintDevice& device);
Outcome<> writePdf(const Labels::Plan& plan, const QString& file, const QString& title);
// One page on white, at dpi dots per inch (pictures of a sheet for the guide).
QImage pageImage(const Labels::Plan& plan, int page, double dpi);

} // namespace LabelPainter

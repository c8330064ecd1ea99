#pragma once

#include "common/LabelPlan.h"
#include "common/Result.h"

class QPagedPaintDevice;

// Paints planned book labels and member cards: the bars as filled rectangles
// (sharp at any resolution, in a PDF too), the texts in a CJK face, shrunk
// when a face's letters run wider than the plan allowed.
namespace LabelPainter {

// Sets the device's page size (no margins) and paints every page.
bool render(const Labels::Plan& plan, QPagedPaintDevice& device);
Status writePdf(const Labels::Plan& plan, const QString& file, const QString& title);

} // namespace LabelPainter

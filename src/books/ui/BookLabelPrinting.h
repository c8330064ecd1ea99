#pragma once

#include <QStringList>

class AppContext;
class LabelPrintDialog;
class QWidget;

// The label window for copies, from the book window and the book list.
namespace BookLabelPrinting {

// These copies, in this order. Null, with the reason shown, when none can be printed.
LabelPrintDialog* open(AppContext& ctx, QWidget* parent, const QStringList& numbers);
// Copies first..last of a base number (those in the shop).
LabelPrintDialog* openRange(AppContext& ctx, QWidget* parent, const QString& base, const QString& firstCopy,
                            const QString& lastCopy);

} // namespace BookLabelPrinting

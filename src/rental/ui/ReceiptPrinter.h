#pragma once

#include "common/Outcome.h"
#include "rental/Receipt.h"

#include <QStringList>

class AppContext;
class QPagedPaintDevice;
class QWidget;

// Lays a receipt's lines out on paper: a thermal roll of 58 or 80 mm (the page
// is as long as the receipt) or A5 sheets. The first line, the shop name, is
// set large and bold, the second centred; a line longer than the paper wraps.
namespace ReceiptPrinter {

// Sets the device's page and paints. False when painting could not start.
bool render(const QStringList& lines, Receipts::Paper paper, QPagedPaintDevice& device);
Outcome<> writePdf(const QStringList& lines, Receipts::Paper paper, const QString& file);

// Where the settings send it: the system's default printer, or a PDF file
// named in the receipt file dialog (a cancelled dialog prints nothing). A
// failure is told through Messages.
void deliver(AppContext& ctx, QWidget* parent, const Receipt& receipt);

} // namespace ReceiptPrinter

/*
 * Turns copy numbers or a copy range into label contents through BookLabels and opens the label
 * print dialog for book labels. When no contents can be built, the reason is reported instead and
 * null is returned.
 */
#include "books/ui/BookLabelPrinting.h"

#include "books/BookLabels.h"
#include "common/ui/LabelPrintDialog.h"
#include "common/ui/Messages.h"
#include "store/AppContext.h"

namespace {

// Shared by both entry points, so a failure is reported the same way and no dialog opens.
LabelPrintDialog* show(AppContext& ctx, QWidget* parent, const Outcome<QList<Labels::Content>>& items) {
    if (!items) {
        Messages::report(parent, items);
        return nullptr;
    }
    return LabelPrintDialog::open(parent, ctx.config(), ctx.folder(), Labels::Kind::BookLabel, *items);
}

} // namespace

LabelPrintDialog* BookLabelPrinting::open(AppContext& ctx, QWidget* parent, const QStringList& numbers) {
    return show(ctx, parent, BookLabels(ctx).forNumbers(numbers));
}

LabelPrintDialog* BookLabelPrinting::openRange(AppContext& ctx, QWidget* parent, const QString& base,
                                               const QString& firstCopy, const QString& lastCopy) {
    return show(ctx, parent, BookLabels(ctx).forRange(base, firstCopy, lastCopy));
}

/*
 * Turns member numbers into card label contents and opens the label print window with them; on
 * failure the reason is shown over the parent and no window opens.
 */
#include "members/ui/MemberCardPrinting.h"

#include "common/ui/LabelPrintDialog.h"
#include "common/ui/Messages.h"
#include "members/MemberCards.h"
#include "store/AppContext.h"

LabelPrintDialog* MemberCardPrinting::open(AppContext& ctx, QWidget* parent, const QStringList& numbers) {
    const Outcome<QList<Labels::Content>> items = MemberCards(ctx).forNumbers(numbers);
    if (!items) {
        Messages::report(parent, items);
        return nullptr;
    }
    return LabelPrintDialog::open(parent, ctx.config(), ctx.folder(), Labels::Kind::MemberCard, *items);
}

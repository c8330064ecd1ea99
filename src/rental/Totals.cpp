/*
 * Sums listed rentals: returned rows add their charge to the old debt and the others count as
 * outstanding; ticked rows also add deposit and charge and go to settling or returning.
 */
#include "rental/Rental.h"

Totals Totals::compute(const QList<RentalRow>& rows, const QSet<qint64>& ticked) {
    Totals t;
    for (const RentalRow& row : rows) {
        const bool isTicked = ticked.contains(row.id);
        if (isTicked) {
            t.deposits += row.deposit;
            t.rent += row.charge;
            if (row.returned) {
                t.payingNow += row.charge;
                t.toSettle.append(row.id);
            } else {
                ++t.returningNow;
                t.toReturn.append(row.id);
            }
        }
        if (row.returned)
            t.owed += row.charge;
        else
            ++t.outstanding;
    }
    // Credit only while no returned debt is ticked.
    t.creditAllowed = t.toSettle.isEmpty();
    return t;
}

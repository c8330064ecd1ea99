#pragma once

#include "common/Money.h"
#include "common/Outcome.h"

#include <QDate>
#include <QList>
#include <QString>

class AppContext;

// A rental out longer than the reminder days, as the reminder lists it.
struct OverdueRental {
    qint64 id = 0;        // zjk.id
    QString memberNumber; // hyk.hyid
    QString memberName;   // hyk.hyxm
    QString title;        // tsk.sm
    QDate lentOn;         // zjk.jsrq
    Money deposit;        // zjk.bsyj
    QString phone;        // hyk.lxhm
    int daysOverdue = 0;  // days past the reminder days, at least 1
    QDate remindedOn;     // the last reminder mark; invalid when never reminded
    QString remindedBy;   // the operator who made it
};

// The rentals not returned whose lending date lies before today minus the
// reminder days (系统/提醒天数, default 15): with 15, a book lent 16 days ago is
// overdue and one lent 15 days ago is not.
class OverdueRentals {
public:
    explicit OverdueRentals(AppContext& ctx) : m_ctx(ctx) {}

    // The reminder days exactly as the settings file writes them.
    QString daysText() const;
    // The first day that is no longer overdue.
    QDate cutOff() const;
    // Oldest rental first.
    QList<OverdueRental> list() const;
    // Whether the reminder opens by itself after a login.
    bool any() const;

    // Notes that the members of these rentals were reminded today by the
    // current operator; a later mark replaces an earlier one. All or nothing.
    // A mark stays when its rental is returned: it is the shop's record of the
    // call, and shows again should the rental come back to the list.
    Outcome<> markReminded(const QList<qint64>& rentalIds);

private:
    AppContext& m_ctx;
};

#pragma once

#include "common/LabelPlan.h"
#include "common/Notice.h"
#include "common/Outcome.h"

#include <QStringList>

class AppContext;

// What the labels of some numbered things say (book copies, members), each
// read from its table by number. Numbers no longer in the table are left out.
class NumberedLabels {
public:
    // These numbers in this order (the order they were added or chosen in).
    Outcome<QList<Labels::Content>> forNumbers(const QStringList& numbers);

protected:
    struct Reading {
        QString sql;       // one row by number: the title, then the detail line where there is one
        Notice readFailed; // said when the table cannot be read
        QString noneFound; // the diagnostic when no number is in the table
        qint64 most = 0;   // more numbers at once are refused with tooMany; 0 for no limit
        Notice tooMany{};
    };
    NumberedLabels(AppContext& ctx, Reading reading) : m_ctx(ctx), m_reading(std::move(reading)) {}

private:
    AppContext& m_ctx;
    Reading m_reading;
};

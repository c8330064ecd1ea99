#pragma once

#include "common/LabelPlan.h"
#include "common/Outcome.h"

#include <QStringList>

class AppContext;

// What the labels of some copies say: each copy's number and title, read from
// tsk. Numbers no longer in the table are left out.
class BookLabels {
public:
    explicit BookLabels(AppContext& ctx) : m_ctx(ctx) {}

    // These copies in this order (the order they were added or chosen in).
    Outcome<QList<Labels::Content>> forNumbers(const QStringList& numbers);
    // Copies first..last of one base number, as the book window numbers them.
    Outcome<QList<Labels::Content>> forRange(const QString& base, const QString& firstCopy, const QString& lastCopy);

    // More would be a slip of the finger, not a day's labelling.
    static constexpr qint64 kMaxLabels = 20000;

private:
    AppContext& m_ctx;
};

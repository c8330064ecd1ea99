#pragma once

#include "store/NumberedLabels.h"

// What the labels of some copies say: each copy's number and title, read from
// tsk.
class BookLabels : public NumberedLabels {
public:
    explicit BookLabels(AppContext& ctx);

    // Copies first..last of one base number, as the book window numbers them.
    Outcome<QList<Labels::Content>> forRange(const QString& base, const QString& firstCopy, const QString& lastCopy);

    // More would be a slip of the finger, not a day's labelling.
    static constexpr qint64 kMaxLabels = 20000;
};

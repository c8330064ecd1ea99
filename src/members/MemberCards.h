#pragma once

#include "common/LabelPlan.h"
#include "common/Outcome.h"

#include <QStringList>

class AppContext;

// What the cards of some members say: number, name and type, read from hyk.
// Numbers no longer in the table are left out.
class MemberCards {
public:
    explicit MemberCards(AppContext& ctx) : m_ctx(ctx) {}

    Outcome<QList<Labels::Content>> forNumbers(const QStringList& numbers);

private:
    AppContext& m_ctx;
};

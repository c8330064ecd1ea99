#pragma once

#include "store/NumberedLabels.h"

// What the cards of some members say: number, name and type, read from hyk.
class MemberCards : public NumberedLabels {
public:
    explicit MemberCards(AppContext& ctx);
};

#pragma once

#include "common/Notice.h"

#include <optional>
#include <utility>

// How a member operation ended and what the operator is told about it
// (some endings, such as a delete, tell nothing).
struct MemberOutcome {
    bool ok = false;
    std::optional<Notice> notice;

    static MemberOutcome success(std::optional<Notice> n = std::nullopt) { return {true, std::move(n)}; }
    static MemberOutcome failure(Notice n) { return {false, std::move(n)}; }
};

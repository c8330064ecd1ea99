#pragma once

#include "common/Money.h"
#include "common/Outcome.h"

#include <functional>

class AppContext;

// What one clearing did: its row in ledger_clearing, the rent it booked into
// kbt.ye and the number of settled rentals it moved to the archive.
struct ClearingResult {
    qint64 clearingId = 0;
    Money amount;
    qint64 rentals = 0;
};

// Called as rentals are moved: how many so far, of how many.
using ClearingProgress = std::function<void(qint64 done, qint64 total)>;

// 帐簿清算: books the rent of every settled rental into kbt.ye (replacing it)
// and takes those rentals out of zjk. They are not lost: in the same
// transaction they move into zjk_archive and the clearing is logged.
class LedgerClearing {
public:
    explicit LedgerClearing(AppContext& ctx) : m_ctx(ctx) {}

    // Only the shop owner may clear the ledger; anyone else gets the refusal.
    Outcome<> checkRight() const;
    // All or nothing. On success the notice names the amount booked; on a
    // failed statement everything is rolled back and the failure notice given.
    Outcome<ClearingResult> clear(const ClearingProgress& progress = {});

    // Rentals moved per statement, so progress can be shown between them.
    static constexpr qint64 kBatchIds = 20000;
    // From this many settled rentals, making up at least half of zjk, the
    // indexes of zjk are built afresh instead of being updated row by row.
    static constexpr qint64 kRebuildAtLeast = 10000;

private:
    // One try of clear(), in a transaction of its own.
    Outcome<ClearingResult> clearOnce(const ClearingProgress& progress);

    AppContext& m_ctx;
};

#pragma once

#include "common/Outcome.h"
#include "store/OldShopImport.h"

class AccessFile;
class Database;

// The load of an old shop's rows into a new shop file (used by OldShopImport
// only). Reading the Access file costs about as much as writing the new one,
// so the two go side by side: a second thread reads the rows with libmdb and
// converts them, handing them over in batches through a short queue, while
// the calling thread writes them. The rows are written, the problems listed
// and the first failure told in the same order as one thread would.
namespace OldShopLoad {

// Writes every row of the seven tables into db (its schema made, nothing else
// in it) in one transaction; the figures found and the problems go into
// result. On failure nothing is committed.
Outcome<> load(AccessFile& file, Database& db, OldShopImport::Result* result, const OldShopImport::Options& options);

} // namespace OldShopLoad

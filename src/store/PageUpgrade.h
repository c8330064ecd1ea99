#pragma once

#include "common/Outcome.h"

#include <QString>

#include <functional>

// Shops made before 4 KiB pages keep the engine's old 1 KiB pages, which make
// every count and sum read four times as many pages. Such a file is rewritten
// once with 4 KiB pages, the key unchanged.
namespace PageUpgrade {

enum class Step {
    SafetyCopy, // the old file is packed into the backup folder
    Exported,   // the new file is written beside it
    Verified    // the new file opened and matched the old one
};

struct Options {
    // Runs after each step; a failure stops the upgrade there, as a failing
    // disk would. Tests stand in for that.
    std::function<Outcome<>(Step)> afterStep;
};

// Whether the closed database file opens with the key and has the old page size.
bool needed(const QString& databaseFile, const QString& key);

// Upgrades the closed database file: packs it into safetyArchive first, then
// exports it into a new file with 4 KiB pages beside it, checks that file
// (integrity, user_version, the rows of every table) and renames it over the
// old one in one step. Any failure before the rename leaves the old file as
// it was and removes the new one.
Outcome<> run(const QString& databaseFile, const QString& key, const QString& safetyArchive,
              const Options& options = {});

} // namespace PageUpgrade

// The data files of a database directory as the engine stores them, for
// tests that look at them or spoil them from outside: a SQLite file of its
// own, or tables in the records file.
#pragma once

#include <filesystem>
#include <string>

namespace storedfiles {

// Whether the database holds the data file `name` (as on disk, "B42.CTD").
bool exists(const std::filesystem::path& dir, const std::string& name);
// Takes the data file away as if it were lost.
void remove(const std::filesystem::path& dir, const std::string& name);
// Leaves the data file there but unusable: its own file overwritten, or
// its layout in the records file spoilt.
void damage(const std::filesystem::path& dir, const std::string& name);
// Copies the database with the records file into `into` as a writer that
// died in its commit leaves it: pages of the records file written over,
// the journal that could undo them hot beside it.
void copyMidCommit(const std::filesystem::path& dir, const std::filesystem::path& into);

}  // namespace storedfiles

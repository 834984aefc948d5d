// The engine's SQLite file layer: the system's own, except that a journal
// syncs its directory only when no sync of the directory has begun since
// the journal was made. A batch's commit makes every file's journal first
// and syncs the directory once for its super-journal, so the journals'
// own directory syncs, one per file, add nothing to what is durable.
#pragma once

#include <cstdint>

namespace sqlitevfs {

// The name the engine's connections open their files under; registered on
// first use. Null when SQLite has no system layer to build on.
const char* name();

// Directory syncs made for journals and super-journals, and for deleting
// a super-journal, since the process started.
std::uint64_t directorySyncs();

}  // namespace sqlitevfs

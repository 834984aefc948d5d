// The engine's SQLite file layer: the system's own, except that it notes
// the files whose journals writers left behind, and that a journal
// syncs its directory only when no sync of the directory has begun since
// the journal was made. A batch's commit makes every file's journal first
// and syncs the directory once for its super-journal, so the journals'
// own directory syncs, one per file, add nothing to what is durable.
#pragma once

#include <cstdint>
#include <string>

namespace sqlitevfs {

// The name the engine's connections open their files under; registered on
// first use. Null when SQLite has no system layer to build on.
const char* name();

// Directory syncs made for journals and super-journals, and for deleting
// a super-journal, since the process started.
std::uint64_t directorySyncs();

// A journal that a writer left behind (it died in its commit) is opened
// again only to see whether it is hot and to roll its file back from it;
// a journal damaged since rolls the file back only in part. The files of
// such journals are noted, by full path, until taken.
bool anyLeftBehind();
// Whether `file` was noted, and no longer so.
bool takeLeftBehind(const std::string& file);
// Notes `file` again, for a check that could not be made.
void noteLeftBehind(const std::string& file);

}  // namespace sqlitevfs

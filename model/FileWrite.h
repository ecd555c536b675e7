// Writing a file whole or not at all, as every file the program writes is written: the bytes go
// to a new file in the target's folder, which is renamed over the target only when every write,
// the flush to the disk and the close succeeded. A failure removes the new file and leaves the
// old one as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The permissions of a file that replaces an existing one.
enum TReplaceMode : int {
    rmKeepMode = 0,      // the old file's, unchanged
    rmOwnerWritable = 1, // the old file's with read and write for the owner (a read-only settings
                         // file is written like one whose read-only attribute was cleared)
};

// Writes size bytes to path. A path that is a symbolic link writes the file it names (the link
// stays a link); a target that exists and is not a regular file is refused. A new file gets
// 0666 less the process's file-creation mask; a file that replaces another takes that one's
// owner and group as far as the process may give them, and its permissions as mode says (both
// best effort: a file system without them, like a FAT memory stick, still gets the file).
// Returns 0, or the errno value of the step that failed; *failedStep (when given) then says in
// words what failed.
int WriteWholeFile(const std::string& path, const void* bytes, size_t size, TReplaceMode mode = rmKeepMode,
                   const char** failedStep = nullptr);

// Writes the content of a new file into the open descriptor fd (which stays open and is not
// moved by anything else); 0 when every byte was written, else an errno value.
using TFileContentWriter = std::function<int(int fd)>;

// The same with content that a writer produces straight into the new file, so that a large
// file needs no copy of itself in memory. An exception from the writer removes the new file
// and passes on.
int WriteWholeFile(const std::string& path, const TFileContentWriter& writeContent, TReplaceMode mode = rmKeepMode,
                   const char** failedStep = nullptr);

// Where a write to path goes: the file a symbolic link names (so that the link stays a link),
// else path itself.
std::string WriteTarget(const std::string& path);

// Test seam of WriteWholeFile: when set, called before each step ("create", "write", "rename")
// with the target path; a nonzero result makes that step fail with that errno value.
using TFileWriteFault = int (*)(const char* step, const char* path);
void SetFileWriteFault(TFileWriteFault fault);

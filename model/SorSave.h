// Saving a trace to a file without ever leaving a half-written one behind.
#pragma once

#include <string>

class TSorData;

// Writes the trace (TSorData::Write, at its own revision) through WriteWholeFile: a temporary
// file in the folder of path, renamed over path only when every write, the flush to the disk
// and the close succeeded; the new file keeps the permissions of the file it replaces. A path
// that is a symbolic link saves into the file it names. A file that may not be written, or one
// in a folder that may not be written (its permissions let nobody write it, or not this process,
// or its file system is read-only), is not written. On failure the error is logged (source 'D'), the temporary file is removed, the old
// file stays as it was, the result is false and cause, when given, receives what went wrong:
// "no write permissions" for a file or folder that may not be written, else the system's own words ("No
// space left on device", "Read-only file system").
bool WriteSorFile(TSorData& trace, const char* path, std::string* cause = nullptr);

// What a file on disk is at one moment, to tell later whether something else has changed or
// replaced it since: its device, inode, size, modification time and change time. A file written
// anew (by this program through a temporary file, or by another) gets another stamp, and so
// does one changed in place, even to the same size with its modification time set back (the
// change time, which nobody can set, moves).
#pragma once

#include <cstdint>
#include <string>

struct TFileStamp {
    bool Exists = false; // false: there was no file (or it could not be looked at)
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // modification time, nanoseconds since the epoch
    int64_t ChangedNs = 0;  // change time of the file's inode, nanoseconds since the epoch

    bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file path names now (a symbolic link counts as what it names).
TFileStamp FileStampOf(const std::string& path);

/*
 * Fills a stamp from stat, with each time turned into whole nanoseconds; an empty path or a failed
 * stat gives the default stamp, with Exists false.
 */
#include "model/FileStamp.h"

#include <sys/stat.h>

TFileStamp FileStampOf(const std::string& path) {
    TFileStamp s;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Device = uint64_t(st.st_dev);
    s.Inode = uint64_t(st.st_ino);
    s.Size = int64_t(st.st_size);
    s.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    s.ChangedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + int64_t(st.st_ctim.tv_nsec);
    return s;
}

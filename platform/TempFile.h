// Files of our own in the system's temporary folder ($TMPDIR, else /tmp), each with a name no
// other file has: made exclusively, readable and writable by the user alone.
#pragma once

#include <string>

// A new empty file named stem + "-" + six random characters + suffix; its path, or empty (with
// errno set) when none can be made.
std::string MakeTempFile(const std::string& stem, const std::string& suffix);

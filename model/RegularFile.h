// Whether a path names a regular file. Readers of trace files and lists ask this before they
// open a name: a folder fails to read, and a pipe or a device would make the reader wait on it
// for ever.
#pragma once

#include <string>

// True when path names a regular file (a symbolic link counts as what it names).
bool IsRegularFile(const std::string& path);

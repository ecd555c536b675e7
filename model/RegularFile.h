// Whether a path names a regular file. Readers of trace files and lists ask this before they
// open a name: a folder fails to read, and a pipe or a device would make the reader wait on it
// for ever.
#pragma once

#include <string>

// True when path names a regular file (a symbolic link counts as what it names).
bool IsRegularFile(const std::string& path);

// Why a trace file cannot be opened for reading, in words ("no such file", "not a regular file",
// "no permission to read it", or the system's own words); empty when it can be.
std::string FileOpenProblem(const std::string& path);

// Names of trace files as the main window opens them: the quotes a command-line name may carry,
// the file part shown as a window caption, and where a file that a trace names as a member of
// its linked group is looked for.
#pragma once

#include <string>

#include "model/RegularFile.h"
#include "model/SorString.h"

// A name that starts with a double quote loses its first and its last character (so a quoted
// path loses both quotes, and one without a closing quote loses its last character too), and
// each doubled double quote inside it stands for one (the command line writes a name that holds
// a double quote so). Other names stay as they are.
std::string StripOpenFileQuotes(const std::string& name);
// The part after the last '/'.
std::string FilePartOf(const std::string& path);

// Whether a name written by a program on the platform the format comes from is a path there: it
// holds a backslash or starts with a drive letter and a colon.
bool IsWindowsPath(const char* name);

// The file to open for a linked name stored in a trace opened from openedFile:
//  - a name of 4 characters or fewer gives "" (it is skipped);
//  - a Windows path gives its bare name (after the last '\', '/' or ':'), converted from code
//    page 1251 as such names are stored, in the folder of openedFile;
//  - any other name is taken as it stands.
// The result is given only when it names a regular file (not a folder, a device or a pipe, which
// the reader could not read or would wait on); otherwise "".
std::string LinkedFilePath(const TString& stored, const std::string& openedFile);

// Where tests find the public sample traces and scratch space.
#pragma once

#include <string>
#include <vector>

// Folder of the public sample traces of other makers, or empty when it is not there.
std::string SampleTraceDir();
// The sample trace files (*.sor), sorted; empty when the folder is absent.
std::vector<std::string> SampleTraceFiles();
// A fresh empty folder for one test; every folder of the process is removed at its exit.
std::string ScratchDir(const std::string& name);
// The folder of the built program and its libraries (build/bin), overridable by VANTREL_BIN_DIR.
std::string TestBinDir();
// Whole file as bytes; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::string ReadFileText(const std::string& path);
// The text as the whole file; false when it could not be written.
bool WriteFileText(const std::string& path, const std::string& text);

// Skips the current test with a clear message when the sample traces are absent.
#define VANTREL_REQUIRE_SAMPLES()                                                                 \
    do {                                                                                          \
        if (SampleTraceDir().empty())                                                             \
            GTEST_SKIP() << "sample traces not found (../shared/data/sor beside the repository)"; \
    } while (0)

/*
 * Finds the sample trace folder and lists its .sor files, and reads and writes whole files. It
 * also makes per-test scratch folders under one root per process, which is removed at exit.
 * ScratchDir relies on ProcessScratchRoot, whose first call registers that removal.
 */
#include "support/TestData.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

std::string SampleTraceDir() {
    // VANTREL_TEST_DATA overrides the shared data folder beside the repository.
    const char* env = std::getenv("VANTREL_TEST_DATA");
    std::vector<fs::path> candidates;
    // An empty variable counts as unset; when set, its folder is tried before the built-in
    // default.
    if (env && *env) candidates.emplace_back(fs::path(env) / "sor");
    candidates.emplace_back(fs::path(VANTREL_DEFAULT_TEST_DATA) / "sor");
    for (const fs::path& p : candidates) {
        std::error_code ec;
        // Errors land in ec, so a path that cannot be checked just moves on to the next candidate.
        if (fs::is_directory(p, ec)) return p.lexically_normal().string();
    }
    return {};
}

std::vector<std::string> SampleTraceFiles() {
    std::vector<std::string> files;
    std::string dir = SampleTraceDir();
    if (dir.empty()) return files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        // Lowercased, so .SOR and .Sor match as well.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (e.is_regular_file() && ext == ".sor") files.push_back(e.path().string());
    }
    // directory_iterator gives no set order; sorting keeps the list stable from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {
// Never destroyed, so the exit handler can still use it.
const fs::path& ProcessScratchRoot() {
    // Built once, on the first call: per user id, then per process id, so parallel runs never
    // share a folder.
    static const fs::path* root = [] {
        auto* r = new fs::path(fs::temp_directory_path() / ("vantrel-test-" + std::to_string(::getuid())) /
                               std::to_string(::getpid()));
        // Registered inside the one-time initializer, so removal is set up only once some scratch
        // folder has been asked for.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(ProcessScratchRoot(), ec);
        });
        return r;
    }();
    return *root;
}
} // namespace

std::string ScratchDir(const std::string& name) {
    fs::path p = ProcessScratchRoot() / name;
    std::error_code ec;
    // Clearing first leaves the folder empty even when a name is asked for twice.
    // create_directories takes no error code here, so a failure throws.
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string();
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteFileText(const std::string& path, const std::string& text) {
    return WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string TestBinDir() {
    const char* env = std::getenv("VANTREL_BIN_DIR");
    return env && *env ? std::string(env) : std::string(VANTREL_DEFAULT_BIN_DIR);
}

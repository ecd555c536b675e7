/*
 * Creates an empty, uniquely named file in the temporary folder with mkstemps, which replaces the
 * six X's before the suffix; the descriptor is closed and only the path is returned.
 */
#include "platform/TempFile.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string MakeTempFile(const std::string& stem, const std::string& suffix) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string name = (dir / (stem + "-XXXXXX" + suffix)).string();
    const int fd = ::mkstemps(name.data(), int(suffix.size()));
    if (fd < 0) return std::string();
    ::close(fd);
    return name;
}

// Which files this process holds open, read from /proc/self/fd.
#pragma once

#include <filesystem>
#include <string_view>

namespace fifteen::test {

// True while this process holds a file of that name open, in any folder.
inline bool HoldsOpen(std::string_view fileName) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(fd.path(), ignored).filename() == fileName) return true;
    }
    return false;
}

} // namespace fifteen::test

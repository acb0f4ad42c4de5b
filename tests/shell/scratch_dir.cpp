/*
 * Makes a uniquely named temporary directory the process's working directory for the lifetime of
 * an object, fills it with files on request, and on destruction goes back to the earlier directory
 * and deletes the new one.
 */
#include "scratch_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fifteen::test {

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    std::string name = (std::filesystem::temp_directory_path() / "fifteen-shell-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and name then holds the
    // real path.
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // Leaves the directory before it is deleted, so that the process isn't left in one that no
    // longer exists.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
}

void ScratchDir::Write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
}

void ScratchDir::CopyData(const std::string& name) const {
    // Throws if the source is missing or the name is already there.
    std::filesystem::copy_file(std::filesystem::path(FIFTEEN_DATA_DIR) / name, path_ / name);
}

} // namespace fifteen::test

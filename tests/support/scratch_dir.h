// A scratch directory of one test: made fresh, removed with all it holds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace fifteen::test {

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fifteen-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        // Open to everyone, so that a child without privileges can enter it
        // and only the mode of a file decides whether it may be read.
        chmod(path_.c_str(), 0755);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes the file `name` in the directory (or at `name`, when that is
    // an absolute path), replacing what it held.
    std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::filesystem::path Write(const std::filesystem::path& name,
                                const std::vector<std::uint8_t>& bytes) const {
        return Write(name,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Copies `source` in under its own name.
    std::filesystem::path CopyIn(const std::filesystem::path& source) const {
        const std::filesystem::path file = path_ / source.filename();
        std::filesystem::copy_file(source, file);
        return file;
    }

  private:
    std::filesystem::path path_;
};

// Makes a directory the working directory for as long as it lives; the game
// opens its files by bare name.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::filesystem::path& dir)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

// A scratch directory that is the working directory while it lives.
class ScratchWorkingDir : public ScratchDir {
  private:
    WorkingDirectory enter_{Path()};
};

} // namespace fifteen::test

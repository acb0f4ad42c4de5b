// A scratch working directory for one benchmark run: made with mkdtemp,
// entered, and left and removed again at the end. The game reads its files
// by bare name, so a benchmark of the game runs inside one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fifteen::bench {

class ScratchDir {
  public:
    ScratchDir() : previous_(std::filesystem::current_path()) {
        std::string name =
            (std::filesystem::temp_directory_path() / "fifteen-bench-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = name;
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
    }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

} // namespace fifteen::bench

// A fresh working directory for one test, removed again afterwards. The
// game reads its files by bare name, so the test runs inside it.
#pragma once

#include <filesystem>
#include <string>

namespace fifteen::test {

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    void Write(const std::string& name, const std::string& content) const;
    // Copies a file of the game's data/ folder in.
    void CopyData(const std::string& name) const;

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

} // namespace fifteen::test

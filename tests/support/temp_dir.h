#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    void write(const std::string& name, const std::string& text) const;
    std::vector<std::uint8_t> read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Every entry's name, in name order.
    std::vector<std::string> names() const;
    // Every entry below it, however deep, as paths relative to it, in name order.
    std::vector<std::string> everything() const;
    // The directory `name` in it, made.
    std::filesystem::path directory(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

}  // namespace testing_support

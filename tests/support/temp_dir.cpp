/*
 * Gives a test its own directory under the system's temporary path for as long as the object
 * lives. The constructor makes it, the other methods resolve names against path_, and the
 * destructor removes the whole tree.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp writes the name it chose over the X's, so the string must be writable and path_ is
    // taken from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavren-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Removing entries needs write permission on the directory, which a test may have taken away,
    // so it is restored first. The error_code overloads keep file system errors from throwing out
    // of the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(const std::string& name, const std::string& text) const {
    write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A missing file gives an empty vector, as a file of no bytes does; exists() tells them apart.
std::vector<std::uint8_t> TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(path_ / name);
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting lets a test compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TempDir::everything() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        names.push_back(std::filesystem::relative(entry.path(), path_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path TempDir::directory(const std::string& name) const {
    // A directory already there is accepted, but its parent must exist.
    std::filesystem::create_directory(path_ / name);
    return path_ / name;
}

}  // namespace testing_support

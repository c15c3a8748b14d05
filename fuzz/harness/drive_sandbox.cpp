/*
 * Backs the fuzz targets with two real directories that stand for drives A and B. File operations
 * from the code under test go through ConfinedDisk, which checks each path argument and then hands
 * the call to the real disk; calls on a descriptor pass straight on, since open has already
 * checked the path. DriveSandbox works on the same directories directly, to plant files before a
 * run and to inspect them after it. A target clears the sandbox between runs, because the
 * directories are made only once, in the constructor.
 */
#include "harness/drive_sandbox.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "harness/check.h"

namespace fuzzing {

namespace fs = std::filesystem;

namespace {

constexpr char kDrives[] = {'A', 'B'};

}  // namespace

// Splits at the last slash and compares the directory part as text, without resolving it: for
// root/A/x the parts are root/A and x, while root/A/../x leaves root/A/.., which matches no drive
// and aborts.
void ConfinedDisk::checkFilePath(const std::string& path) const {
    const auto slash = path.rfind('/');
    FUZZ_CHECK(slash != std::string::npos, "a host path without a directory");
    const std::string directory = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    FUZZ_CHECK(std::find(directories_.begin(), directories_.end(), directory) != directories_.end(),
               "a host path outside the drive directories");
    // Both dot names would pass the directory test, yet they name the drive directory itself or
    // its parent.
    FUZZ_CHECK(!name.empty() && name != "." && name != "..", "a host path that is no file name");
    // A C string ends at its first NUL, so the host would act on a shorter name than the one
    // checked here.
    FUZZ_CHECK(name.find('\0') == std::string::npos, "a host path with a NUL byte in it");
}

int ConfinedDisk::open(const std::string& path, int flags, int mode) {
    checkFilePath(path);
    return disk_.open(path, flags, mode);
}

long ConfinedDisk::pread(int fd, std::uint8_t* data, std::size_t size, long offset) {
    return disk_.pread(fd, data, size, offset);
}

long ConfinedDisk::pwrite(int fd, const std::uint8_t* data, std::size_t size, long offset) {
    return disk_.pwrite(fd, data, size, offset);
}

int ConfinedDisk::fsync(int) {
    return 0;
}

int ConfinedDisk::reserve(int fd, long offset, long length) {
    return disk_.reserve(fd, offset, length);
}

int ConfinedDisk::truncate(int fd, long length) {
    return disk_.truncate(fd, length);
}

long ConfinedDisk::size(int fd) {
    return disk_.size(fd);
}

int ConfinedDisk::close(int fd) {
    return disk_.close(fd);
}

int ConfinedDisk::unlink(const std::string& path) {
    checkFilePath(path);
    return disk_.unlink(path);
}

// Both ends are checked before the call, as either one could reach outside the drives.
int ConfinedDisk::rename(const std::string& from, const std::string& to) {
    checkFilePath(from);
    checkFilePath(to);
    return disk_.rename(from, to);
}

int ConfinedDisk::permissions(const std::string& path) {
    checkFilePath(path);
    return disk_.permissions(path);
}

int ConfinedDisk::setPermissions(int fd, int bits) {
    return disk_.setPermissions(fd, bits);
}

int ConfinedDisk::identify(int fd, files::FileIdentity& identity) {
    return disk_.identify(fd, identity);
}

int ConfinedDisk::identifyPath(const std::string& path, files::FileIdentity& identity) {
    checkFilePath(path);
    return disk_.identifyPath(path, identity);
}

int ConfinedDisk::list(const std::string& directory, std::vector<std::string>& names) {
    FUZZ_CHECK(std::find(directories_.begin(), directories_.end(), directory) != directories_.end(),
               "a listing of a directory that is no drive");
    return disk_.list(directory, names);
}

// The disk's directory list is built from root_, so root_ must stay declared before disk_. These
// strings must also equal those drives() gives out, or every path would fail the check.
DriveSandbox::DriveSandbox()
    : disk_({(root_.path() / "A").string(), (root_.path() / "B").string()}) {
    for (char drive : kDrives) {
        fs::create_directory(directory(drive));
    }
}

files::DriveMap DriveSandbox::drives() const {
    return {{'A', directory('A').string()}, {'B', directory('B').string()}};
}

fs::path DriveSandbox::directory(char drive) const {
    return root_.path() / std::string(1, drive);
}

std::vector<DriveFile> DriveSandbox::files() const {
    std::vector<DriveFile> found;
    for (char drive : kDrives) {
        for (const auto& entry : fs::directory_iterator(directory(drive))) {
            // is_regular_file follows links, so a link to a regular file needs the second test.
            FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink(),
                       "a drive holds something that is not a regular file");
            found.push_back({drive, entry.path().filename().string(), entry.file_size()});
        }
    }
    return found;
}

void DriveSandbox::checkContained() const {
    for (const auto& entry : fs::directory_iterator(root_.path())) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(entry.is_directory() && (name == "A" || name == "B"),
                   "a file outside the drive directories");
    }
    // Called for its checks on each entry; the list is dropped.
    files();
}

void DriveSandbox::clear() const {
    for (char drive : kDrives) {
        for (const auto& entry : fs::directory_iterator(directory(drive))) {
            fs::remove_all(entry.path());
        }
    }
}

// Bypasses ConfinedDisk, so hostName is not checked here. An existing file is overwritten, and the
// stream closes on return, before the code under test opens the file.
void DriveSandbox::put(char drive, const std::string& hostName, const std::string& bytes) const {
    std::ofstream out(directory(drive) / hostName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string DriveSandbox::read(const DriveFile& file) const {
    std::ifstream in(directory(file.drive) / file.hostName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int openDescriptors() {
    // The count includes the descriptor that the iterator itself holds, so it serves for comparing
    // two calls, not as an exact number.
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

}  // namespace fuzzing

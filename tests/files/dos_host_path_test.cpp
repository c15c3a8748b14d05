/*
 * Checks how a Dos treats names that are host paths. One built with HostPaths::Taken opens,
 * creates and removes files by their exact spelling, while the fixture's own Dos refuses such a
 * path. Directory b holds the files; the Dos that takes paths has no drive for it, so they can be
 * reached by path alone.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "dos_fixture.h"

namespace {

using files_test::bytes;
using files_test::Call;
using files_test::DosFixture;
using files_test::fileErrorCode;

void put(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The command line's files: any spelling, any length, by their host paths.
TEST_F(DosFixture, HostPathsAreTheFilesOfExactlyThatSpelling) {
    files::Dos host(disk, files::DriveMap{{'A', a.path().string()}}, files::HostPaths::Taken);
    const std::string path = (b / "a long name.tar.gz").string();
    put(path, "hello");
    // Both files hold five bytes, so the size can't tell them apart; the first byte, 'h' or 'o',
    // does.
    put(b / "A LONG NAME.TAR.GZ", "other");
    const files::Handle file = host.openRecords(path);
    EXPECT_EQ(host.size(file), 5U);
    EXPECT_EQ(host.readRecord(file, 1).bytes[0], 'h');
    host.close(file);

    const std::string arriving = (b / "new file.bin").string();
    const files::Handle created = host.openNewRecords(arriving);
    host.writeRecord(created, 1, files::RecordBytes{'x'});
    host.close(created);
    EXPECT_EQ(std::filesystem::file_size(arriving), 128U);
    host.remove(arriving);
    EXPECT_FALSE(std::filesystem::exists(arriving));
    EXPECT_TRUE(std::filesystem::exists(b / "A LONG NAME.TAR.GZ")) << "another spelling is left";

    struct Case {
        std::string name;
        int code;
    };
    // A missing file, a missing directory and a path ending in a slash each have their own code.
    for (const Case& c : {Case{(b / "missing").string(), files::kFileNotFound},
                          Case{(b / "no-dir" / "x").string(), files::kDiskNotReady},
                          Case{(b.path().string() + "/"), files::kBadFileName}}) {
        EXPECT_EQ(fileErrorCode([&] { host.openRead(c.name); }), c.code) << c.name;
    }
}

TEST_F(DosFixture, TheMenusTakeNoHostPath) {
    put(b / "DATA.TXT", "hello");
    // Counted after the setup, so that only calls made by openRead could raise it.
    const int listed = disk.calls(Call::List);
    EXPECT_EQ(fileErrorCode([&] { dos.openRead((b / "DATA.TXT").string()); }), files::kBadFileName);
    EXPECT_EQ(disk.calls(Call::List), listed) << "refused before any host call";
}

}  // namespace

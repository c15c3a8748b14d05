/*
 * Checks reading and writing of numbered 128-byte records on drives A: and B:. Record n lies at
 * byte (n - 1) * 128 of the host file, and the tests prepare or inspect that file directly in the
 * temporary directory, around the counting disk. They cover the end of a file, reading ahead, the
 * range of record numbers, what may be opened anew, full and write-protected files, and padding at
 * the end. An operation that fails is recognized by its error code, and some tests go on to check
 * whether the handle still works.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/dos.h"
#include "files/dos_fixture.h"

namespace files_test {
namespace {

using DosRecords = DosFixture;

files::RecordBytes filled(std::uint8_t value) {
    files::RecordBytes record;
    record.fill(value);
    return record;
}

TEST_F(DosRecords, AThreeHundredByteFileReadsAsTwoFullRecordsAndAFilledOne) {
    // Two records and 44 bytes: record 3 holds those 44 and then 84 zeros.
    std::vector<std::uint8_t> content(300);
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<std::uint8_t>(i + 1);
    }
    a.write("FILE.BIN", content);
    const files::Handle f = dos.openRecords("FILE.BIN");
    for (long n = 1; n <= 3; ++n) {
        const files::RecordRead r = dos.readRecord(f, n);
        EXPECT_FALSE(r.end) << n;
        for (std::size_t i = 0; i < files::kRecordSize; ++i) {
            const std::size_t at = static_cast<std::size_t>(n - 1) * files::kRecordSize + i;
            // Past the end of the content a zero is expected in place of a file byte.
            ASSERT_EQ(r.bytes[i], at < content.size() ? content[at] : 0) << n << ":" << i;
        }
    }
    const files::RecordRead fourth = dos.readRecord(f, 4);
    // The end is reported only when a record has no byte in the file, so record 3, though partly
    // filled, is not the end.
    EXPECT_TRUE(fourth.end);
    EXPECT_EQ(fourth.bytes, filled(0));
    dos.close(f);
}

TEST_F(DosRecords, RecordsAreReadAheadAndEveryWriteIsSeen) {
    std::vector<std::uint8_t> content(40 * files::kRecordSize);
    for (std::size_t i = 0; i < content.size(); ++i) {
        // Each record is filled with its own number, from 1 to 40, so a wrong record is seen at
        // once.
        content[i] = static_cast<std::uint8_t>(i / files::kRecordSize + 1);
    }
    a.write("FILE.BIN", content);
    const files::Handle f = dos.openRecords("FILE.BIN");
    const int before = disk.calls();
    for (long n = 1; n <= 40; ++n) {
        EXPECT_EQ(dos.readRecord(f, n).bytes, filled(static_cast<std::uint8_t>(n))) << n;
    }
    // 40 records need two reads ahead, one for records 1 to 32 and one for the remaining 8.
    EXPECT_LE(disk.calls() - before, 2) << "one host read per 32 records";
    dos.writeRecord(f, 2, filled(0xEE));
    // A write must not leave old bytes to be served from what was read ahead; the neighbouring
    // record stays as it was.
    EXPECT_EQ(dos.readRecord(f, 2).bytes, filled(0xEE));
    EXPECT_EQ(dos.readRecord(f, 3).bytes, filled(3));
    dos.close(f);
}

TEST_F(DosRecords, AnEmptyFileEndsAtOnce) {
    a.write("EMPTY", "");
    const files::Handle f = dos.openRecords("EMPTY");
    EXPECT_TRUE(dos.readRecord(f, 1).end);
    dos.close(f);
}

TEST_F(DosRecords, OpeningAMissingFileCreatesItEmpty) {
    // The drive letter may be in lower case, while the new file keeps the spelling it was given.
    dos.close(dos.openRecords("b:New.Dat"));
    ASSERT_TRUE(b.exists("New.Dat"));
    EXPECT_EQ(std::filesystem::file_size(b / "New.Dat"), 0u);
}

// A file to receive into is the host file of exactly the given spelling, emptied or made; a
// file whose name differs only in case is another file and keeps its bytes.
TEST_F(DosRecords, AFileOpenedAnewStartsEmptyUnderExactlyItsName) {
    // These names can stand side by side only where the host tells upper from lower case.
    a.write("DATA.TXT", std::string(300, 'u'));
    a.write("data.txt", std::string(300, 'l'));
    a.write("Other.Txt", std::string(300, 'o'));
    const files::Handle upper = dos.openNewRecords("DATA.TXT");
    // One record of 128 bytes replaces 300, so any old bytes left behind would make the file
    // longer than expected.
    dos.writeRecord(upper, 1, filled(0xAA));
    dos.close(upper);
    dos.close(dos.openNewRecords("OTHER.TXT"));
    EXPECT_EQ(a.read("DATA.TXT"), std::vector<std::uint8_t>(128, 0xAA));
    EXPECT_EQ(a.read("data.txt"), bytes(std::string(300, 'l')));
    EXPECT_EQ(a.read("Other.Txt"), bytes(std::string(300, 'o')));
    EXPECT_EQ(a.read("OTHER.TXT"), std::vector<std::uint8_t>{});
}

// Only a plain file is received into: what else stands at the name is named, never written
// through, emptied or waited on.
TEST_F(DosRecords, AFileOpenedAnewIsAPlainFileOrNothing) {
    b.write("TARGET", std::string(300, 't'));
    // The target lies on the other drive and its content is compared at the end, so writing or
    // emptying through the link would show.
    std::filesystem::create_symlink(b / "TARGET", a / "LINK.TXT");
    std::filesystem::create_symlink(b / "NOWHERE", a / "DANGLING.TXT");
    // Opening a FIFO for writing normally waits for a reader, and none comes here: a plain open
    // would hang the test.
    ASSERT_EQ(::mkfifo((a / "PIPE.TXT").c_str(), 0600), 0);
    std::filesystem::create_directory(a / "DIR.TXT");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LINK.TXT", "LINK.TXT is a symbolic link, not a plain file"},
        {"DANGLING.TXT", "DANGLING.TXT is a symbolic link, not a plain file"},
        {"PIPE.TXT", "PIPE.TXT is a FIFO, not a plain file"},
        {"DIR.TXT", "DIR.TXT is a directory, not a plain file"},
    };
    for (const auto& [name, cause] : cases) {
        try {
            dos.openNewRecords(name);
            // Reached only when the open did not throw.
            ADD_FAILURE() << name << " opened";
        } catch (const files::FileError& error) {
            EXPECT_EQ(error.code, files::kDiskMediaError) << name;
            EXPECT_EQ(error.cause, cause);
        }
    }
    EXPECT_EQ(b.read("TARGET"), bytes(std::string(300, 't')));
    // Opening a dangling link to create a file would have made its target.
    EXPECT_FALSE(std::filesystem::exists(b / "NOWHERE"));
    EXPECT_EQ(dos.closeAll(), 0);
}

// A file received into is under its name until it is deleted, or renamed and another takes the
// name.
TEST_F(DosRecords, AFileOpenedAnewKnowsWhetherItIsStillUnderItsName) {
    const files::Handle kept = dos.openNewRecords("KEPT.TXT");
    EXPECT_TRUE(dos.underItsName(kept));
    const files::Handle deleted = dos.openNewRecords("GONE.TXT");
    std::filesystem::remove(a / "GONE.TXT");
    EXPECT_FALSE(dos.underItsName(deleted));
    const files::Handle renamed = dos.openNewRecords("MOVED.TXT");
    std::filesystem::rename(a / "MOVED.TXT", a / "ELSE.TXT");
    // The name exists again but belongs to another file, so looking for the name alone is not
    // enough to answer.
    a.write("MOVED.TXT", "another");
    EXPECT_FALSE(dos.underItsName(renamed));
    // Three files are still open here, two of them no longer under their names; closing them
    // reports no error.
    EXPECT_EQ(dos.closeAll(), 0);
}

TEST_F(DosRecords, WrittenRecordsLandAtTheirPlace) {
    const files::Handle f = dos.openRecords("OUT.DAT");
    // Written before record 1, so it starts at byte 128 of a file that is still empty.
    dos.writeRecord(f, 2, filled(0xBB));
    dos.writeRecord(f, 1, filled(0xAA));
    dos.sync(f);
    dos.close(f);
    std::vector<std::uint8_t> expected(128, 0xAA);
    expected.insert(expected.end(), 128, 0xBB);
    EXPECT_EQ(a.read("OUT.DAT"), expected);
}

TEST_F(DosRecords, ARecordNumberOutOfRangeFailsWith6BeforeTheFileIsTouched) {
    a.write("FILE.BIN", std::vector<std::uint8_t>(256, 1));
    const files::Handle f = dos.openRecords("FILE.BIN");
    const int before = disk.calls();
    // Writing stops at record 32,767, so 32,768 is the first number too large.
    for (long n : {32'768L, 40'000L, 0L, -1L}) {
        EXPECT_EQ(fileErrorCode([&] { dos.writeRecord(f, n, filled(2)); }), files::kOverflow) << n;
    }
    // Large numbers are absent here because reading 32,768 is allowed when the file has ended by
    // then, as shown below.
    for (long n : {0L, -1L}) {
        EXPECT_EQ(fileErrorCode([&] { dos.readRecord(f, n); }), files::kOverflow) << n;
    }
    EXPECT_EQ(disk.calls(), before);
    EXPECT_EQ(a.read("FILE.BIN"), std::vector<std::uint8_t>(256, 1));
    // The refused numbers leave the file open and usable; its 256 bytes are exactly two records.
    EXPECT_FALSE(dos.readRecord(f, 2).end);
    EXPECT_TRUE(dos.readRecord(f, 32'767).end);
    EXPECT_TRUE(dos.readRecord(f, 32'768).end);
    dos.close(f);
}

TEST_F(DosRecords, BeyondTheLastRecordNumberOnlyAFileThatGoesOnOverflows) {
    // 4,194,176 bytes, the end of the last record that can be numbered.
    constexpr std::uintmax_t kLargest = 32'767ULL * files::kRecordSize;
    struct Case {
        std::uintmax_t size;
        bool overflows;  // reading record 32,768
    };
    // One byte less still gives record 32,767 some data, so it is not the end. One byte more falls
    // into record 32,768, which then exists but cannot be numbered.
    for (const Case c :
         {Case{kLargest, false}, Case{kLargest - 1, false}, Case{kLargest + 1, true}}) {
        a.write("BIG.BIN", std::vector<std::uint8_t>{});
        // Growing the file this way fills it with zeros without writing four megabytes.
        std::filesystem::resize_file(a / "BIG.BIN", c.size);
        const files::Handle f = dos.openRecords("BIG.BIN");
        EXPECT_FALSE(dos.readRecord(f, 32'767).end) << c.size;
        if (c.overflows) {
            EXPECT_EQ(fileErrorCode([&] { dos.readRecord(f, 32'768); }), files::kOverflow)
                << c.size;
        } else {
            EXPECT_TRUE(dos.readRecord(f, 32'768).end) << c.size;
        }
        dos.close(f);
    }
}

TEST_F(DosRecords, TheRecordAfterAReadAheadEndsWithZerosNotStaleBytes) {
    // 32 records are read ahead at a time: record 33 of a file 127 bytes into it comes from a
    // read of its own.
    std::vector<std::uint8_t> content(4096 + 127);
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The values run from 1 to 251 and are never zero, so a zero read back cannot come from
        // the content.
        content[i] = static_cast<std::uint8_t>(i % 251 + 1);
    }
    a.write("EDGE.BIN", content);
    const files::Handle f = dos.openRecords("EDGE.BIN");
    for (long n = 1; n <= 32; ++n) {
        ASSERT_FALSE(dos.readRecord(f, n).end) << n;
    }
    const files::RecordRead last = dos.readRecord(f, 33);
    EXPECT_FALSE(last.end);
    EXPECT_TRUE(std::equal(last.bytes.begin(), last.bytes.begin() + 127, content.begin() + 4096));
    // The byte at this place in the first read was 128; a buffer reused without clearing could
    // show it here.
    EXPECT_EQ(last.bytes[127], 0);
    EXPECT_TRUE(dos.readRecord(f, 34).end);
    dos.close(f);
}

TEST_F(DosRecords, AFullDiskFailsWith61AndClosesTheFile) {
    const files::Handle f = dos.openRecords("BIG.DAT");
    // Record 1 takes 128 of the 200 bytes, and the 72 left are too few for record 2.
    disk.setRoom(200);
    dos.writeRecord(f, 1, filled(0x11));
    EXPECT_EQ(fileErrorCode([&] { dos.writeRecord(f, 2, filled(0x22)); }), files::kDiskFull);
    EXPECT_EQ(fileErrorCode([&] { dos.readRecord(f, 1); }), files::kBadFileNumber);
    const auto kept = a.read("BIG.DAT");
    // Part of record 2 may have been stored, so only the first record is compared.
    ASSERT_GE(kept.size(), 128u);
    EXPECT_EQ(std::vector<std::uint8_t>(kept.begin(), kept.begin() + 128),
              std::vector<std::uint8_t>(128, 0x11));
}

TEST_F(DosRecords, AFileThatMayNotBeWrittenCanStillBeSent) {
    // Root is not bound by file permissions, so the write below would succeed.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    a.write("LOCKED.TXT", std::vector<std::uint8_t>(10, 'x'));
    std::filesystem::permissions(a / "LOCKED.TXT", std::filesystem::perms::owner_read);
    const files::Handle f = dos.openRecords("LOCKED.TXT");
    EXPECT_EQ(dos.readRecord(f, 1).bytes[9], 'x');
    // Opening falls back to what is permitted, and the refusal comes only at the first write.
    EXPECT_EQ(fileErrorCode([&] { dos.writeRecord(f, 1, filled(0)); }), files::kWriteProtected);
    dos.close(f);
}

}  // namespace
}  // namespace files_test

namespace files_test {
namespace {

// Records as a receiver writes them, ending in 00h bytes in different places.
TEST_F(DosRecords, StrippedPaddingEndsTheFileAtTheLastRecordsData) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> last;  // the last record's leading bytes, 00h after them
        std::size_t length;              // of the stored file
    };
    const std::vector<Case> cases{
        {"ONE.BIN", {0x41}, 2 * files::kRecordSize + 1},
        {"INNER.BIN", {0x41, 0x00, 0x00, 0x42}, 2 * files::kRecordSize + 4},
        {"FULL.BIN", std::vector<std::uint8_t>(files::kRecordSize, 0x7F), 3 * files::kRecordSize},
        // No block comes without a byte of the file: the first byte of the last one stays.
        {"ZEROS.BIN", {}, 2 * files::kRecordSize + 1},
    };
    dos.setRecordPadding(files::RecordPadding::Strip);
    for (const auto& c : cases) {
        const files::Handle f = dos.openNewRecords(c.name);
        files::RecordBytes first = filled(0x11);
        // These 28 zeros lie inside the file once more records follow, so stripping must leave
        // them.
        std::fill(first.begin() + 100, first.end(), 0);  // 00h at a record's end, not the file's
        dos.writeRecord(f, 1, first);
        dos.writeRecord(f, 2, filled(0x22));
        files::RecordBytes last = filled(0);
        std::copy(c.last.begin(), c.last.end(), last.begin());
        dos.writeRecord(f, 3, last);
        dos.close(f);

        std::vector<std::uint8_t> expected(first.begin(), first.end());
        expected.insert(expected.end(), files::kRecordSize, 0x22);
        expected.insert(expected.end(), last.begin(), last.end());
        // Starts from the full 384 bytes and cuts: 257 for ONE.BIN, 260 for INNER.BIN, whose inner
        // zeros stay, 384 for FULL.BIN, and 257 for ZEROS.BIN, whose last byte is a zero.
        expected.resize(c.length);
        EXPECT_EQ(a.read(c.name), expected) << c.name;
    }
}

// No padding mode is set, so this pins the default: one data byte and 127 zeros are all stored.
TEST_F(DosRecords, PaddingIsKeptUnlessStripped) {
    const files::Handle f = dos.openNewRecords("KEPT.BIN");
    files::RecordBytes record = filled(0);
    record[0] = 0x41;
    dos.writeRecord(f, 1, record);
    dos.close(f);
    EXPECT_EQ(a.read("KEPT.BIN").size(), files::kRecordSize);
}

}  // namespace
}  // namespace files_test

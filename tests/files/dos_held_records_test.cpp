/*
 * Checks when records that arrive in quick succession are held back and what brings them to the
 * disk. The tests write numbered records through a Dos that runs on a fake clock, then compare the
 * host calls counted and the bytes in a temporary directory with what should be stored by that
 * moment. The gap given to the clock before a record decides its treatment: 1 ms apart they are
 * held, 20 ms apart they are not. Held records leave when writeDueRecords finds them due, or
 * through a later operation on the file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "files/dos.h"
#include "files/dos_fixture.h"
#include "support/fake_clock.h"

namespace files_test {
namespace {

using namespace std::chrono_literals;

// Byte i is n * 7 + i, cut to eight bits: record 1 starts at 7, record 2 at 14. The differing
// starts make a record stored in the wrong place show up in a comparison.
files::RecordBytes numbered(long n) {
    files::RecordBytes record;
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<std::uint8_t>(n * 7 + static_cast<long>(i));
    }
    return record;
}

// Records 1 to `count`, as they are on the disk once all are written.
std::vector<std::uint8_t> recordsUpTo(long count) {
    std::vector<std::uint8_t> bytes;
    for (long n = 1; n <= count; ++n) {
        const auto record = numbered(n);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// Drive A: on a fresh directory, over a disk that counts calls and can fail them, with records
// held back by a clock that moves only when told to.
struct HeldDrive {
    testing_support::TempDir a;
    testing_support::TestDisk disk;
    // The directory and the disk are declared first because this initializer uses both, and
    // members are built in declaration order.
    files::Dos dos{disk, files::DriveMap{{'A', a.path().string()}}};
    testing_support::FakeClock clock;

    // Runs after every member is built, so the clock exists by the time it is handed over.
    HeldDrive() { dos.holdRecordsBack(clock); }

    // Writes records 1 to `count`, `apart` from each other.
    void writeUpTo(files::Handle f, long count, std::chrono::microseconds apart) {
        for (long n = 1; n <= count; ++n) {
            // The clock moves before the write, so it is left standing at the moment of the last
            // record.
            clock.advance(apart);
            dos.writeRecord(f, n, numbered(n));
        }
    }
};

// HeldDrive is a base of its own so that table tests can also build a fresh drive for each case.
struct HeldRecords : testing::Test, HeldDrive {};

// What the disk holds for the file: its allocated bytes.
long long allocated(const std::filesystem::path& path) {
    // The file's length need not show space reserved past its end, so the blocks are counted
    // instead; st_blocks is in units of 512 bytes.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return static_cast<long long>(info.st_blocks) * 512;
}

TEST_F(HeldRecords, AQuickRunIsWrittenTogetherAndTheReservedSpaceGivenBackAtClose) {
    const files::Handle f = dos.openNewRecords("DATA.BIN");
    writeUpTo(f, 40, 1ms);
    EXPECT_EQ(disk.calls(Call::Pwrite), 1) << "the first record is written at once";
    EXPECT_EQ(a.read("DATA.BIN"), recordsUpTo(1));
    EXPECT_EQ(disk.calls(Call::Reserve), 1);
    dos.close(f);
    // One write for record 1 and one for records 2 to 40 together.
    EXPECT_EQ(disk.calls(Call::Pwrite), 2);
    EXPECT_EQ(a.read("DATA.BIN"), recordsUpTo(40));
    // The 40 records take 5120 bytes, which is two blocks of 4096, or 8192; the limit is 9216, so
    // a third block would fail.
    EXPECT_LT(allocated(a / "DATA.BIN"), 40 * 128 + 4096) << "nothing reserved is kept";
}

TEST_F(HeldRecords, RecordsThatComeSlowlyAreEachWrittenAtOnce) {
    const files::Handle f = dos.openNewRecords("DATA.BIN");
    writeUpTo(f, 5, 20ms);
    EXPECT_EQ(disk.calls(Call::Pwrite), 5);
    // Space is reserved only for records that are held, and none is here.
    EXPECT_EQ(disk.calls(Call::Reserve), 0);
    EXPECT_EQ(a.read("DATA.BIN"), recordsUpTo(5));
    dos.close(f);
}

TEST_F(HeldRecords, HeldRecordsReachTheDiskByTheirTimeOrAtTheFilesNextOperation) {
    struct Case {
        std::string name;
        std::function<void(HeldDrive&, files::Handle)> then;
    };
    const std::vector<Case> cases = {
        {"due, while nothing comes",
         [](HeldDrive& t, files::Handle) {
             // Held since record 2, 3 ms ago: due 100 ms after it, and written then.
             ASSERT_TRUE(t.dos.heldRecordsDue().has_value());
             EXPECT_EQ(*t.dos.heldRecordsDue(), t.clock.now() - 3ms + 100ms);
             // 3 ms have passed since record 2, so this makes 99, one short of the limit; the next
             // step reaches 100 exactly.
             t.clock.advance(96ms);
             t.dos.writeDueRecords();
             EXPECT_EQ(t.a.read("DATA.BIN"), recordsUpTo(1)) << "not due yet";
             t.clock.advance(1ms);
             t.dos.writeDueRecords();
             EXPECT_FALSE(t.dos.heldRecordsDue().has_value());
         }},
        {"due, when a later record comes",
         [](HeldDrive& t, files::Handle f) {
             // Record 2 came at 2 ms and is due at 102 ms, which record 102 reaches. No call to
             // writeDueRecords is made, so the arriving records themselves must set off the write.
             for (long n = 6; n <= 120; ++n) {
                 t.clock.advance(1ms);
                 t.dos.writeRecord(f, n, numbered(n));
             }
             EXPECT_GE(t.a.read("DATA.BIN").size(), 100u * 128);
             t.dos.close(f);
             EXPECT_EQ(t.a.read("DATA.BIN"), recordsUpTo(120));
         }},
        {"written with a record that comes slowly",
         [](HeldDrive& t, files::Handle f) {
             // Record 6 is too late to be held, and the held records 2 to 5 must be on the disk
             // with it.
             t.clock.advance(20ms);
             t.dos.writeRecord(f, 6, numbered(6));
             EXPECT_EQ(t.a.read("DATA.BIN"), recordsUpTo(6));
         }},
        {"read", [](HeldDrive& t,
                    files::Handle f) { EXPECT_EQ(t.dos.readRecord(f, 5).bytes, numbered(5)); }},
        {"size",
         [](HeldDrive& t, files::Handle f) {
             // Five records of 128 bytes: the size counts those still held.
             EXPECT_EQ(t.dos.size(f), std::optional<std::uint64_t>(640));
         }},
        {"sync", [](HeldDrive& t, files::Handle f) { t.dos.sync(f); }},
    };
    for (const auto& c : cases) {
        HeldDrive t;
        const files::Handle f = t.dos.openNewRecords("DATA.BIN");
        t.writeUpTo(f, 5, 1ms);
        // Proves that records 2 to 5 are still held before the case acts; otherwise the case would
        // show nothing.
        EXPECT_EQ(t.a.read("DATA.BIN"), recordsUpTo(1)) << c.name;
        c.then(t, f);
        const auto stored = t.a.read("DATA.BIN");
        ASSERT_GE(stored.size(), 640u) << c.name;
        // Only the first five records are compared, because some cases write more after them.
        EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.begin() + 640), recordsUpTo(5))
            << c.name;
    }
}

// Held or written at once, the file ends up the same: records out of order, written again,
// stored without their padding, or beyond a gap.
TEST_F(HeldRecords, TheFileIsWhatWritingEachAtOnceMakes) {
    // In turn: plain order, records 2 and 3 written again, a gap left at record 4, and a start
    // beyond the beginning of the file.
    const std::vector<std::vector<long>> orders = {
        {1, 2, 3, 4, 5, 6}, {1, 2, 3, 2, 3, 4}, {1, 2, 5, 6, 3}, {3, 4, 1, 2}};
    for (const auto padding : {files::RecordPadding::Keep, files::RecordPadding::Strip}) {
        for (const auto& order : orders) {
            std::vector<std::vector<std::uint8_t>> results;
            // The run without holding comes first, so results[0] is the reference for results[1].
            for (const bool hold : {false, true}) {
                testing_support::TempDir dir;
                testing_support::TestDisk plain;
                files::Dos d{plain, files::DriveMap{{'A', dir.path().string()}}};
                testing_support::FakeClock quick;
                if (hold) {
                    d.holdRecordsBack(quick);
                }
                d.setRecordPadding(padding);
                const files::Handle f = d.openNewRecords("DATA.BIN");
                for (const long n : order) {
                    quick.advance(1ms);
                    files::RecordBytes record = numbered(n);
                    // Every other record ends in padding, which Strip leaves out.
                    if (n % 2 == 0) {
                        // Leaves 100 bytes of data and 28 of padding. In the first order record 6
                        // comes last, so under Strip the file ends at 5 * 128 + 100 = 740 bytes.
                        std::fill(record.begin() + 100, record.end(), 0);
                    }
                    d.writeRecord(f, n, record);
                }
                d.close(f);
                results.push_back(dir.read("DATA.BIN"));
            }
            EXPECT_EQ(results[0], results[1])
                << (padding == files::RecordPadding::Strip ? "strip " : "keep ") << order.size();
        }
    }
}

TEST_F(HeldRecords, WhereTheDiskReservesNothingEachRecordIsWrittenAtOnce) {
    // A refused reservation must not fail the write; it only turns holding off for this file, and
    // the refusal is remembered over all ten records.
    disk.failWith(Call::Reserve, EOPNOTSUPP);
    const files::Handle f = dos.openNewRecords("DATA.BIN");
    writeUpTo(f, 10, 1ms);
    EXPECT_EQ(disk.calls(Call::Pwrite), 10);
    EXPECT_EQ(disk.calls(Call::Reserve), 1) << "asked once";
    EXPECT_EQ(a.read("DATA.BIN"), recordsUpTo(10));
    dos.close(f);
}

// The space for a held record is found before it is acknowledged: where none is left, the
// record that does not fit fails at its own write, the ones before it kept.
TEST_F(HeldRecords, AFullDiskIsFoundAtTheRecordThatFillsIt) {
    const files::Handle f = dos.openNewRecords("DATA.BIN");
    dos.writeRecord(f, 1, numbered(1));
    // Less than one record of 128 bytes, so no space can be found for record 2.
    disk.setRoom(100);
    clock.advance(1ms);
    EXPECT_EQ(fileErrorCode([&] { dos.writeRecord(f, 2, numbered(2)); }), files::kDiskFull);
    // Running out of space closes the file, so its handle is no longer accepted.
    EXPECT_EQ(fileErrorCode([&] { dos.readRecord(f, 1); }), files::kBadFileNumber);
    const auto kept = a.read("DATA.BIN");
    ASSERT_GE(kept.size(), 128u);
    EXPECT_EQ(std::vector<std::uint8_t>(kept.begin(), kept.begin() + 128), recordsUpTo(1));
}

TEST_F(HeldRecords, AHeldWriteThatFailsIsReportedByTheFilesNextOperation) {
    const files::Handle f = dos.openNewRecords("DATA.BIN");
    writeUpTo(f, 5, 1ms);
    disk.failWith(Call::Pwrite, EIO);
    clock.advance(100ms);
    // Must not throw although the write fails: the error is kept for the file's next operation.
    dos.writeDueRecords();
    // With the disk working again, the error below can only be the one kept from the earlier
    // write.
    disk.heal(Call::Pwrite);
    EXPECT_EQ(fileErrorCode([&] { dos.writeRecord(f, 6, numbered(6)); }), files::kDiskMediaError);
    // The error was reported once already, so closing goes through.
    dos.close(f);
}

TEST_F(HeldRecords, AFailedCloseStillGivesBackTheReservedSpace) {
    const files::Handle f = dos.openNewRecords("DATA.BIN");
    writeUpTo(f, 40, 1ms);
    disk.failWith(Call::Pwrite, EIO);
    EXPECT_EQ(fileErrorCode([&] { dos.close(f); }), files::kDiskMediaError);
    // The host file is closed even though writing the held records failed.
    EXPECT_EQ(disk.calls(Call::Close), 1);
    // Room for the one block that holds record 1, and no more.
    EXPECT_LT(allocated(a / "DATA.BIN"), 128 + 4096);
}

}  // namespace
}  // namespace files_test

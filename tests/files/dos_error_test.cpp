#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "console/console.h"
#include "files/dos.h"
#include "files/dos_fixture.h"
#include "support/case_name.h"
#include "support/fake_clock.h"
#include "support/scripted_terminal.h"

namespace files_test {
namespace {

// Each host failure, given to the call it can come from, must come out as its DOS code.
struct HostFailure {
    const char* what;
    std::function<void(files::Dos&, console::Console&)> operation;
    Call call;
    int errnum;
    int code;
    int skip = 0;
};

// Googletest prints a failing parameter through this operator, which has to stand in the namespace
// of HostFailure to be found.
std::ostream& operator<<(std::ostream& out, const HostFailure& f) {
    return out << f.what;
}

class HostFailureTest : public DosFixture, public testing::WithParamInterface<HostFailure> {
  protected:
    void SetUp() override {
        // Written before a failure is injected. The operations below count on DATA.TXT and
        // FILE.BIN being there and on NEW.TXT and NEW.BIN being absent.
        a.write("DATA.TXT", "1,2\r\n");
        a.write("FILE.BIN", std::vector<std::uint8_t>(300, 7));
    }
    testing_support::FakeClock clock;
    testing_support::ScriptedTerminal terminal;
    console::Console console{terminal, clock, std::chrono::microseconds{0}};
};

TEST_P(HostFailureTest, BecomesItsErrorCode) {
    const HostFailure& f = GetParam();
    disk.failWith(f.call, f.errnum, f.skip);
    EXPECT_EQ(fileErrorCode([&] { f.operation(dos, console); }), f.code);
    // The fault has to go first, or closeAll could run into it again, for instance when it was set
    // on Close. After that, closing must succeed even though the operation failed.
    disk.heal(f.call);
    EXPECT_EQ(dos.closeAll(), 0);
}

const auto openRead = [](files::Dos& d, console::Console&) { d.openRead("DATA.TXT"); };
const auto readNumber = [](files::Dos& d, console::Console&) {
    d.readNumber(d.openRead("DATA.TXT"));
};
const auto receiveNew = [](files::Dos& d, console::Console&) { d.openNewRecords("NEW.BIN"); };
const auto receiveOld = [](files::Dos& d, console::Console&) { d.openNewRecords("FILE.BIN"); };
const auto writeLine = [](files::Dos& d, console::Console&) {
    d.writeLine(d.openReplacement("DATA.TXT"), "x");
};
const auto closeRecords = [](files::Dos& d, console::Console&) {
    d.close(d.openRecords("NEW.BIN"));
};
const auto recordsNew = [](files::Dos& d, console::Console&) { d.openRecords("NEW.BIN"); };
const auto recordsOld = [](files::Dos& d, console::Console&) { d.openRecords("FILE.BIN"); };
const auto readRecord = [](files::Dos& d, console::Console&) {
    d.readRecord(d.openRecords("FILE.BIN"), 1);
};
const auto writeRecord = [](files::Dos& d, console::Console&) {
    d.writeRecord(d.openRecords("NEW.BIN"), 1, files::RecordBytes{});
};
const auto sync = [](files::Dos& d, console::Console&) { d.sync(d.openRecords("FILE.BIN")); };
const auto remove = [](files::Dos& d, console::Console&) { d.remove("DATA.TXT"); };
const auto replace = [](files::Dos& d, console::Console&) {
    const files::Handle out = d.openReplacement("DATA.TXT");
    d.writeLine(out, "3");
    d.commitReplacement(out);
};
const auto list = [](files::Dos& d, console::Console& c) { d.listMatching("*.*", c); };

INSTANTIATE_TEST_SUITE_P(
    Errno, HostFailureTest,
    testing::Values(
        HostFailure{"open: no permission", openRead, Call::Open, EACCES, 75},
        HostFailure{"open: not allowed", openRead, Call::Open, EPERM, 75},
        HostFailure{"open: read-only disk", openRead, Call::Open, EROFS, 70},
        HostFailure{"open: no descriptors", openRead, Call::Open, EMFILE, 67},
        HostFailure{"open: no descriptors anywhere", openRead, Call::Open, ENFILE, 67},
        HostFailure{"open: vanished", openRead, Call::Open, ENOENT, 53},
        HostFailure{"open: I/O error", openRead, Call::Open, EIO, 72},
        HostFailure{"open: no medium", openRead, Call::Open, ENOMEDIUM, 71},
        HostFailure{"open: name too long", openRead, Call::Open, ENAMETOOLONG, 64},
        HostFailure{"open: anything else", openRead, Call::Open, ETIMEDOUT, 72},
        HostFailure{"directory: missing", openRead, Call::List, ENOENT, 71},
        HostFailure{"directory: not one", openRead, Call::List, ENOTDIR, 71},
        HostFailure{"directory: I/O error", openRead, Call::List, EIO, 72},
        HostFailure{"read: I/O error", readNumber, Call::Pread, EIO, 72},
        HostFailure{"create received: read-only", receiveNew, Call::Open, EROFS, 70},
        HostFailure{"create received: directory full", receiveNew, Call::Open, ENOSPC, 67},
        HostFailure{"create received: directory gone", receiveNew, Call::Open, ENOENT, 71},
        HostFailure{"receive over a file: not allowed", receiveOld, Call::Open, EPERM, 70},
        HostFailure{"write line: disk full", writeLine, Call::Pwrite, ENOSPC, 61},
        HostFailure{"write line: quota", writeLine, Call::Pwrite, EDQUOT, 61},
        HostFailure{"write line: I/O error", writeLine, Call::Pwrite, EIO, 72},
        HostFailure{"end mark: disk full", replace, Call::Pwrite, ENOSPC, 61, 1},
        HostFailure{"close: I/O error", closeRecords, Call::Close, EIO, 72},
        HostFailure{"create records: directory full", recordsNew, Call::Open, ENOSPC, 67},
        HostFailure{"create records: quota", recordsNew, Call::Open, EDQUOT, 67},
        HostFailure{"create records: no descriptors", recordsNew, Call::Open, EMFILE, 67},
        HostFailure{"create records: read-only", recordsNew, Call::Open, EROFS, 70},
        HostFailure{"create records: refused", recordsNew, Call::Open, EACCES, 70},
        HostFailure{"create records: bad name", recordsNew, Call::Open, EINVAL, 64},
        HostFailure{"open records: I/O error", recordsOld, Call::Open, EIO, 72},
        HostFailure{"open records: unreadable", recordsOld, Call::Open, EACCES, 75},
        HostFailure{"open records: read-only disk", recordsOld, Call::Open, EROFS, 70},
        HostFailure{"read record: I/O error", readRecord, Call::Pread, EIO, 72},
        HostFailure{"write record: disk full", writeRecord, Call::Pwrite, ENOSPC, 61},
        HostFailure{"write record: read-only", writeRecord, Call::Pwrite, EROFS, 70},
        HostFailure{"write record: I/O error", writeRecord, Call::Pwrite, EIO, 72},
        HostFailure{"sync: I/O error", sync, Call::Fsync, EIO, 72},
        HostFailure{"sync: disk full", sync, Call::Fsync, ENOSPC, 61},
        HostFailure{"delete: refused", remove, Call::Unlink, EACCES, 70},
        HostFailure{"delete: read-only", remove, Call::Unlink, EROFS, 70},
        HostFailure{"delete: vanished", remove, Call::Unlink, ENOENT, 53},
        HostFailure{"replace: sync fails", replace, Call::Fsync, EIO, 72},
        HostFailure{"replace: rename refused", replace, Call::Rename, EROFS, 70},
        HostFailure{"list: directory missing", list, Call::List, ENOENT, 71},
        HostFailure{"list: I/O error", list, Call::List, EIO, 72}),
    testing_support::SpelledName<&HostFailure::what>{});

// A count of 0 proves that the drive letter is looked up before the host is touched, for a
// lower-case letter too.
TEST_F(DosFixture, AnUnmappedDriveIsNotReadyBeforeAnyHostCall) {
    EXPECT_EQ(fileErrorCode([&] { dos.openRead("C:DATA.TXT"); }), files::kDiskNotReady);
    EXPECT_EQ(fileErrorCode([&] { dos.openRecords("z:NEW.DAT"); }), files::kDiskNotReady);
    EXPECT_EQ(fileErrorCode([&] { dos.remove("C:DATA.TXT"); }), files::kDiskNotReady);
    EXPECT_EQ(disk.calls(), 0);
}

TEST_F(DosFixture, AMissingDriveDirectoryIsNotReady) {
    const std::string gone = (a / "gone").string();
    files::Dos lost{disk, files::DriveMap{{'A', gone}}};
    EXPECT_EQ(fileErrorCode([&] { lost.openRead("DATA.TXT"); }), files::kDiskNotReady);
    EXPECT_EQ(fileErrorCode([&] { lost.openNewRecords("DATA.TXT"); }), files::kDiskNotReady);
    EXPECT_EQ(fileErrorCode([&] { lost.openRecords("DATA.TXT"); }), files::kDiskNotReady);
    EXPECT_FALSE(std::filesystem::exists(gone));
}

TEST_F(DosFixture, AWriteProtectedDriveRefusesNewFiles) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write anywhere";
    }
    std::filesystem::permissions(
        a.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(fileErrorCode([&] { dos.openRecords("NEW.DAT"); }), files::kWriteProtected);
    EXPECT_EQ(fileErrorCode([&] { dos.openNewRecords("NEW.BIN"); }), files::kWriteProtected);
}

}  // namespace
}  // namespace files_test

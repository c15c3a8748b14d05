/*
 * Tests the checks on either side of a transfer against real files in a temporary directory: what
 * is refused before a send starts, and which file a failed receive takes away again. The send
 * checks read the names in the options and return one finished sentence for each refusal, or an
 * empty list. The receive side works in two steps: ReceiveLeftovers is built before the file
 * appears, and removeEmpty later compares that with how each file ended.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/receive_leftovers.h"
#include "app/send_checks.h"
#include "files/disk.h"
#include "files/dos.h"
#include "posix/unique_fd.h"
#include "support/temp_dir.h"

namespace {

using protocol::Outcome;

// A temporary directory served both as host paths and as DOS drive A. The order of the members
// matters: dos is built from disk and dir, and members are initialised in the order they are
// declared, so both must stand before it.
struct Drive {
    testing_support::TempDir dir;
    files::PosixDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', dir.path().string()}}, files::HostPaths::Taken};
    app::CommandOptions options;

    Drive() { options.machine = 1; }
    // The stream is a temporary, closed at the end of its statement, so the text is in the file
    // before the path is returned. A file already there is emptied first.
    std::string put(const std::string& name, const std::string& text = "some bytes") const {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // Only builds the name and creates nothing, which is how the tests name files that are
    // missing.
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

TEST(SendChecks, AFileThatCannotBeReadIsNamedBeforeTheLineOpens) {
    Drive d;
    const std::string readable = d.put("readable.bin");
    // On POSIX a directory can be opened for reading, so a check that only tried to open the name
    // would let this one pass; the type has to be looked at too.
    std::filesystem::create_directory(d.dir / "folder");
    struct Case {
        std::vector<std::string> names;
        bool driveA;
        std::vector<std::string> refusals;
    };
    // The wording follows the kind of name: a host path gets the system's own reason, a DOS name
    // gets the DOS error, here 53. A list is reported without its @, and of two names only the bad
    // one is returned.
    const std::vector<Case> cases{
        {{readable}, false, {}},
        {{d.path("missing")},
         false,
         {d.path("missing") + "  cannot be read: No such file or directory"}},
        {{d.path("folder")}, false, {d.path("folder") + "  cannot be read: not a plain file"}},
        {{readable, d.path("gone.txt")},
         false,
         {d.path("gone.txt") + "  cannot be read: No such file or directory"}},
        {{"@" + d.path("nolist")},
         false,
         {d.path("nolist") + "  cannot be read: No such file or directory"}},
        {{"NOSUCH.BIN"}, true, {"NOSUCH.BIN  file not found (error 53)"}},
        {{"*.BIN"}, true, {}},
    };
    for (const auto& c : cases) {
        d.options.names = c.names;
        // The options are shared by the whole loop, so a drive given in one case must be taken out
        // before the next.
        d.options.host.drives.clear();
        if (c.driveA) {
            d.options.host.drives['A'] = d.dir.path().string();
        }
        EXPECT_EQ(app::unreadableToSend(d.dos, d.options), c.refusals) << c.names.front();
    }
}

// A FIFO named by mistake, as the file or as the list, is refused without waiting for a writer
// that never comes.
TEST(SendChecks, AFifoIsRefusedWithoutWaitingForAWriter) {
    Drive d;
    const std::string fifo = d.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& given : {fifo, "@" + fifo}) {
        d.options.names = {given};
        // The check runs on its own thread because opening a FIFO for reading blocks until there
        // is a writer. The lambda uses d by reference, so get() below must come before the next
        // round changes the names.
        auto check = std::async(std::launch::async,
                                [&d] { return app::unreadableToSend(d.dos, d.options); });
        std::optional<posix::UniqueFd> writer;
        // Five seconds is only the limit for a check that hangs; one that answers is ready long
        // before. Without the writer opened below, get() would block for good. O_NONBLOCK keeps
        // this open from waiting in its turn.
        if (check.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << given << ": the check waits for a writer";
            // Its open lets go once a writer comes, so that the test ends.
            writer.emplace(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        }
        EXPECT_EQ(check.get(),
                  std::vector<std::string>{fifo + "  cannot be read: not a plain file"});
    }
}

// A list item that the menus would shorten to another name is refused on the command line,
// by its line; one that is no DOS name at all is left to the send's own report.
TEST(SendChecks, AListItemThatWouldBeShortenedIsNamedByItsLine) {
    Drive d;
    d.put("FILES.LST", "AAAAAAAAA\r\nB.TXT,\r\nC.TEXT\nA/B\nAAAAAAAA\n");
    d.put("AAAAAAAA");
    for (const bool driveA : {false, true}) {
        d.options.host.drives.clear();
        std::string list = d.path("FILES.LST");
        if (driveA) {
            d.options.host.drives['A'] = d.dir.path().string();
            list = "FILES.LST";
        }
        d.options.names = {"@" + list};
        const std::string tail = " (a list's names are taken in full, never shortened)";
        EXPECT_EQ(app::shortenedListItems(d.dos, d.options),
                  (std::vector<std::string>{
                      list +
                          " line 1: 'AAAAAAAAA' is no DOS 8 + 3 name: the name part has more "
                          "than 8 characters" +
                          tail,
                      list +
                          " line 3: 'C.TEXT' is no DOS 8 + 3 name: the extension has more "
                          "than 3 characters" +
                          tail}));
    }
    // A list that cannot be read gives nothing here; unreadableToSend is the check that reports
    // it.
    d.options.names = {"@" + d.path("nolist")};
    EXPECT_TRUE(app::shortenedListItems(d.dos, d.options).empty());
}

// A receive that stored no block removes the file it created, and only that one.
TEST(ReceiveLeftovers, AnEmptyFileThisRunCreatedGoesAgain) {
    struct Case {
        const char* what;
        bool existedBefore;
        Outcome outcome;
        std::uint64_t bytes;
        bool remains;
    };
    // A file goes only if it was not there before, no bytes were counted for it and its outcome is
    // a failure other than Displaced. The file on the disk is empty in every case, so the 128 in
    // "some blocks stored" shows that the reported count decides, not the size on the disk.
    const std::vector<Case> cases{
        {"timed out, nothing stored", false, Outcome::LocalAbort, 0, false},
        {"the partner aborted at once", false, Outcome::RemoteAbort, 0, false},
        {"disk full at the first block", false, Outcome::FileError, 0, false},
        {"some blocks stored", false, Outcome::LocalAbort, 128, true},
        {"an empty file that arrived", false, Outcome::Delivered, 0, true},
        {"there before", true, Outcome::LocalAbort, 0, true},
        // The file under the name is another one by now.
        {"empty, displaced", false, Outcome::Displaced, 0, true},
    };
    for (const auto& c : cases) {
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (batch ? " (batch)" : ""));
            Drive d;
            d.options.command = app::Command::Receive;
            d.options.host.drives['A'] = d.dir.path().string();
            d.options.names = {batch ? "*.*" : "DATA.TXT"};
            if (c.existedBefore) {
                d.put("DATA.TXT");
            }
            // Must be built before the put below: what exists at this moment counts as not made by
            // this run and is kept.
            const app::ReceiveLeftovers leftovers(d.dos, d.options);
            d.put("DATA.TXT", "");
            protocol::TransferEndings endings;
            // A batch reports the name padded to 8 + 3, "DATA    .TXT", and removeEmpty has to
            // find DATA.TXT from it.
            endings.files.push_back({batch ? "DATA    .TXT" : "DATA.TXT", c.outcome, c.bytes, 0, 0,
                                     std::nullopt, 0, protocol::TransferProgress::Role::Receiving,
                                     0});
            leftovers.removeEmpty(d.dos, endings);
            EXPECT_EQ(std::filesystem::exists(d.dir / "DATA.TXT"), c.remains);
        }
    }
}

TEST(ReceiveLeftovers, AHostPathIsItsOwnName) {
    Drive d;
    d.options.command = app::Command::Receive;
    d.options.names = {d.path("long name.bin")};
    const app::ReceiveLeftovers leftovers(d.dos, d.options);
    d.put("long name.bin", "");
    // Differs from the received file only in case. A host path is matched exactly, so this one
    // must survive; the test needs a file system that tells the two apart.
    d.put("LONG NAME.BIN", "");
    protocol::TransferEndings endings;
    endings.files.push_back({d.path("long name.bin"), Outcome::LocalAbort, 0, 0, 0, std::nullopt, 0,
                             protocol::TransferProgress::Role::Receiving, 0});
    leftovers.removeEmpty(d.dos, endings);
    EXPECT_FALSE(std::filesystem::exists(d.dir / "long name.bin"));
    EXPECT_TRUE(std::filesystem::exists(d.dir / "LONG NAME.BIN"));
}

}  // namespace

#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "files/disk.h"
#include "files/dos_name.h"
#include "files/error.h"
#include "files/text_items.h"

namespace files {

inline constexpr int kRecordSize = 128;
// The largest record number of a record file.
inline constexpr long kLastRecord = 32'767;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

struct RecordRead {
    RecordBytes bytes{};
    bool end = false;  // record n holds no byte of the file at all
};

// How a written record is stored: whole, or without the 00h bytes at its end (at least its
// first byte kept), so that a file ends where its last record's data ends. A record written
// further on fills what was left out of the records before it with 00h again.
enum class RecordPadding { Keep, Strip };

// The bytes of `bytes` that a record is stored with.
std::size_t storedLength(const RecordBytes& bytes, RecordPadding padding);

// Drive letter (upper case) to host directory. The current drive is A:.
using DriveMap = std::map<char, std::string>;

using Handle = int;

// Whether names that hold a "/" are host paths (the command line's files) or refused as bad
// names (the menus, where a name is a DOS name only).
enum class HostPaths { Refused, Taken };

inline bool isHostPath(std::string_view name) {
    return name.find('/') != std::string_view::npos;
}

// The DOS file services over the drive map. Every failure throws FileError with its code.
// Names are 8 + 3 with an optional drive prefix; the listing form is accepted too. With host
// paths taken, the text and record files and remove also take a host path: the file of exactly
// that spelling.
class Dos {
  public:
    Dos(Disk& disk, DriveMap drives, HostPaths hostPaths = HostPaths::Refused);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Text files.
    Handle openRead(std::string_view name);  // fails with 53 when missing
    double readNumber(Handle file);          // settings-file item rules
    std::string readName(Handle file);       // list-file item rules
    bool atEnd(Handle file);
    // The line the next item begins on, from 1.
    std::size_t textLine(Handle file);
    // The LFs without a CR before them among the characters the items took.
    std::size_t bareLineFeeds(Handle file);
    // Into a replacement (openReplacement): text, CR LF.
    void writeLine(Handle file, std::string_view text);

    // Record files of 128-byte records, numbered from 1 to 32,767: a record beyond is an
    // overflow (error 6), but a read there gives the end of a file that holds no byte there.
    Handle openRecords(std::string_view name);  // creates a missing file
    // A file to receive into: the host file of exactly the given spelling, created or emptied.
    // A file whose name differs only in case is another file and is never touched. Anything
    // but a plain file at the name (a link, a FIFO, a directory, a device) fails with 72, its
    // kind named in the error's cause.
    Handle openNewRecords(std::string_view name);
    // Whether a file opened by openNewRecords still stands under the name it was opened under:
    // false when it was deleted or renamed meanwhile, or another file took its name.
    bool underItsName(Handle file);
    RecordRead readRecord(Handle file, long n);
    void writeRecord(Handle file, long n, const RecordBytes& bytes);
    void setRecordPadding(RecordPadding padding) { padding_ = padding; }
    // Records written in a quick run, each soon after the one before, are held and written
    // together, into disk space reserved ahead for them, so that a full disk is still found
    // at the record that fills it; where the disk reserves nothing, each is written at once.
    // Any other operation on the file writes what it holds first.
    void holdRecordsBack(console::Clock& clock) { clock_ = &clock; }
    // When the records held longest are due on the disk; empty when none are held.
    std::optional<console::Clock::time_point> heldRecordsDue() const;
    // Writes the held records that are due. It never throws: a failure is kept and reported
    // by the file's next operation.
    void writeDueRecords();
    // Writes the file through to the disk (flush and sync).
    void sync(Handle file);
    // The length of a record file in bytes, for showing progress; empty when the host cannot
    // tell, which leaves the transfer itself alone.
    std::optional<std::uint64_t> size(Handle file);

    // Held records reach the disk here, and a replacement is discarded. The handle is closed
    // even when this fails; a handle that is not open is left alone.
    void close(Handle file);
    // Closes every open file, even when one of them fails; gives the first failure's code, 0
    // when all closed cleanly. It never throws: the error reports run it.
    int closeAll();
    void remove(std::string_view name);
    // The new contents of an existing text file, written with writeLine into a file of its own
    // beside it: its host name is no 8 + 3 name, so no listing shows it and no name matches it,
    // and it is unique in that directory. It has the permission bits of the file it replaces.
    Handle openReplacement(std::string_view name);
    // Ends the text with its 1Ah, writes it through to the disk and renames it over the file it
    // replaces, so that the file is always either the old one or the new one, whole. The handle
    // is closed on every path; after a failure the replacement is gone. Closing the handle
    // any other way discards the replacement.
    void commitReplacement(Handle file);

    // Writes the names matching the pattern at the cursor in the listing format, the first
    // `limit` of them in name order; 53 when none.
    void listMatching(std::string_view pattern, console::Console& console,
                      std::size_t limit = std::numeric_limits<std::size_t>::max());
    // The same names in listing form, without a drive prefix.
    std::vector<std::string> namesMatching(
        std::string_view pattern, std::size_t limit = std::numeric_limits<std::size_t>::max());
    // The plain files of the pattern's drive that no listing shows: those whose host name has
    // no 8 + 3 form (hidden files, whose names begin with ".", not counted), and those that
    // match the pattern under a DOS name another file of the drive has too.
    struct LeftOut {
        std::size_t noDosName = 0;
        std::size_t sameDosName = 0;
    };
    LeftOut leftOutOfListing(std::string_view pattern);
    // The length of the file under `name` as it stands on the disk; empty when there is none
    // or the host cannot tell.
    std::optional<std::uint64_t> lengthOnDisk(std::string_view name);

  private:
    struct OpenFile;
    struct Location;
    struct Replacement;
    enum class Mode { ReadText, WriteText, Records };

    Location locate(const DosName& name);
    Location locate(std::string_view name);
    std::string driveDirectory(char drive) const;
    Handle adopt(int fd, Mode mode, bool writable);
    OpenFile& file(Handle handle);
    OpenFile& file(Handle handle, Mode mode);
    TextCursor& text(OpenFile& file);
    void writeAll(const OpenFile& file, std::string_view bytes, long offset);
    // True when the record was added to the held ones.
    bool holdBack(OpenFile& file, long offset, std::string_view bytes);
    bool reserved(OpenFile& file, long offset, long end);
    void writeHeld(OpenFile& file);
    // A held write that failed is reported by the file's next operation.
    void reportHeldFailure(OpenFile& file);
    // Before any other operation on a record file: a held write that failed is reported, and
    // what is held is written.
    void settleHeld(OpenFile& file);
    // Gives back the space reserved beyond the file's end; 0 or -errno.
    int giveBackReserved(const OpenFile& file);
    // True when the record at `offset` is held read ahead, reading ahead from there if not.
    bool readAhead(OpenFile& file, long offset);
    // No byte of the file at `offset`.
    bool endsBefore(OpenFile& file, long offset);
    int release(Handle handle);
    void discard(const Replacement& replacement);

    Disk& disk_;
    HostPaths hostPaths_;
    DriveMap drives_;
    std::map<Handle, std::unique_ptr<OpenFile>> open_;
    Handle next_ = 1;
    RecordPadding padding_ = RecordPadding::Keep;
    console::Clock* clock_ = nullptr;
};

}  // namespace files

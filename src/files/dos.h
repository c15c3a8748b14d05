#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/disk.h"
#include "files/dos_name.h"
#include "files/error.h"

namespace files {

inline constexpr int kRecordSize = 128;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

struct RecordRead {
    RecordBytes bytes{};
    bool end = false;  // record n holds no byte of the file at all
};

// Drive letter (upper case) to host directory. The current drive is A:.
using DriveMap = std::map<char, std::string>;

using Handle = int;

// The DOS file services over the drive map. Every failure throws FileError with its code.
// Names are 8 + 3 with an optional drive prefix; the listing form is accepted too.
class Dos {
  public:
    Dos(Disk& disk, DriveMap drives);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Text files.
    Handle openRead(std::string_view name);   // fails with 53 when missing
    Handle openWrite(std::string_view name);  // truncates or creates
    double readNumber(Handle file);           // settings-file item rules
    std::string readName(Handle file);        // list-file item rules
    bool atEnd(Handle file);
    void writeLine(Handle file, std::string_view text);  // text, CR LF

    // Record files of 128-byte records, numbered from 1 to 32,767: a record beyond is an
    // overflow (error 6), but a read there gives the end of a file that holds no byte there.
    Handle openRecords(std::string_view name);  // creates a missing file
    // A file to receive into: the host file of exactly the given spelling, created or emptied.
    // A file whose name differs only in case is another file and is never touched.
    Handle openNewRecords(std::string_view name);
    RecordRead readRecord(Handle file, long n);
    void writeRecord(Handle file, long n, const RecordBytes& bytes);
    // Writes the file through to the disk (flush and sync).
    void sync(Handle file);
    // The length of a record file in bytes, for showing progress; empty when the host cannot
    // tell, which leaves the transfer itself alone.
    std::optional<std::uint64_t> size(Handle file);

    // A text file open for writing gets its 1Ah here. The handle is closed even when this
    // fails; a handle that is not open is left alone.
    void close(Handle file);
    // Closes every open file, even when one of them fails; gives the first failure's code, 0
    // when all closed cleanly. It never throws: the error reports run it.
    int closeAll();
    void remove(std::string_view name);
    // Writes `source` through to the disk, then replaces `target` by it in one rename, so that
    // `target` is always either the old file or the new one, whole.
    void replace(std::string_view source, std::string_view target);

    // Writes the names matching the pattern at the cursor in the listing format, the first
    // `limit` of them in name order; 53 when none.
    void listMatching(std::string_view pattern, console::Console& console,
                      std::size_t limit = std::numeric_limits<std::size_t>::max());

  private:
    struct OpenFile;
    struct Location;
    enum class Mode { ReadText, WriteText, Records };

    Location locate(const DosName& name);
    std::string driveDirectory(char drive) const;
    Handle adopt(int fd, Mode mode, bool writable);
    OpenFile& file(Handle handle);
    OpenFile& file(Handle handle, Mode mode);
    const std::string& text(OpenFile& file);
    void writeAll(const OpenFile& file, std::string_view bytes, long offset);
    // True when the record at `offset` is held read ahead, reading ahead from there if not.
    bool readAhead(OpenFile& file, long offset);
    // No byte of the file at `offset`.
    bool endsBefore(OpenFile& file, long offset);
    int release(Handle handle);

    Disk& disk_;
    DriveMap drives_;
    std::map<Handle, std::unique_ptr<OpenFile>> open_;
    Handle next_ = 1;
};

}  // namespace files

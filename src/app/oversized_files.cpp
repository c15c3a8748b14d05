/*
 * Looks through the names of a send for the first file larger than the record numbers can cover.
 * It uses a disk and drives of its own, so no session is needed. Names starting with @ and
 * wildcards are passed over, as are files that cannot be opened.
 */
#include "app/oversized_files.h"

#include "files/disk.h"
#include "files/dos.h"
#include "files/error.h"

namespace app {

std::optional<std::string> firstOversizedFile(const CommandOptions& options) {
    files::PosixDisk disk;
    files::Dos dos(disk, driveMapOf(options.host));
    // The cast comes before the multiplication so that the product is computed in 64 bits. A file
    // of exactly this size still passes.
    constexpr auto kLargest = static_cast<std::uint64_t>(files::kLastRecord) * files::kRecordSize;
    for (const auto& name : options.names) {
        if (name.starts_with('@') || hasWildcard(name)) {
            continue;
        }
        std::optional<std::uint64_t> size;
        try {
            // Opened for reading first: a record file's open would create a missing one.
            dos.close(dos.openRead(name));
            const files::Handle file = dos.openRecords(name);
            size = dos.size(file);
            dos.close(file);
        } catch (const files::FileError&) {
            continue;
        }
        if (size && *size > kLargest) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace app

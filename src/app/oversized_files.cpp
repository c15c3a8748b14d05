#include "app/oversized_files.h"

#include "app/command_names.h"

#include "files/disk.h"
#include "files/dos.h"
#include "files/error.h"

namespace app {

std::optional<std::string> firstOversizedFile(const CommandOptions& options) {
    files::PosixDisk disk;
    files::Dos dos(disk, driveMapOf(options.host), files::HostPaths::Taken);
    constexpr auto kLargest = static_cast<std::uint64_t>(files::kLastRecord) * files::kRecordSize;
    for (const auto& given : options.names) {
        if (given.starts_with('@') || hasWildcard(given)) {
            continue;
        }
        const std::string name = namesDosFile(given, options.host) ? given : hostPath(given);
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
            return given;
        }
    }
    return std::nullopt;
}

}  // namespace app

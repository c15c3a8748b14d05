#include "app/send_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "app/command_names.h"
#include "app/progress_line.h"
#include "files/error.h"
#include "posix/unique_fd.h"
#include "transfer/selection.h"

namespace app {

namespace {

// A host file: a regular file whose first byte can be read. Its kind is looked at before it is
// opened (a FIFO's open would wait for a writer), and again on what the open, which never
// waits, found there.
std::optional<std::string> hostFault(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::string(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return std::string("not a plain file");
    }
    const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        return std::string(std::strerror(errno));
    }
    if (::fstat(fd.get(), &info) != 0) {
        return std::string(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return std::string("not a plain file");
    }
    char byte = 0;
    if (::pread(fd.get(), &byte, 1, 0) < 0) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

// A DOS name: opened as the sender opens it, its first record read.
std::optional<int> dosFault(files::Dos& dos, const std::string& name) {
    try {
        dos.close(dos.openRead(name));
        const files::Handle file = dos.openRecords(name);
        dos.readRecord(file, 1);
        dos.close(file);
    } catch (const files::FileError& error) {
        // The throw may have left a handle open whose number is lost here, so everything is
        // closed; a caller must hold no open file of its own across this call.
        dos.closeAll();
        return error.code;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> unreadableToSend(files::Dos& dos, const CommandOptions& options) {
    std::vector<std::string> refusals;
    for (const auto& given : options.names) {
        if (hasWildcard(given)) {
            continue;
        }
        // Only the first '@' is dropped: "@A.TXT" is probed and reported as "A.TXT".
        const std::string name = given.starts_with('@') ? given.substr(1) : given;
        if (namesDosFile(name, options.host)) {
            if (const auto code = dosFault(dos, name)) {
                protocol::FinishedFile failed;
                failed.name = name;
                failed.outcome = protocol::Outcome::FileError;
                failed.errorCode = *code;
                refusals.push_back(finishedText(failed, true, {}, std::nullopt, 0));
            }
        } else if (const auto fault = hostFault(name)) {
            refusals.push_back(name + "  cannot be read: " + *fault);
        }
    }
    return refusals;
}

std::vector<std::string> shortenedListItems(files::Dos& dos, const CommandOptions& options) {
    std::vector<std::string> refusals;
    const std::string& given = options.names.front();
    if (options.names.size() != 1 || !given.starts_with('@')) {
        return refusals;
    }
    const std::string list = given.substr(1);
    transfer::ListSelection selection;
    try {
        selection = transfer::selectionFromListFile(
            dos, namesDosFile(list, options.host) ? list : hostPath(list));
    } catch (const files::FileError&) {
        // The send's own report names a list file that cannot be read.
        dos.closeAll();
        return refusals;
    }
    for (const auto& item : selection) {
        // An item that is no DOS name at all is refused by the send itself, as at the menus.
        if (!item.entry) {
            continue;
        }
        if (const auto fault = dosNameFault(item.item, false)) {
            refusals.push_back(list + " line " + std::to_string(item.line) + ": '" + item.item +
                               "' is no DOS 8 + 3 name: " + *fault +
                               " (a list's names are taken in full, never shortened)");
        }
    }
    return refusals;
}

}  // namespace app

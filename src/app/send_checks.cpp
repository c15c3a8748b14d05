/*
 * Probes the names given to a send and gathers one line of text per failure, in the order given.
 * namesDosFile picks the probe: dosFault goes through files::Dos, hostFault straight to the host's
 * open. Both answer with an empty optional when the file can be read, so an empty list means that
 * no fault was found.
 */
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

namespace app {

namespace {

// A host file: a regular file whose first byte can be read.
std::optional<std::string> hostFault(const std::string& path) {
    const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return std::string(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return std::string(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return std::string("not a plain file");
    }
    char byte = 0;
    // Only a negative result is a fault: an empty file gives 0 bytes and passes. A read error can
    // show up here even though the open succeeded.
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

}  // namespace app

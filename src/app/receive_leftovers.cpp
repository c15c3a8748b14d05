#include "app/receive_leftovers.h"

#include "app/command_names.h"
#include "app/host_session.h"
#include "app/progress_line.h"
#include "files/dos_name.h"
#include "files/error.h"

namespace app {

namespace {

// One key for every spelling of a file: a host path as it is, a DOS name by drive and entry.
std::string keyOf(const std::string& name) {
    if (files::isHostPath(name)) {
        return name;
    }
    const files::DosName dosName = files::parseName(name);
    return std::string(1, dosName.drive == 0 ? 'A' : dosName.drive) + ":" + dosName.entry();
}

bool exists(files::Dos& dos, const std::string& name) {
    try {
        dos.close(dos.openRead(name));
        return true;
    } catch (const files::FileError&) {
        return false;
    }
}

}  // namespace

ReceiveLeftovers::ReceiveLeftovers(files::Dos& dos, const CommandOptions& options) {
    const std::string& entry = options.names.front();
    if (!hasWildcard(entry)) {
        const std::string name = namesDosFile(entry, options.host) ? entry : hostPath(entry);
        if (exists(dos, name)) {
            before_.insert(keyOf(name));
        }
        return;
    }
    const char drive = driveOf(entry);
    const std::string prefix = drive == 0 ? std::string() : std::string{drive, ':'};
    try {
        for (const auto& form : dos.namesMatching(prefix + "*.*")) {
            before_.insert(keyOf(prefix + form));
        }
    } catch (const files::FileError&) {
        // An empty drive: nothing there to keep.
    }
}

void ReceiveLeftovers::removeEmpty(files::Dos& dos,
                                   const protocol::TransferEndings& endings) const {
    for (const auto& file : endings.files) {
        // A displaced file's name may be another file's by now.
        if (file.outcome == protocol::Outcome::Delivered ||
            file.outcome == protocol::Outcome::Displaced || file.bytes != 0 || file.name.empty()) {
            continue;
        }
        try {
            if (before_.contains(keyOf(file.name))) {
                continue;
            }
            dos.remove(file.name);
        } catch (const files::FileError& error) {
            // 53: never created, or gone already (a lost block's file is deleted at once).
            if (error.code != files::kFileNotFound) {
                complain("the empty " + plainName(file.name) + " could not be removed (error " +
                         std::to_string(error.code) + ")");
            }
        }
    }
}

}  // namespace app

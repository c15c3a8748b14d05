#include "app/command_steps.h"

#include <string>
#include <vector>

#include "app/command_names.h"
#include "app/host_session.h"
#include "app/progress_line.h"
#include "files/dos_name.h"
#include "files/error.h"
#include "protocol/abort.h"
#include "transfer/list_items.h"
#include "transfer/receive.h"
#include "transfer/selection.h"
#include "transfer/transmit.h"

namespace app {

namespace {

// A name as the file layer takes it: a DOS name as given, a host path with a "/" in it.
std::string fileName(const std::string& name, const CommandOptions& options) {
    return namesDosFile(name, options.host) ? name : hostPath(name);
}

// Several names: a batch of them, a DOS name in listing form as a list file would give it, a
// host file under its 8 + 3 base name; on the line each in capitals.
void sendNames(protocol::Station& station, const CommandOptions& options) {
    std::vector<transfer::BatchFile> files;
    for (const auto& name : options.names) {
        if (namesDosFile(name, options.host)) {
            const std::string form = transfer::listingFormOfItem(name);
            files.push_back({form, files::upper(form)});
        } else {
            files.push_back({hostPath(name), lineNameOf(name)});
        }
    }
    transfer::sendBatch(station, files);
}

std::string filesCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

// What a pattern's listing leaves out, said, so that no file goes missing without a word.
void sayLeftOut(files::Dos& dos, const std::string& pattern) {
    files::Dos::LeftOut left;
    try {
        left = dos.leftOutOfListing(pattern);
    } catch (const files::FileError&) {
        return;  // the listing itself says why the drive cannot be read
    }
    const char drive = driveOf(pattern) != 0 ? driveOf(pattern) : 'A';
    const std::string where = "drive " + std::string(1, drive) + ":";
    if (left.noDosName > 0) {
        complain(filesCount(left.noDosName) + " of " + where + " left out of the listing: " +
                 (left.noDosName == 1 ? "its name has" : "their names have") +
                 " no DOS 8 + 3 form (such a file is sent by its path: tavren send PATH)");
    }
    if (left.sameDosName > 0) {
        complain(filesCount(left.sameDosName) + " of " + where + " left out of " + pattern +
                 ": another file there has the same DOS name (their names differ only in case)");
    }
}

void send(protocol::Station& station, const CommandOptions& options) {
    const auto& names = options.names;
    const std::string& first = names.front();
    if (names.size() > 1) {
        sendNames(station, options);
    } else if (first.starts_with('@')) {
        transfer::sendListFile(station, "@" + fileName(first.substr(1), options),
                               transfer::LineNames::Capitals);
    } else if (hasWildcard(first)) {
        sayLeftOut(station.dos, first);
        transfer::Selection selection;
        try {
            selection = transfer::patternSelection(station.dos, first);
        } catch (const files::FileError& error) {
            station.endings.failed(station.progress, first, error.code);
            complain(error.code == files::kFileNotFound
                         ? "no file matches " + first
                         : "the drive of " + first + " cannot be listed");
            return;
        }
        transfer::sendSelection(station, selection, transfer::LineNames::Capitals);
    } else {
        transfer::sendPlainFile(station, fileName(first, options));
    }
}

void receive(protocol::Station& station, const CommandOptions& options, const CommandOperator& op) {
    const std::string& entry = options.names.front();
    if (!hasWildcard(entry)) {
        protocol::setUpLine(station);
        const std::string name = fileName(entry, options);
        if (transfer::receiveSingleEntry(station, name) == transfer::Naming::StartOver) {
            // The existing file is kept: the partner is told as at Escape, the ending names it.
            station.progress.name = name;
            protocol::abortTransfer(station, protocol::AbortKind::Local, std::nullopt);
        }
    } else {
        protocol::setUpLine(station);
        transfer::receiveBatchEntry(station, entry);
    }
    if (op.keptFile()) {
        complain(plainName(*op.keptFile()) +
                 " exists and was left as it was (--overwrite replaces it)");
    }
}

}  // namespace

void runCommandSteps(protocol::Station& station, const CommandOptions& options,
                     const CommandOperator& op) {
    if (options.command == Command::Send) {
        send(station, options);
    } else {
        receive(station, options, op);
    }
}

}  // namespace app

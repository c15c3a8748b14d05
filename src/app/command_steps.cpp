#include "app/command_steps.h"

#include <string>
#include <vector>

#include "app/host_session.h"
#include "app/progress_line.h"
#include "files/error.h"
#include "protocol/abort.h"
#include "transfer/list_items.h"
#include "transfer/receive.h"
#include "transfer/selection.h"
#include "transfer/transmit.h"

namespace app {

namespace {

// Several plain names: a batch of them in listing form, as a list file would give them.
void sendNames(protocol::Station& station, const std::vector<std::string>& names) {
    transfer::Selection selection;
    for (const auto& name : names) {
        try {
            selection.push_back(transfer::listingFormOfItem(name));
        } catch (const files::FileError& error) {
            station.endings.failed(station.progress, name, error.code);
            return;
        }
    }
    transfer::sendSelection(station, selection);
}

void send(protocol::Station& station, const CommandOptions& options) {
    const auto& names = options.names;
    const std::string& first = names.front();
    if (names.size() > 1) {
        sendNames(station, names);
    } else if (first.starts_with('@')) {
        transfer::sendListFile(station, first);
    } else if (hasWildcard(first)) {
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
        transfer::sendSelection(station, selection);
    } else {
        transfer::sendPlainFile(station, first);
    }
}

void receive(protocol::Station& station, const CommandOptions& options,
             const CommandOperator& op) {
    const std::string& entry = options.names.front();
    if (!hasWildcard(entry)) {
        protocol::setUpLine(station);
        if (transfer::receiveSingleEntry(station, entry) == transfer::Naming::StartOver) {
            // The existing file is kept: the partner is told as at Escape.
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

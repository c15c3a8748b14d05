/*
 * Builds the one-line announcement of a send or receive command piece by piece from its options,
 * the line's address and the speed, if one is known.
 */
#include "app/command_banner.h"

#include "settings/machines.h"

namespace app {

std::string commandBanner(const CommandOptions& options, std::string_view address,
                          std::optional<int> bitsPerSecond) {
    const bool sending = options.command == Command::Send;
    const settings::Machine& partner = settings::machine(options.machine);
    std::string text = sending ? "send over " : "receive over ";
    text += std::string(address) + (options.host.com1Given ? "" : " (no --com1 given)");
    text += bitsPerSecond ? " at " + std::to_string(*bitsPerSecond) + " bit/s"
                          : " at the speed the terminal program set";
    text += (sending ? " to the " : " from the ") + std::string(partner.name) + " (machine " +
            std::to_string(options.machine) + "): ";
    // `names` must hold at least one entry, as front() on an empty vector is undefined.
    const std::string& first = options.names.front();
    // Several names make a batch only when sending, as does a leading "@". When receiving, only a
    // wildcard in the first name counts, so two plain names still announce "the first block".
    const bool batch =
        sending ? options.names.size() > 1 || hasWildcard(first) || first.starts_with('@')
                : hasWildcard(first);
    const std::string_view wanted = batch ? "the first name of a batch" : "the first block";
    text += (sending ? "waiting for the partner to ask for " : "asking the partner for ") +
            std::string(wanted);
    text += options.timeout ? "; gives up after " + std::to_string(options.timeout->count()) +
                                  " s with nothing moving"
                            : "; waits for ever (--timeout 0)";
    return text;
}

}  // namespace app

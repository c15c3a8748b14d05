/*
 * Looks up the sender's screen texts in the machine table, with empty text for a machine that does
 * not transmit.
 */
#include "protocol/sender_texts.h"

#include "settings/machines.h"

namespace protocol {

namespace {

bool transmits(int machine) {
    // The range test comes first, so machine 0 never reaches the table.
    return machine >= 1 && machine <= settings::kMachineCount &&
           settings::machine(machine).transmits();
}

}  // namespace

std::string_view transmitHeading(int machine) {
    return transmits(machine) ? settings::machine(machine).transmitItem : std::string_view{};
}

std::string_view partnerName(int machine) {
    return transmits(machine) ? settings::machine(machine).name : std::string_view{};
}

}  // namespace protocol

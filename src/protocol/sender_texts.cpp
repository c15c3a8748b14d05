#include "protocol/sender_texts.h"

#include "settings/machines.h"

namespace protocol {

namespace {

// Machine 4 receives only, so it has no transmit texts.
bool transmits(int machine) {
    return machine >= 1 && machine < settings::kMachineCount;
}

}  // namespace

std::string_view transmitHeading(int machine) {
    return transmits(machine) ? settings::machineTexts(machine).transmitItem : std::string_view{};
}

std::string_view partnerName(int machine) {
    return transmits(machine) ? settings::machineTexts(machine).name : std::string_view{};
}

}  // namespace protocol

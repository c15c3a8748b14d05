#include "protocol/receive_texts.h"

#include "settings/machines.h"

namespace protocol {

std::string_view receiveMachineName(int machine) {
    return settings::machineTexts(machine).name;
}

std::string receiveHeading(int machine) {
    return std::string(settings::machineTexts(machine).receiveItem);
}

std::string singleFileHeading(int machine) {
    return std::string(settings::machineTexts(machine).singleFileHeading);
}

}  // namespace protocol

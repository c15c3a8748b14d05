/*
 * Takes the receive screens' wording from the machine settings; headings are returned as owned
 * strings, the name as a view.
 */
#include "protocol/receive_texts.h"

#include "settings/machines.h"

namespace protocol {

std::string_view receiveMachineName(int machine) {
    return settings::machine(machine).name;
}

std::string receiveHeading(int machine) {
    return std::string(settings::machine(machine).receiveItem);
}

std::string singleFileHeading(int machine) {
    return std::string(settings::machine(machine).singleFileHeading);
}

}  // namespace protocol

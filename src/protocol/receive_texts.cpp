#include "protocol/receive_texts.h"

#include <array>

namespace protocol {

namespace {

struct MachineTexts {
    std::string_view name;
    std::string_view shortName;
};

constexpr std::array<MachineTexts, 4> kMachines{{
    {"KAL TAMBREL", "KAL TAMBREL"},
    {"KAL VOLANT 1", "KAL VOLNT 1"},
    {"IBM PC", "IBM PC"},
    {"APPLE ][/][e", "APPLE ][/][e"},
}};

constexpr std::string_view kReceiveFrom = "Receive file from ";

const MachineTexts& textsOf(int machine) {
    return kMachines.at(static_cast<std::size_t>(machine - 1));
}

}  // namespace

std::string_view receiveMachineName(int machine) {
    return textsOf(machine).name;
}

std::string receiveHeading(int machine) {
    return std::string(kReceiveFrom) + std::string(textsOf(machine).name);
}

std::string singleFileHeading(int machine) {
    return std::string(kReceiveFrom) + std::string(textsOf(machine).shortName);
}

}  // namespace protocol

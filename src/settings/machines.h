#pragma once

#include <array>
#include <string_view>

namespace settings {

// Everything that tells one partner machine from another, in one place: its word on the command
// line and every text that names it (the menus, the line-speed screens, the transfer screens).
struct Machine {
    std::string_view word;               // on the command line: "tambrel"
    std::string_view name;               // on the transfer screens: "KAL VOLANT 1"
    std::string_view mainMenuItem;       // "IBM Personal Computer Communications"
    std::string_view menuHeading;        // "IBM PC Communications"
    std::string_view transmitItem;       // the machine menu's item and the transmit heading
    std::string_view receiveItem;        // the machine menu's item and the receive heading
    std::string_view singleFileHeading;  // the single-file receive screen, machine 2 its own way
    std::string_view speedLabel;         // the start-up screen: "IBM PC Communications = "
    std::string_view speedMenuItem;      // "3) IBM PC - IBM PC COMMUNICATIONS"
    std::string_view speedMenuHeading;   // "IBM PC COMMUNICATIONS B.P.S"

    // A machine that only receives has no transmit item.
    constexpr bool transmits() const { return !transmitItem.empty(); }
};

inline constexpr int kMachineCount = 4;

inline constexpr std::array<Machine, kMachineCount> kMachines{{
    {"tambrel", "KAL TAMBREL", "KAL TAMBREL Communications", "KAL TAMBREL Communications",
     "Transmit file to KAL TAMBREL", "Receive file from KAL TAMBREL",
     "Receive file from KAL TAMBREL", "KAL TAMBREL Communications = ",
     "1) IBM PC - KAL TAMBREL COMMUNICATIONS", "KAL TAMBREL COMMUNICATIONS B.P.S"},
    {"volant", "KAL VOLANT 1", "KAL VOLANT 1 Communications", "KAL VOLANT 1 Communications",
     "Transmit file to KAL VOLANT 1", "Receive file from KAL VOLANT 1",
     "Receive file from KAL VOLNT 1", "KAL VOLANT 1 Communications = ",
     "2) IBM PC - KAL VOLANT 1 COMMUNICATIONS", "KAL VOLANT 1 COMMUNICATIONS B.P.S"},
    {"ibm", "IBM PC", "IBM Personal Computer Communications", "IBM PC Communications",
     "Transmit file to IBM PC", "Receive file from IBM PC", "Receive file from IBM PC",
     "IBM PC Communications = ", "3) IBM PC - IBM PC COMMUNICATIONS",
     "IBM PC COMMUNICATIONS B.P.S"},
    {"apple", "APPLE ][/][e", "APPLE ][/][e Communications", "APPLE ][/][e Communications", "",
     "Receive file from APPLE ][/][e", "Receive file from APPLE ][/][e",
     "APPLE ][/][e Communications = ", "4) IBM PC - APPLE ][/][e COMMUNICATIONS",
     "APPLE ][/][e COMMUNICATIONS B.P.S"},
}};

// Machine 1..4.
constexpr const Machine& machine(int number) {
    return kMachines.at(static_cast<std::size_t>(number - 1));
}

}  // namespace settings

#include "protocol/sender_texts.h"

#include <array>

namespace protocol {

namespace {

struct PartnerTexts {
    std::string_view heading;
    std::string_view name;
};

// Machine 4 receives only, so it has no transmit texts.
constexpr std::array<PartnerTexts, 3> kPartners{{
    {"Transmit file to KAL TAMBREL", "KAL TAMBREL"},
    {"Transmit file to KAL VOLANT 1", "KAL VOLANT 1"},
    {"Transmit file to IBM PC", "IBM PC"},
}};

const PartnerTexts* partner(int machine) {
    if (machine < 1 || machine > static_cast<int>(kPartners.size())) {
        return nullptr;
    }
    return &kPartners[static_cast<std::size_t>(machine - 1)];
}

}  // namespace

std::string_view transmitHeading(int machine) {
    const auto* texts = partner(machine);
    return texts != nullptr ? texts->heading : std::string_view{};
}

std::string_view partnerName(int machine) {
    const auto* texts = partner(machine);
    return texts != nullptr ? texts->name : std::string_view{};
}

}  // namespace protocol

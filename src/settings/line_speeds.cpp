#include "settings/line_speeds.h"

#include <array>
#include <cmath>

namespace settings {

namespace {

struct LineSpeed {
    int bitsPerSecond;
    std::string_view rateText;
};

constexpr std::array<LineSpeed, kLineSpeedCount> kLineSpeeds{{
    {50, "  50"},
    {75, "  75"},
    {110, " 110"},
    {150, " 150"},
    {300, " 300"},
    {600, " 600"},
    {1200, "1200"},
    {2400, "2400"},
    {4800, "4800"},
    {9600, "9600"},
}};

const LineSpeed& lineSpeed(int index) {
    return kLineSpeeds.at(static_cast<std::size_t>(index - 1));
}

}  // namespace

int roundIndex(float setting) {
    return static_cast<int>(std::floor(setting + 0.5f));
}

std::string_view rateText(int index) {
    return lineSpeed(index).rateText;
}

int bitsPerSecond(int index) {
    return lineSpeed(index).bitsPerSecond;
}

std::string speedList() {
    std::string list;
    for (const LineSpeed& speed : kLineSpeeds) {
        list += (list.empty() ? "" : " ") + std::to_string(speed.bitsPerSecond);
    }
    return list;
}

}  // namespace settings

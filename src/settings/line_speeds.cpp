#include "settings/line_speeds.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace settings {

namespace {

constexpr std::size_t kRateColumns = 4;
static_assert(wire::kLineSpeeds.front() > 0 && wire::kLineSpeeds.back() < 10'000,
              "each rate's text is one to four digits");

// "  50" .. "9600": each speed right-aligned in four columns, as the menus show it.
constexpr auto kRateTexts = [] {
    std::array<std::array<char, kRateColumns>, wire::kLineSpeeds.size()> texts{};
    for (std::size_t index = 0; index < texts.size(); ++index) {
        std::array<char, kRateColumns>& text = texts[index];
        text.fill(' ');
        std::size_t column = kRateColumns;
        for (std::uint32_t rate = wire::kLineSpeeds[index]; rate != 0; rate /= 10) {
            text[--column] = static_cast<char>('0' + rate % 10);
        }
    }
    return texts;
}();

std::size_t slot(int index) {
    return static_cast<std::size_t>(index - 1);
}

}  // namespace

int roundIndex(float setting) {
    // 2.5 becomes 3 and 2.4 becomes 2.
    return static_cast<int>(std::floor(setting + 0.5f));
}

std::string_view rateText(int index) {
    const auto& text = kRateTexts.at(slot(index));
    return {text.data(), text.size()};
}

int bitsPerSecond(int index) {
    return static_cast<int>(wire::kLineSpeeds.at(slot(index)));
}

std::string speedList() {
    std::string list;
    for (const std::uint32_t rate : wire::kLineSpeeds) {
        list += (list.empty() ? "" : " ") + std::to_string(rate);
    }
    return list;
}

}  // namespace settings

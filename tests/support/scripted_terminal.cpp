#include "support/scripted_terminal.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/short_form.h"

namespace testing_support {

namespace {

bool blank(const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
}

// The title line as every screen that has one writes it at the top.
bool titled(const console::Screen& screen) {
    return screen.rowText(1).find("TAVREN FILE TRANSFER SYSTEM") != std::string::npos;
}

}  // namespace

std::string shortFormFault(const console::Screen& screen) {
    std::vector<std::string> whole;
    for (int r = 1; r <= console::kRows; ++r) {
        whole.push_back(screen.rowText(r));
    }
    const std::vector<int> rows = console::rowsShown(screen, console::kShortRows);
    if (rows.size() != static_cast<std::size_t>(console::kShortRows)) {
        return "the 24-row form has " + std::to_string(rows.size()) + " rows";
    }
    // Drawn as a terminal of 24 rows would show it, then read back against the whole screen.
    std::vector<std::string> shown;
    for (int r : rows) {
        shown.push_back(screen.rowText(r));
    }
    const int leftOut = console::shortFormLeftOut(screen);
    std::vector<std::string> expected = whole;
    expected.erase(expected.begin() + (leftOut - 1));
    if (shown != expected) {
        return "the 24-row form is not the screen without its row " + std::to_string(leftOut);
    }
    if (screen.row() == leftOut) {
        return "the cursor's row " + std::to_string(leftOut) + " is left out";
    }
    // Text is left out only from a screen that has scrolled through every row: a screen with
    // its title line always has a row to spare.
    const std::string& gone = whole[static_cast<std::size_t>(leftOut - 1)];
    if (!blank(gone) && (leftOut != 1 || titled(screen))) {
        return "row " + std::to_string(leftOut) + " is left out and holds '" + gone + "'";
    }
    for (int r = leftOut + 1; r <= console::kRows; ++r) {
        if (r != screen.row() && blank(whole[static_cast<std::size_t>(r - 1)])) {
            return "row " + std::to_string(leftOut) + " is left out, and row " + std::to_string(r) +
                   " below it is blank";
        }
    }
    return {};
}

void ScriptedTerminal::show(const console::Screen& screen) {
    ++shows_;
    if (const std::string fault = shortFormFault(screen); !fault.empty()) {
        ADD_FAILURE() << fault;
    }
    if (onShow) {
        onShow(screen);
    }
}

std::optional<console::Key> ScriptedTerminal::pollKey() {
    // A front key whose condition is still false holds back the keys behind it.
    if (!script_.empty() && (!script_.front().when || script_.front().when())) {
        auto key = script_.front().key;
        script_.pop_front();
        idle_ = 0;
        return key;
    }
    if (++idle_ > kPatience) {
        throw ScriptExhausted{};
    }
    return std::nullopt;
}

void ScriptedTerminal::press(console::Key key, std::function<bool()> when) {
    script_.push_back({key, std::move(when)});
}

void ScriptedTerminal::typeLine(std::string_view text) {
    for (char c : text) {
        press(c);
    }
    press(console::charKey(static_cast<char>(console::kEnter)));
}

}  // namespace testing_support

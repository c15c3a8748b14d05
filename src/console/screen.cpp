/*
 * Keeps the text screen as an array of cells with a cursor, and formats numbers for it. Text goes
 * through write, which decides on wrapping for the whole text, and then through put one character
 * at a time; endLine moves down or scrolls. Changes to cells or cursor raise the generation count,
 * by which a viewer can tell that its picture is stale.
 */
#include "console/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace console {

namespace {

constexpr char kBellChar = 7;

// A row or column, counted from 1, as an index into the cells.
std::size_t index(int fromOne) {
    return static_cast<std::size_t>(fromOne - 1);
}

// Single precision shows at most seven significant digits.
std::string fractionDigits(double magnitude) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7g", magnitude);
    std::string text = buffer;
    // An exponent form such as "1e+16" is left as it is.
    if (text.find_first_of("eE") != std::string::npos) {
        return text;
    }
    if (text.starts_with("0.")) {
        text.erase(0, 1);  // no leading zero before the point
    }
    return text;
}

std::string digitsOf(double magnitude) {
    // Whole numbers skip the seven-digit limit: 12345678 is shown in full. The bound also keeps
    // the cast within range of long long.
    if (magnitude == std::floor(magnitude) && magnitude < 1e15) {
        return std::to_string(static_cast<long long>(magnitude));
    }
    return fractionDigits(magnitude);
}

}  // namespace

std::string numberText(double value) {
    const bool negative = value < 0;
    // The sign position is filled either way: 0.5 gives " .5" and -0.5 gives "-.5".
    return (negative ? "-" : " ") + digitsOf(std::fabs(value));
}

std::string numberForm(double value) {
    return numberText(value) + " ";
}

Screen::Screen() {
    clear();
}

void Screen::clear() {
    for (auto& row : cells_) {
        row.fill(' ');
    }
    row_ = 1;
    col_ = 1;
    ++generation_;
}

void Screen::place(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    col_ = std::clamp(col, 1, kCols);
    ++generation_;
}

void Screen::write(std::string_view text, bool endLine) {
    const auto width =
        static_cast<int>(text.size()) - static_cast<int>(std::ranges::count(text, kBellChar));
    // From column 75 a text of 6 ends in column 80 and stays; one of 7 moves to the next row. Bell
    // characters take no cell, so they are not counted.
    if (col_ != 1 && col_ + width - 1 > kCols) {
        this->endLine();
    }
    for (char c : text) {
        put(c);
    }
    if (endLine) {
        this->endLine();
    }
}

void Screen::writeNumber(double value, bool endLine) {
    write(numberForm(value), endLine);
}

void Screen::endLine() {
    col_ = 1;
    if (row_ == kRows) {
        // The rows move up by one and the top one is lost; the cursor stays on the last row.
        std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
        cells_.back().fill(' ');
    } else {
        ++row_;
    }
    ++generation_;
}

void Screen::bell() {
    // The generation stays the same, so a viewer must compare bells() separately to notice a ring.
    ++bells_;
}

char Screen::cell(int row, int col) const {
    if (row < 1 || row > kRows || col < 1 || col > kCols) {
        return ' ';
    }
    return cells_[index(row)][index(col)];
}

std::string Screen::rowText(int row) const {
    if (row < 1 || row > kRows) {
        return std::string(kCols, ' ');
    }
    const auto& cells = cells_[index(row)];
    return std::string(cells.begin(), cells.end());
}

// A cursor past column 80 is pending: the next character goes to the next row first.
void Screen::put(char c) {
    if (c == kBellChar) {
        bell();
        return;
    }
    // Wrapping late lets a text fill row 25 to its last cell without scrolling the screen.
    if (col_ > kCols) {
        endLine();
    }
    cells_[index(row_)][index(col_)] = c;
    ++col_;
    ++generation_;
}

}  // namespace console

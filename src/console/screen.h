#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// The 80x25 text screen as data: what was written is what cell() gives back.
// Rows and columns count from 1. Drawing it somewhere is another component's job.
class Screen {
  public:
    Screen();

    void clear();
    void place(int row, int col);
    // Writes text at the cursor; a text that would run past column 80 starts on the next
    // row unless the cursor stands in column 1.
    void write(std::string_view text, bool endLine = false);
    void writeNumber(double value, bool endLine = false);
    void endLine();
    void bell();

    char cell(int row, int col) const;
    std::string rowText(int row) const;  // all 80 cells of a row
    int row() const { return row_; }
    int col() const { return col_; }
    int bells() const { return bells_; }
    // Changes whenever a cell or the cursor changes, so a viewer redraws only when needed.
    std::uint64_t generation() const { return generation_; }

  private:
    void put(char c);

    std::array<std::array<char, kCols>, kRows> cells_{};
    int row_ = 1;
    int col_ = 1;
    int bells_ = 0;
    std::uint64_t generation_ = 0;
};

// The number form: sign position, digits (a fraction only when there is one), one blank.
std::string numberForm(double value);
// The same without the trailing blank, as messages show a number.
std::string numberText(double value);

}  // namespace console

#include "protocol/sender_refusals.h"

#include <string_view>

namespace protocol {

namespace {

constexpr std::string_view kNotice =
    "Partner keeps refusing this frame - both ends must choose single file or batch";

// Writes at the notice's row and puts the cursor back where the sender's screen has it.
template <typename Write>
void atNoticeRow(console::Console& console, Write write) {
    const int row = console.screen().row();
    const int col = console.screen().col();
    console.place(RefusalWatch::kRow, 1);
    write();
    console.place(row, col);
}

}  // namespace

void RefusalWatch::repeated() {
    if (++run_ < kRepeatsBeforeNotice || shown_) {
        return;
    }
    shown_ = true;
    atNoticeRow(console_, [&] { console_.write(kNotice); });
}

void RefusalWatch::accepted() {
    run_ = 0;
    if (!shown_) {
        return;
    }
    shown_ = false;
    atNoticeRow(console_, [&] { console_.writeBlankLine(); });
}

}  // namespace protocol

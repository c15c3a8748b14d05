/*
 * Counts how often one frame is refused in a row and, once the run is long enough, puts a single
 * line on the screen that names the likely cause. An accepted frame ends the run and wipes the
 * line.
 */
#include "protocol/sender_refusals.h"

namespace protocol {

namespace {

// Writes at the notice's row and puts the cursor back where the sender's screen has it.
template <typename Write>
void atNoticeRow(console::Console& console, Write write) {
    // The position is read before place() moves the cursor, since write() may leave it anywhere.
    const int row = console.screen().row();
    const int col = console.screen().col();
    console.place(RefusalWatch::kRow, 1);
    write();
    console.place(row, col);
}

}  // namespace

std::string_view refusalNotice(RefusedFrame frame) {
    switch (frame) {
        case RefusedFrame::First:
            return "First frame refused - both ends must choose single file or batch, and one "
                   "speed";
        case RefusedFrame::Name:
            return "File name refused again and again - the line may be noisy";
        case RefusedFrame::Block:
            return "Block refused again and again - the line may be noisy";
        case RefusedFrame::EndOfFile:
            return "End of file refused - the partner may have finished or left: Escape ends it";
        case RefusedFrame::EndOfBatch:
            return "End of batch refused - the partner may have finished or left: Escape ends it";
    }
    return {};
}

void RefusalWatch::repeated() {
    // The count goes up before the test: calls one to nine write nothing, the tenth shows the
    // notice, and shown_ keeps the eleventh from writing it again.
    if (++run_ < kRepeatsBeforeNotice || shown_) {
        return;
    }
    shown_ = true;
    atNoticeRow(console_, [&] { console_.write(refusalNotice(frame_)); });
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

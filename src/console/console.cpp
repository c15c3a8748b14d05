/*
 * Joins the screen model, the terminal and the clock into keyboard input and pauses. Writes only
 * change the model; it reaches the terminal when a key is polled or a pause begins, so a loop that
 * does neither must call showNow. Line input builds on this: typedLine calls editLine, which takes
 * its keys from waitKey and echoes them into the model.
 */
#include "console/console.h"

#include "console/typed_line.h"

namespace console {

Console::Console(Terminal& terminal, Clock& clock, std::chrono::microseconds pauseStep)
    : terminal_(terminal), clock_(clock), pauseStep_(pauseStep) {}

std::optional<Key> Console::readKey() {
    terminal_.show(screen_);
    return terminal_.pollKey();
}

bool Console::escapePressed() {
    const auto key = readKey();
    return key && key->code == kEscape;
}

Key Console::waitKey() {
    for (;;) {
        if (auto key = readKey()) {
            return *key;
        }
    }
}

std::string Console::typedLine() {
    for (;;) {
        write("? ");
        const std::string line = editLine();
        endLine();
        if (auto entry = takeEntry(line)) {
            return *entry;
        }
        write("?Redo from start", true);
    }
}

std::string Console::editLine() {
    std::string line;
    for (;;) {
        const Key key = waitKey();
        if (key.code == kEnter) {
            return line;
        }
        // With an empty line a backspace matches no branch and is ignored, so the "? " prompt is
        // never erased.
        if (key.code == kBackspace && !line.empty()) {
            line.pop_back();
            eraseBack();
        } else if (key.code == kEscape) {
            for (; !line.empty(); line.pop_back()) {
                eraseBack();
            }
        } else if (key.code >= ' ' && key.code < 127 && line.size() < kTypedLineMax) {
            line += static_cast<char>(key.code);
            screen_.write(line.substr(line.size() - 1));
        }
    }
}

// The typed characters stand one after the other, wrapping at column 80, so the one to erase
// is always one step back from the cursor, even after the screen scrolled.
void Console::eraseBack() {
    // After a character in column 80 the cursor reads 81, so the step back gives 80. From column 1
    // it gives 0, which becomes column 80 of the row above.
    int row = screen_.row();
    int col = screen_.col() - 1;
    if (col < 1) {
        if (row == 1) {
            return;
        }
        --row;
        col = kCols;
    }
    screen_.place(row, col);
    screen_.write(" ");
    screen_.place(row, col);
}

void Console::pause(PauseSteps steps) {
    terminal_.show(screen_);
    // With a step of 10 microseconds, the 60,000 steps of an exit pause last 0.6 seconds.
    clock_.sleep(steps * pauseStep_);
}

}  // namespace console

/*
 * Puts the transfer's questions and notices on the console and turns keys into answers. Questions
 * block in a key loop until a valid answer comes, while notices are written at a fixed row and
 * give the cursor back, so that they can appear in the middle of a transfer's output. No state is
 * kept beyond the console reference.
 */
#include "transfer/console_operator.h"
#include "protocol/transfer_screen.h"

#include <string>

namespace transfer {

namespace {

// Reads keys until Y, y, N or n, sounding the bell at any other; writes the answer and tells
// whether it was yes.
bool overwriteAnswer(console::Console& console) {
    for (;;) {
        const console::Key key = console.waitKey();
        switch (key.code) {
            case 'Y':
            case 'y':
            case 'N':
            case 'n':
                // The accepted key is echoed here, as typed, before the answer is returned.
                console.write(std::string(1, static_cast<char>(key.code)));
                return key.code == 'Y' || key.code == 'y';
            default:
                console.bell();
        }
    }
}

// Writes at the notice's row and puts the cursor back where the sender's screen has it.
template <typename Write>
void atNoticeRow(console::Console& console, Write write) {
    // The position must be read before place moves the cursor; write may leave it anywhere, since
    // it is put back afterwards.
    const int row = console.screen().row();
    const int col = console.screen().col();
    console.place(ConsoleOperator::kNoticeRow, 1);
    write();
    console.place(row, col);
}

}  // namespace

bool ConsoleOperator::replaceExisting(std::string_view name, protocol::ExistingFile asked) {
    auto& con = console_;
    switch (asked) {
        case protocol::ExistingFile::Typed:
            con.endLine();
            con.endLine();
            con.write("File " + std::string(name) + " already exists - overwrite (Y/N): ");
            break;
        case protocol::ExistingFile::Arriving:
            // The message row is blanked first so that no rest of a longer text stays behind the
            // question, then the cursor is set to column 1 again.
            con.place(protocol::kMessageRow, 1);
            con.writeBlankLine();
            con.place(protocol::kMessageRow, 1);
            con.write("File " + std::string(name) + " already exists - overwrite (Y/N) : ");
            break;
    }
    return overwriteAnswer(con);
}

// The line is returned unchecked: the batch opener takes an empty one as giving up and "?" as a
// wish to see the directory.
std::string ConsoleOperator::replacementName() {
    console_.endLine();
    console_.write("Enter name for receive file: ");
    return console_.typedLine();
}

// Unlike the overwrite question, this one neither echoes the key nor sounds the bell; other keys
// are passed over.
bool ConsoleOperator::selectionCorrect() {
    console_.write("Is this selection correct(Y/N): ");
    for (;;) {
        switch (console_.waitKey().code) {
            case 'Y':
            case 'y':
                return true;
            case 'N':
            case 'n':
                return false;
            default:
                break;
        }
    }
}

// Only the row text is shown; the full text is left unnamed because this screen has no use for it.
void ConsoleOperator::refusalNotice(std::string_view rowText, std::string_view) {
    atNoticeRow(console_, [&] { console_.write(rowText); });
}

void ConsoleOperator::bytesChanged(const wire::ByteMap& map) {
    atNoticeRow(console_, [&] { console_.write(wire::byteMapNotice(map)); });
}

void ConsoleOperator::refusalNoticeWithdrawn() {
    atNoticeRow(console_, [&] { console_.writeBlankLine(); });
}

}  // namespace transfer

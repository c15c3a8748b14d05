// A list file as any bytes: the file layer and the item reader agree on the selection (its
// items, their lines and entries, or its failure, 62 for no item), nothing after a 1Ah counts,
// every entry is in listing form, and opening an entry for sending fails only as a file name
// can fail, never outside the drives.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "files/dos.h"
#include "files/error.h"
#include "files/text_items.h"
#include "harness/check.h"
#include "harness/drive_sandbox.h"
#include "transfer/list_items.h"
#include "transfer/selection.h"

namespace {

const std::string kListFile = "LIST.TXT";
// Entries opened for sending per input: enough to meet every kind of name, few enough to keep
// the runs quick.
constexpr std::size_t kOpenedEntries = 8;

// The selection, or the code it failed with.
using Outcome = std::variant<transfer::ListSelection, int>;

// The line that `pos` stands on, counted afresh: CR LF is one line end, CR or LF alone another.
std::size_t lineAt(std::string_view text, std::size_t pos) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < pos; ++i) {
        if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) {
            ++line;
        }
    }
    return line;
}

Outcome itemOutcome(std::string_view bytes) {
    const std::string_view text = files::textOf(bytes);
    transfer::ListSelection selection;
    std::size_t pos = 0;
    while (selection.size() < transfer::kSelectionSize) {
        const auto item = files::readNameItem(text, pos);
        if (!item) {
            return files::kInputPastEnd;
        }
        FUZZ_CHECK(item->next > pos && item->next <= text.size(),
                   "a name item that does not move on within the text");
        selection.push_back({lineAt(text, pos), item->value, transfer::listEntryOf(item->value)});
        pos = item->next;
        if (files::textAtEnd(text, pos)) {
            break;
        }
    }
    return selection;
}

Outcome fileOutcome(fuzzing::DriveSandbox& sandbox, const std::string& bytes) {
    sandbox.put('A', kListFile, bytes);
    files::Dos dos(sandbox.disk(), sandbox.drives());
    try {
        return transfer::selectionFromListFile(dos, kListFile);
    } catch (const files::FileError& error) {
        FUZZ_CHECK(error.code == files::kInputPastEnd, "a list file failing with a code but 62");
        FUZZ_CHECK(dos.closeAll() == 0, "the list file did not close after its failure");
        return error.code;
    }
}

void checkEntry(const std::string& entry) {
    const std::size_t prefix = entry.size() >= 2 && entry[1] == ':' ? 2 : 0;
    FUZZ_CHECK(entry.size() == prefix + 12, "an entry that is not 12 characters after its drive");
    FUZZ_CHECK(entry[prefix + 8] == '.', "an entry without its point at character 9");
}

// The existence test of opening for sending.
void openForSending(files::Dos& dos, const std::string& entry) {
    try {
        dos.close(dos.openRead(entry));
    } catch (const files::FileError& error) {
        FUZZ_CHECK(error.code == files::kFileNotFound || error.code == files::kBadFileName ||
                       error.code == files::kDiskNotReady,
                   "an entry failing to open with a code a name cannot give");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzing::DriveSandbox sandbox;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int descriptors = fuzzing::openDescriptors();
    sandbox.put('A', "DATA.TXT", "data");
    sandbox.put('A', "README", "readme");
    sandbox.put('B', "b.txt", "b");

    const Outcome fromFile = fileOutcome(sandbox, bytes);
    FUZZ_CHECK(fromFile == itemOutcome(bytes), "the file layer reads other items than the reader");
    FUZZ_CHECK(fileOutcome(sandbox, bytes + '\x1A' + bytes) == fromFile,
               "bytes after the end of the text changed the selection");

    if (const auto* selection = std::get_if<transfer::ListSelection>(&fromFile)) {
        FUZZ_CHECK(!selection->empty() && selection->size() <= transfer::kSelectionSize,
                   "a selection of no entry or of more than 100");
        files::Dos dos(sandbox.disk(), sandbox.drives());
        for (std::size_t i = 0; i < selection->size(); ++i) {
            const auto& entry = (*selection)[i].entry;
            if (entry) {
                checkEntry(*entry);
                if (i < kOpenedEntries) {
                    openForSending(dos, *entry);
                }
            }
        }
    }

    FUZZ_CHECK(fuzzing::openDescriptors() == descriptors, "a file descriptor leaked");
    sandbox.checkContained();
    sandbox.clear();
    return 0;
}

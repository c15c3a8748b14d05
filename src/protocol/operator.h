#pragma once

#include <string>
#include <string_view>

#include "wire/byte_map.h"

namespace protocol {

// Which step asks about a file that is in the way: the single-file entry (the name the operator
// typed) or a batch's arriving name. Each has its own form on the screen.
enum class ExistingFile { Typed, Arriving };

// Everything the steps ask the operator, tell them, and take from them as a cancel. The menus
// answer through the console's screens and keys; the command line answers from its options.
// What the ends publish of the file on the line (the station's progress and endings) is read by
// a front end whenever it is asked for a cancel.
class Operator {
  public:
    virtual ~Operator() = default;

    // May the existing file `name` be replaced by the one to be stored under its name?
    virtual bool replaceExisting(std::string_view name, ExistingFile asked) = 0;
    // Another name for an arriving file whose existing namesake was kept; empty gives the file
    // up (a local abort), "?" asks for the directory first.
    virtual std::string replacementName() = 0;
    // Whether the listed selection is the one to send.
    virtual bool selectionCorrect() = 0;

    // The partner keeps refusing a frame: `rowText` says why that most likely is within a
    // screen row, `fullText` says it all. Withdrawn once a frame is accepted.
    virtual void refusalNotice(std::string_view rowText, std::string_view fullText) = 0;
    virtual void refusalNoticeWithdrawn() = 0;
    // A frame arrived damaged as `map` damages it, twice alike: something on the path changes
    // bytes.
    virtual void bytesChanged(const wire::ByteMap& map) = 0;

    // Looked at wherever a transfer may be cancelled from this end (Escape at the console).
    virtual bool cancelRequested() = 0;
};

}  // namespace protocol

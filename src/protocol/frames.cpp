/*
 * Builds and checks the protocol's block, name and end-of-batch frames. A receiver asks
 * bytesToFollow how much to read after a frame's first bytes, then has a whole block tested by
 * testBlockFrame. Names travel without their dot: buildNameFrame leaves it out and
 * listingFormOfReceivedName puts it back.
 */
#include "protocol/frames.h"

#include <algorithm>

#include "protocol/control.h"

namespace protocol {

namespace {

constexpr std::size_t kListingFormSize = 12;
constexpr std::size_t kNamePartSize = 8;
constexpr std::size_t kExtensionSize = 3;

// Drops a drive prefix ("A:") and pads a short text to the 12 listing-form characters, so the
// name bytes always come from fixed positions.
std::string listingFormWithoutDrive(std::string_view name) {
    // The prefix would shift the name out of its fixed positions: "A:README" becomes "README" and
    // six spaces.
    if (name.size() >= 2 && name[1] == ':') {
        name.remove_prefix(2);
    }
    std::string form(name);
    if (form.size() < kListingFormSize) {
        form.resize(kListingFormSize, ' ');
    }
    return form;
}

}  // namespace

BlockFrame buildBlockFrame(std::uint8_t blockNumber, const files::RecordBytes& data) {
    BlockFrame frame{};
    frame[0] = kSoh;
    frame[kBlockNumberAt] = blockNumber;
    // Number and complement add up to 255, as 5 and 250 do, which lets the receiver detect damage
    // to either.
    frame[kBlockComplementAt] = static_cast<std::uint8_t>(255 - blockNumber);
    std::copy(data.begin(), data.end(), frame.begin() + kBlockDataAt);
    frame[kBlockCheckAt] = checkByte(data);
    frame[kBlockTrailerAt] = kNak;
    return frame;
}

NameFrame buildNameFrame(std::string_view listingName) {
    const std::string form = listingFormWithoutDrive(listingName);
    NameFrame frame{};
    frame[0] = kStx;
    frame[1] = kNameMark;
    // Takes the first eight and the last three characters, skipping the dot between: "REPORT
    // .TXT" is sent as "REPORT  TXT".
    auto out = std::copy_n(form.begin(), kNamePartSize, frame.begin() + kNameBytesAt);
    std::copy(form.end() - kExtensionSize, form.end(), out);
    // Covers the name bytes alone, so they must be in place first.
    frame[kNameCheckAt] = checkByte(std::span(frame).subspan(kNameBytesAt, kNameBytesSize));
    frame[kNameEndAt] = kEot;
    return frame;
}

std::array<std::uint8_t, kEndBatchFrameSize> endOfBatchFrame() {
    return {kStx, kEndBatchMark, kEot};
}

// Counts what is still to come after the bytes given; nullopt means they start no known frame.
std::optional<int> bytesToFollow(std::uint8_t first, std::optional<std::uint8_t> second) {
    switch (first) {
        case kSoh:
            return static_cast<int>(kBlockFrameSize - 1);
        case kEot:
        case kCan:
            return 0;
        case kStx:
            if (!second) {
                // STX opens two kinds of frame, so the caller reads one more byte and asks again
                // with it.
                return 1;
            }
            if (*second == kNameMark) {
                // Less the STX and the mark, both already read.
                return static_cast<int>(kNameFrameSize - 2);
            }
            if (*second == kEndBatchMark) {
                return static_cast<int>(kEndBatchFrameSize - 2);
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

bool testBlockFrame(std::span<const std::uint8_t, kBlockFrameSize> frame) {
    // Tests only that the frame is whole; whether its number is the expected one is for
    // judgeBlock.
    return frame[0] == kSoh && frame[kBlockNumberAt] + frame[kBlockComplementAt] == 255 &&
           frame[kBlockTrailerAt] == kNak &&
           frame[kBlockCheckAt] == checkByte(frame.subspan(kBlockDataAt, kBlockDataSize));
}

std::string listingFormOfReceivedName(std::span<const std::uint8_t, kNameBytesSize> nameBytes) {
    std::string form(nameBytes.begin(), nameBytes.begin() + kNamePartSize);
    // The padding spaces stay, so the result is always 12 characters when eight and three are
    // received: "REPORT  TXT" becomes "REPORT  .TXT".
    form += '.';
    form.append(nameBytes.begin() + kNamePartSize, nameBytes.end());
    return form;
}

}  // namespace protocol

#include "protocol/sender_refusals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps what the operator was told, in order; "-" for a withdrawn notice.
struct TellingOperator : protocol::Operator {
    std::vector<std::string> told;
    bool replaceExisting(std::string_view, protocol::ExistingFile) override { return false; }
    std::string replacementName() override { return {}; }
    bool selectionCorrect() override { return false; }
    // Both texts of a notice, but one when they are the same.
    void refusalNotice(std::string_view rowText, std::string_view fullText) override {
        told.emplace_back(rowText);
        if (fullText != rowText) {
            told.emplace_back(fullText);
        }
    }
    void refusalNoticeWithdrawn() override { told.emplace_back("-"); }
    void bytesChanged(const wire::ByteMap&) override { told.emplace_back("bytes changed"); }
    bool cancelRequested() override { return false; }
};

// A run of refusals is the repeats of one frame since the last acceptance: an acceptance
// starts the count again, so that refusals spread over a transfer never add up to a notice.
TEST(RefusalWatch, OnlyAnUnbrokenRunOfRefusalsGivesTheNotice) {
    const std::string noisy(protocol::refusalNotice(protocol::RefusedFrame::Block));
    const int run = protocol::RefusalWatch::kRepeatsBeforeNotice;
    struct Case {
        const char* name;
        std::vector<int> runs;  // refusals, each run ended by an acceptance
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"runs one short of the notice", {run - 1, run - 1, run - 1}, {}},
        {"one run long enough", {run - 1, run}, {noisy, "-"}},
        {"a notice each time a run is long enough", {run, 1, run + 3}, {noisy, "-", noisy, "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TellingOperator op;
        protocol::RefusalWatch watch(op, protocol::RefusedFrame::Block);
        for (int refusals : c.runs) {
            for (int i = 0; i < refusals; ++i) {
                watch.repeated();
            }
            watch.accepted();
        }
        EXPECT_EQ(op.told, c.told);
    }
}

// A refused frame that holds a byte which programs on a path are known to change names that
// cause beside its own: the row's text within 80 columns, the whole text for the command line.
// The end of a file holds none.
TEST(RefusalWatch, AFrameHoldingAChangeableByteNamesThePathToo) {
    using protocol::RefusedFrame;
    const std::vector<std::uint8_t> block{0x01, 0x02, 0xFD, 'a', 0x0A, 'b', 0x15};
    const std::vector<std::uint8_t> plain{0x01, 0x02, 0xFD, 'a', 'b', 0x15};
    const std::string causes = "(a terminal program's mapping, a telnet without binary mode)";
    struct Case {
        RefusedFrame frame;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {RefusedFrame::Block,
         block,
         {"Block refused again and again - a noisy line, or a path that changes 0Ah",
          "Block refused again and again - the line may be noisy, or something on the path "
          "changes byte 0Ah, which the block holds " +
              causes}},
        {RefusedFrame::First,
         block,
         {std::string(protocol::refusalNotice(RefusedFrame::First)),
          std::string(protocol::refusalNotice(RefusedFrame::First)) +
              "; or something on the path changes byte 0Ah, which the frame holds " + causes}},
        {RefusedFrame::Name,
         {0x02, 0x24, 'A', 0xFF, 0x04},
         {"File name refused again and again - a noisy line, or a path that changes FFh",
          "File name refused again and again - the line may be noisy, or something on the path "
          "changes byte FFh, which the name frame holds " +
              causes}},
        {RefusedFrame::Block, plain, {std::string(protocol::refusalNotice(RefusedFrame::Block))}},
        {RefusedFrame::EndOfFile,
         {0x04},
         {std::string(protocol::refusalNotice(RefusedFrame::EndOfFile))}},
    };
    for (const Case& c : cases) {
        TellingOperator op;
        protocol::RefusalWatch watch(op, c.frame, c.bytes);
        for (int i = 0; i < protocol::RefusalWatch::kRepeatsBeforeNotice; ++i) {
            watch.repeated();
        }
        EXPECT_EQ(op.told, c.told);
        EXPECT_LE(op.told.front().size(), 80U);
    }
}

}  // namespace

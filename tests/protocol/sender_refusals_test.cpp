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
    void refusalNotice(std::string_view text) override { told.emplace_back(text); }
    void refusalNoticeWithdrawn() override { told.emplace_back("-"); }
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

}  // namespace

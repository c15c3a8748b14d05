/*
 * Checks how a typed batch entry is split into a drive prefix and a blank-padded pattern of eight
 * characters, a dot and three more, or refused with no pattern at all.
 */
#include "transfer/receive_pattern.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using transfer::ReceivePattern;

TEST(ReceivePattern, BuiltFromTheBatchEntry) {
    struct Case {
        std::string entry;
        std::optional<ReceivePattern> pattern;
    };
    // After a star the field is filled up with stars instead of blanks, but characters typed
    // behind it keep their places: A*B becomes A*B*****. An entry with no dot, or with nothing
    // before the dot, must give nullopt.
    const std::vector<Case> cases = {
        {"*.*", ReceivePattern{"", "********.***"}},
        {"*.TXT", ReceivePattern{"", "********.TXT"}},
        {"ABC.*", ReceivePattern{"", "ABC     .***"}},
        {"A?C.TXT", ReceivePattern{"", "A?C     .TXT"}},
        {"AB*.DAT", ReceivePattern{"", "AB******.DAT"}},
        {"*.T*", ReceivePattern{"", "********.T**"}},
        {"*.", ReceivePattern{"", "********.   "}},
        {"B:*.*", ReceivePattern{"B:", "********.***"}},
        {"a:?.X", ReceivePattern{"a:", "?       .X  "}},
        {"A*B.?", ReceivePattern{"", "A*B*****.?  "}},
        {"ABCDEFGHIJ.?", ReceivePattern{"", "ABCDEFGH.?  "}},
        // Parts too long for their fields are cut to them.
        {"ABCDEFGHI*.*", ReceivePattern{"", "ABCDEFGH.***"}},
        {"*.ABCD", ReceivePattern{"", "********.ABC"}},
        {"*.A*CD", ReceivePattern{"", "********.A*C"}},
        {"*", std::nullopt},
        {".*", std::nullopt},
        {"B:*", std::nullopt},
        {"B:.*", std::nullopt},
        {"??", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transfer::receivePatternOf(c.entry), c.pattern) << c.entry;
    }
}

}  // namespace

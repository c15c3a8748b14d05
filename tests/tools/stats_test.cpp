/*
 * Checks the two texts made from a RunReport: the key=value lines meant for programs and the table
 * meant for people. The reports are filled in by hand, so no line is simulated.
 */
#include "linesim/stats.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace linesim {
namespace {

// Stricter than a plain reader: a line without '=' fails the test. It is then stored whole as both
// key and value, so the comparison of the maps fails too.
std::map<std::string, std::string> parse(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        EXPECT_NE(equals, std::string::npos) << line;
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

TEST(Stats, KeyValuesCarryEveryCountOfBothDirections) {
    RunReport report;
    DirectionCounts& ab = report.stats[Direction::AtoB];
    // All the counts differ, so two swapped fields would be noticed. They also balance: 1000 in +
    // 2 duplicated + 40 garbage - 11 dropped - 5 silenced - 36 lost = 990 out.
    ab = {.in = 1000,
          .out = 990,
          .dropped = 11,
          .flipped = 3,
          .duplicated = 2,
          .garbage = 40,
          .bursts = 4,
          .silenced = 5,
          .lost = 36,
          .misread = 6,
          .mapped = 7};
    // The counts left out here are expected as 0 in the output, not missing from it.
    report.stats[Direction::BtoA] = {.in = 8, .out = 7, .lost = 1, .misread = 2};
    report.stats.silences = 2;
    report.stats.pulls = 1;
    report.seed = 99;
    report.elapsed = std::chrono::milliseconds(1234);
    report.ended = "duration";

    const auto values = parse(keyValues(report));
    const std::map<std::string, std::string> expected = {
        {"ab_in", "1000"},      {"ab_out", "990"},      {"ab_dropped", "11"},  {"ab_flipped", "3"},
        {"ab_duplicated", "2"}, {"ab_garbage", "40"},   {"ab_bursts", "4"},    {"ab_silenced", "5"},
        {"ab_lost", "36"},      {"ba_in", "8"},         {"ba_out", "7"},       {"ba_dropped", "0"},
        {"ba_flipped", "0"},    {"ba_duplicated", "0"}, {"ba_garbage", "0"},   {"ba_bursts", "0"},
        {"ba_silenced", "0"},   {"ba_lost", "1"},       {"silences", "2"},     {"pulls", "1"},
        {"seed", "99"},         {"elapsed_ms", "1234"}, {"ended", "duration"}, {"ab_misread", "6"},
        {"ba_misread", "2"},    {"ab_mapped", "7"},     {"ba_mapped", "0"}};
    // Whole maps are compared, so an extra key fails just as a missing or wrong one does. A new
    // count has to be added to the expected list.
    EXPECT_EQ(values, expected);
}

TEST(Stats, SummaryShowsBothDirectionsSideBySide) {
    RunReport report;
    // One count is set in each direction, so each row must show 0 in the other column. The
    // searched text includes the blanks and thus fixes the column widths.
    report.stats[Direction::AtoB].in = 4096;
    report.stats[Direction::BtoA].dropped = 17;
    report.ended = "signal";
    const std::string text = summary(report);
    EXPECT_NE(text.find("ended (signal)"), std::string::npos) << text;
    EXPECT_NE(text.find("a->b"), std::string::npos);
    EXPECT_NE(text.find("  in                    4096              0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  dropped                  0             17\n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace linesim

// The command line: --seed and --export-history in both spellings, and every way a line
// can be wrong ending with one clear line and the right exit status.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LineCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> exportHistory;
    int exitStatus;           // 0: understood
    const char* errorPart;    // in the message when not understood
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, IsReadOrRefused) {
    const LineCase& c = GetParam();
    const ParsedCommandLine parsed = parseCommandLine(c.args);
    EXPECT_EQ(parsed.exitStatus, c.exitStatus);
    if (c.exitStatus == 0) {
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.seed, c.seed);
        EXPECT_EQ(parsed.options.exportHistory, c.exportHistory);
    } else {
        EXPECT_TRUE(parsed.error.starts_with("velkaro: ")) << parsed.error;
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        LineCase{"Nothing", {}, std::nullopt, std::nullopt, 0, ""},
        LineCase{"SeedApart", {"--seed", "42"}, 42u, std::nullopt, 0, ""},
        LineCase{"SeedJoined", {"--seed=0"}, 0u, std::nullopt, 0, ""},
        LineCase{"SeedLargest", {"--seed", "4294967295"}, 4294967295u, std::nullopt, 0, ""},
        LineCase{"SeedTwiceTakesTheLast", {"--seed", "1", "--seed", "2"}, 2u, std::nullopt, 0, ""},
        LineCase{"Export", {"--export-history", "out.csv"}, std::nullopt, "out.csv", 0, ""},
        LineCase{"ExportJoinedWithSeed", {"--export-history=a b.csv", "--seed", "7"}, 7u, "a b.csv", 0, ""},
        LineCase{"SeedTooLarge", {"--seed", "4294967296"}, std::nullopt, std::nullopt, 1, "4294967296"},
        LineCase{"SeedNegative", {"--seed", "-1"}, std::nullopt, std::nullopt, 1, "'-1'"},
        LineCase{"SeedNotANumber", {"--seed=abc"}, std::nullopt, std::nullopt, 1, "'abc'"},
        LineCase{"SeedWithSpace", {"--seed", " 5"}, std::nullopt, std::nullopt, 1, "whole number"},
        LineCase{"SeedHuge", {"--seed", "99999999999999999999999"}, std::nullopt, std::nullopt, 1, "--seed"},
        LineCase{"SeedEmpty", {"--seed="}, std::nullopt, std::nullopt, 1, "--seed"},
        LineCase{"SeedMissing", {"--seed"}, std::nullopt, std::nullopt, 2, "needs a value"},
        LineCase{"ExportEmpty", {"--export-history="}, std::nullopt, std::nullopt, 1, "file name"},
        LineCase{"Unknown", {"--sed", "5"}, std::nullopt, std::nullopt, 2, "unknown option '--sed'"},
        LineCase{"Positional", {"file.csv"}, std::nullopt, std::nullopt, 2, "'file.csv'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The command line: --seed and --export-history in both spellings, --help and --version,
// and every way a line can be wrong ending with one clear line, the right exit status and,
// for a line we cannot read at all, the usage.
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
    bool help = false;
    bool version = false;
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
        EXPECT_EQ(parsed.options.help, c.help);
        EXPECT_EQ(parsed.options.version, c.version);
    } else {
        EXPECT_TRUE(parsed.error.starts_with("velkaro: ")) << parsed.error;
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
        // A value we cannot use is named; a line we cannot read gets the usage as well.
        EXPECT_EQ(parsed.showUsage, c.exitStatus == 2);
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
        LineCase{"Positional", {"file.csv"}, std::nullopt, std::nullopt, 2, "'file.csv'"},
        LineCase{"Help", {"--help"}, std::nullopt, std::nullopt, 0, "", true},
        LineCase{"Version", {"--version"}, std::nullopt, std::nullopt, 0, "", false, true},
        LineCase{"HelpAfterSeed", {"--seed", "3", "--help"}, 3u, std::nullopt, 0, "", true},
        LineCase{"HelpEndsTheReading", {"--help", "--bogus"}, std::nullopt, std::nullopt, 0, "", true},
        LineCase{"VersionWithValue", {"--version=2"}, std::nullopt, std::nullopt, 2, "takes no value"},
        LineCase{"ShortHelpUnknown", {"-h"}, std::nullopt, std::nullopt, 2, "unknown option '-h'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The usage line leads the help, and every option the line reads has a line of its own.
TEST(CommandLineText, HelpNamesEachOptionOnItsLine) {
    const std::string help = helpText();
    ASSERT_TRUE(help.starts_with(usageLine() + "\n")) << help;
    ASSERT_TRUE(help.ends_with("\n"));
    for (const char* option : {"--seed N", "--export-history FILE.csv", "--help", "--version"}) {
        EXPECT_NE(usageLine().find(option), std::string::npos) << option;
        EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    }
}

// The version comes from the build: "velkaro" and a dotted number.
TEST(CommandLineText, VersionIsTheBuildsNumber) {
    const std::string line = versionLine();
    ASSERT_TRUE(line.starts_with("velkaro ")) << line;
    const std::string number = line.substr(8);
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << line;
}

}  // namespace

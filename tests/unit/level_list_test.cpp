#include "level/level_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

struct ListCase {
    // Goes into the file name and the test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* label;
    std::string text;
    std::vector<std::string> names;
    std::vector<std::string> titles;
};

// Test names carry the case; print only its label.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.label;
}

class LevelListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(LevelListTest, ReadsNamesAndTitles) {
    const ListCase& c = GetParam();
    const std::string path = ::testing::TempDir() + "levels_" + c.label + ".txt";
    {
        // Binary mode keeps the \r and \n bytes as given, and the block closes the file before it
        // is read.
        std::ofstream f(path, std::ios::binary);
        f << c.text;
    }
    LevelList list;
    list.read(path);
    EXPECT_EQ(list.names, c.names);
    EXPECT_EQ(list.titles, c.titles);
    std::remove(path.c_str());
}

// Empty lines are skipped only where a name is expected; the line after a name is its title, even
// if empty. A final name gets an empty title after a line feed, but without one it doubles as its
// own title.
INSTANTIATE_TEST_SUITE_P(
    Files, LevelListTest,
    ::testing::Values(
        ListCase{"five_lines", "a\nAlpha\n\nb\nBeta\n", {"a", "b"}, {"Alpha", "Beta"}},
        ListCase{"two_names_in_a_row", "a\nb\nc\nGamma\n", {"a", "c"}, {"b", "Gamma"}},
        ListCase{"crlf", "a\r\nAlpha\r\n\r\nb\r\nBeta\r\n", {"a", "b"}, {"Alpha", "Beta"}},
        ListCase{"empty_line_becomes_title", "a\n\nb\nBeta", {"a", "b"}, {"", "Beta"}},
        ListCase{"last_name_with_line_feed", "a\nAlpha\nb\n", {"a", "b"}, {"Alpha", ""}},
        ListCase{"last_name_without_line_feed", "a\nAlpha\nb", {"a", "b"}, {"Alpha", "b"}},
        ListCase{"last_title_without_line_feed", "a\nAlpha", {"a"}, {"Alpha"}},
        ListCase{"blank_line_is_not_empty", "  \nTitle\n", {"  "}, {"Title"}},
        ListCase{"empty_file", "", {}, {}}, ListCase{"only_empty_lines", "\n\n\r\n", {}, {}}),
    [](const ::testing::TestParamInfo<ListCase>& p) { return p.param.label; });

// A list past the size limit keeps every line that ends within it, as if the file ended
// after that line. Pairs of a 9-byte name line and a 14-byte title line; blank lines before
// them move the limit to where each case wants it within a pair.
TEST(LevelListFile, AListOverTheLimitKeepsTheWholeLinesWithinIt) {
    constexpr std::size_t kLimit = files::kLevelListLimit;
    constexpr std::size_t kPair = 9 + 14;
    const struct {
        const char* label;
        std::size_t into;  // bytes of the pair the limit falls in that lie within it
    } cases[] = {{"after_a_title_line", 0},
                 {"in_a_name_line", 4},
                 {"after_a_name_line", 9},
                 {"before_a_title_line_feed", 22}};
    auto numbered = [](const char* prefix, std::size_t i) {
        char text[24];
        std::snprintf(text, sizeof text, "%s%07zu", prefix, i);
        return std::string(text);
    };
    const std::string path = ::testing::TempDir() + "levels_long.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t blanks = (kLimit - c.into) % kPair;
        const std::size_t pairs = (kLimit - blanks) / kPair;  // whole pairs within the limit
        {
            std::string text(blanks, '\n');
            for (std::size_t i = 0; i < pairs + 100; ++i) {
                text += numbered("n", i) + "\n" + numbered("Title ", i) + "\n";
            }
            std::ofstream(path, std::ios::binary) << text;
        }
        LevelList list;
        list.read(path);
        // A name line within the limit whose title line is not is a name without a title.
        const bool lastName = c.into >= 9;
        ASSERT_EQ(list.names.size(), pairs + (lastName ? 1 : 0));
        ASSERT_EQ(list.titles.size(), list.names.size());
        EXPECT_EQ(list.names.front(), "n0000000");
        EXPECT_EQ(list.titles[pairs - 1], numbered("Title ", pairs - 1));
        EXPECT_EQ(list.names.back(), numbered("n", list.names.size() - 1));
        EXPECT_EQ(list.titles.back(), lastName ? "" : numbered("Title ", pairs - 1));
    }
    // No line ends within the limit: no levels.
    std::ofstream(path, std::ios::binary) << std::string(kLimit + 10, 'x') << "\nTitle\n";
    LevelList list;
    list.read(path);
    EXPECT_EQ(list.size(), 0u);
    std::remove(path.c_str());
}

TEST(LevelListFile, MissingFileLeavesListEmpty) {
    LevelList list;
    list.read(::testing::TempDir() + "no/such/levels.txt");
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.titles.empty());
}

}  // namespace

/*
 * Runs the level list reader on small temporary files and compares the names and titles it
 * returns. Each ListCase carries a file's text and both expected lists; the parameterized test
 * writes the text, reads it back and removes the file. A separate test reads a path that does not
 * exist.
 */
#include "level/level_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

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

TEST(LevelListFile, MissingFileLeavesListEmpty) {
    LevelList list;
    list.read(::testing::TempDir() + "no/such/levels.txt");
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.titles.empty());
}

}  // namespace

/*
 * Checks reading, replacing and comparing files against real ones in the temporary directory. The
 * read cases come from a table: each case makes its input just before the read, the test reads it
 * once into a string and once into a byte vector, then removes what it made. The other tests build
 * their files with the same helpers and delete them at the end. Names carry the process id, so two
 * runs at once do not touch each other's files.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// An empty name gives the prefix that all scratch files share; the read test uses it to tell its
// own files from devices.
std::string scratch(const std::string& name) {
    return ::testing::TempDir() + "files_test_" + std::to_string(::getpid()) + "_" + name;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct ReadCase {
    const char* label;
    // Called in the test body, not when the table is built, so a file or pipe is made only when
    // its case runs.
    std::function<std::string()> make;  // returns the path to read
    std::size_t limit;
    bool readable;
    // Expected in both buffers after the call; empty wherever readable is false.
    std::string content;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.label;
}

class ReadFileTest : public ::testing::TestWithParam<ReadCase> {};

// Only a regular file within the limit is read; everything else reads as missing, at once.
TEST_P(ReadFileTest, ReadsOnlyRegularFilesWithinTheLimit) {
    const ReadCase& c = GetParam();
    const std::string path = c.make();
    // Both buffers start filled, so a refused or empty read passes only if it clears what the
    // caller had there.
    std::string text = "left over";
    EXPECT_EQ(files::readFile(path, c.limit, text), c.readable);
    EXPECT_EQ(text, c.content);
    std::vector<unsigned char> bytes(3, 7);
    EXPECT_EQ(files::readFile(path, c.limit, bytes), c.readable);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
    // Only what the case made: never the devices or the temporary directory itself.
    if (path.rfind(scratch(""), 0) == 0) {
        // For a link this removes the link itself, not the device it points to.
        std::remove(path.c_str());
    }
}

std::string regular(const char* name, const std::string& text) {
    const std::string path = scratch(name);
    writeText(path, text);
    return path;
}

std::string fifo(const char* name) {
    const std::string path = scratch(name);
    // mkfifo fails when the name exists, so a pipe left by an interrupted run has to go first.
    std::remove(path.c_str());
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

std::string link(const char* name, const char* target) {
    const std::string path = scratch(name);
    std::remove(path.c_str());
    EXPECT_EQ(::symlink(target, path.c_str()), 0);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadFileTest,
    ::testing::Values(
        ReadCase{"regular", [] { return regular("regular", "a\nb\n"); }, 100, true, "a\nb\n"},
        ReadCase{"empty", [] { return regular("empty", ""); }, 100, true, ""},
        ReadCase{"at_the_limit", [] { return regular("at", "12345"); }, 5, true, "12345"},
        ReadCase{"over_the_limit", [] { return regular("over", "123456"); }, 5, false, ""},
        ReadCase{"missing", [] { return scratch("missing"); }, 100, false, ""},
        ReadCase{"directory", [] { return ::testing::TempDir(); }, 100, false, ""},
        ReadCase{"dev_zero", [] { return std::string("/dev/zero"); }, 1 << 20, false, ""},
        ReadCase{"dev_null", [] { return std::string("/dev/null"); }, 100, false, ""},
        ReadCase{"link_to_dev_urandom", [] { return link("urandom", "/dev/urandom"); }, 1 << 20,
                 false, ""},
        // Nobody writes to it: opening it for reading in the usual way would wait for ever.
        ReadCase{"fifo_without_writer", [] { return fifo("fifo"); }, 100, false, ""}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return p.param.label; });

TEST(ReplaceFile, ReplacesTheContentAndLeavesNothingBeside) {
    const std::string path = scratch("replace");
    writeText(path, "old content");
    ASSERT_TRUE(files::replaceFile(path, "new", 3));
    EXPECT_EQ(readText(path), "new");
    // Zero bytes is a valid replacement: the call must succeed and the three bytes written before
    // must be gone.
    ASSERT_TRUE(files::replaceFile(path, "", 0));
    EXPECT_EQ(readText(path), "");
    // No temporary file was left: the only name starting with the target's is the target.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-0";
    EXPECT_NE(::access(temp.c_str(), F_OK), 0);
    std::remove(path.c_str());
}

TEST(ReplaceFile, FailsWhereNoFileCanBeMade) {
    EXPECT_FALSE(files::replaceFile(scratch("no_such_dir") + "/out", "x", 1));
}

TEST(SameFile, TellsOneFileUnderTwoNamesFromTwoFiles) {
    const std::string a = regular("same_a", "x");
    // The same content as the first file, so a comparison by bytes instead of identity would fail
    // below.
    const std::string b = regular("same_b", "x");
    const std::string hard = scratch("same_hard");
    std::remove(hard.c_str());
    // The leading :: picks the system call that makes a hard link, not the helper above, which
    // makes a symbolic one.
    ASSERT_EQ(::link(a.c_str(), hard.c_str()), 0);
    EXPECT_TRUE(files::sameFile(a, a));
    EXPECT_TRUE(files::sameFile(a, hard));
    EXPECT_FALSE(files::sameFile(a, b));
    // A name with no file behind it matches nothing, and asking is not an error.
    EXPECT_FALSE(files::sameFile(a, scratch("same_missing")));
    for (const std::string& p : {a, b, hard}) {
        std::remove(p.c_str());
    }
}

}  // namespace

// The keys format: what a script says, the errors it gets with their line numbers, and
// that what a recording writes reads back as the same steps.
#include "world/keys_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

keysfile::Script parsed(const std::string& text, std::string& error) {
    std::istringstream in(text);
    keysfile::Script script;
    EXPECT_TRUE(keysfile::parse(in, "s.keys", script, error)) << error;
    return script;
}

TEST(KeysFile, ReadsCountsKeysCommentsAndBlankLines) {
    std::string error;
    const keysfile::Script s =
        parsed("# a walk\n\n3 Left Up\n0 LeftCtrl\n2   # nothing held\n1 F3 F10 F3\r\n", error);
    ASSERT_EQ(s.segments.size(), 4u);
    EXPECT_EQ(s.total, 6);
    EXPECT_EQ(s.segments[0].keys, (world::KeySet{key::Left, key::Up}));
    EXPECT_EQ(s.segments[1].count, 0);
    EXPECT_TRUE(s.segments[2].keys.empty());
    EXPECT_EQ(s.segments[3].keys, (world::KeySet{key::F3, key::F10}));
    // Step by step: the zero-count segment holds no step.
    keysfile::Cursor c(s);
    std::vector<world::KeySet> steps;
    for (int i = 0; i < 8; ++i) {
        steps.push_back(c.next());
    }
    EXPECT_EQ(steps[2], (world::KeySet{key::Left, key::Up}));
    EXPECT_TRUE(steps[3].empty());
    EXPECT_EQ(steps[5], (world::KeySet{key::F3, key::F10}));
    EXPECT_TRUE(steps[6].empty());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.keysAt(i), steps[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(KeysFile, ErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"3 Left\nx Up\n", "s.keys:2: malformed line: expected a step count, found \"x\""},
        {"# c\n\n3 Jump\n", "s.keys:3: unknown key \"Jump\""},
        {"3 left\n", "s.keys:1: unknown key \"left\""},
        {"-1\n", "s.keys:1: malformed line: expected a step count, found \"-1\""},
        {"2147483648\n", "s.keys:1: malformed line: expected a step count, found \"2147483648\""},
        {"2147483647\n1\n", "s.keys:2: malformed line: more steps than can be run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        keysfile::Script script;
        std::string error;
        EXPECT_FALSE(keysfile::parse(in, "s.keys", script, error));
        EXPECT_EQ(error, c.error);
    }
    keysfile::Script script;
    std::string error;
    EXPECT_FALSE(keysfile::read("/nonexistent/s.keys", script, error));
    EXPECT_EQ(error, "/nonexistent/s.keys: cannot read the input file");
}

TEST(KeysFile, RecordingWritesWhatReadsBack) {
    const std::vector<world::KeySet> steps = {{},
                                              {},
                                              {key::Left},
                                              {key::Left, key::LeftCtrl},
                                              {key::Left, key::LeftCtrl},
                                              {key::F10, key::F3},
                                              {key::Escape}};  // no name: dropped
    keysfile::Script recorded;
    for (const auto& held : steps) {
        recorded.append(held);
    }
    EXPECT_EQ(recorded.total, 7);
    const std::string text = keysfile::write(recorded);
    EXPECT_EQ(text, "2\n1 Left\n2 Left LeftCtrl\n1 F3 F10\n1\n");
    std::string error;
    const keysfile::Script back = parsed(text, error);
    ASSERT_EQ(back.total, recorded.total);
    for (long long i = 0; i < back.total; ++i) {
        world::KeySet want = steps[static_cast<std::size_t>(i)];
        want.erase(key::Escape);
        EXPECT_EQ(back.keysAt(i), want) << i;
    }
    for (const auto& k : keysfile::keyNames()) {
        int code = 0;
        ASSERT_TRUE(keysfile::keyCode(k.name, code));
        EXPECT_EQ(code, k.code);
        EXPECT_STREQ(keysfile::keyName(k.code), k.name);
    }
}

}  // namespace

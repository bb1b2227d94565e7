// The keys format: what a script says, the errors it gets with their line numbers, and
// that what a recording writes reads back as the same steps.
#include "world/keys_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// parse the test goes on with whatever the script holds, and the message shows why.
keysfile::Script parsed(const std::string& text, std::string& error) {
    std::istringstream in(text);
    keysfile::Script script;
    EXPECT_TRUE(keysfile::parse(in, "s.keys", script, error)) << error;
    return script;
}

TEST(KeysFile, ReadsCountsKeysCommentsAndBlankLines) {
    std::string error;
    // Four lines hold steps: 3 + 0 + 2 + 1 gives the total of 6. The comment and blank lines add
    // no segment, the second F3 on the last line merges into the set, and the carriage return is
    // not taken as part of a key name.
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
    // Runs two steps past the total of 6 to show that the cursor then gives empty key sets instead
    // of failing.
    for (int i = 0; i < 8; ++i) {
        steps.push_back(c.next());
    }
    // Steps 0 to 2 hold Left and Up, 3 and 4 hold nothing, and 5 holds F3 and F10. LeftCtrl never
    // shows up, as its count is zero.
    EXPECT_EQ(steps[2], (world::KeySet{key::Left, key::Up}));
    EXPECT_TRUE(steps[3].empty());
    EXPECT_EQ(steps[5], (world::KeySet{key::F3, key::F10}));
    EXPECT_TRUE(steps[6].empty());
    // Looking a step up by index must agree with walking the cursor, also past the end.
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
        {"tick\n", "s.keys:1: malformed line: \"tick\" takes one count"},
        {"random 3 4\n", "s.keys:1: malformed line: \"random\" takes one count"},
        {"clock -1\n", "s.keys:1: malformed line: \"clock\" takes one time in seconds"},
        {"clock 1.5s\n", "s.keys:1: malformed line: \"clock\" takes one time in seconds"},
        {"clock nan\n", "s.keys:1: malformed line: \"clock\" takes one time in seconds"},
        {"lighting 2 -1\n", "s.keys:1: malformed lighting step \"-1\""},
        {"lighting 2x\n", "s.keys:1: malformed lighting step \"2x\""},
        {"lighting 2x2147483647 0x1\n", "s.keys:1: malformed lighting step \"0x1\""},
        {"lighting 1=Left+Jump\n", "s.keys:1: unknown key \"Jump\""},
        // Lighting steps the game could not have run: past the last entity step, counted
        // over every line of the file.
        {"4 Left\nlighting 2 3\n",
         "s.keys:2: a lighting step after entity step 5, past the last of 4"},
        {"lighting 1x3\n2 Up\nlighting 1=Up\n1\nlighting 0\n",
         "s.keys:3: a lighting step after entity step 4, past the last of 3"},
        {"lighting 1\n", "s.keys:1: a lighting step after entity step 1, past the last of 0"},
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

// Equal neighbouring steps merge into one line: seven steps become five lines with counts 2, 1, 2,
// 1 and 1. Keys come out in the set's order, so F10 and F3 are written as F3 F10.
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
    // The Escape step still counts. Only its key is lost in writing, which leaves a bare 1, so the
    // timing of a recording is kept.
    EXPECT_EQ(recorded.total, 7);
    const std::string text = keysfile::write(recorded);
    EXPECT_EQ(text, "2\n1 Left\n2 Left LeftCtrl\n1 F3 F10\n1\n");
    std::string error;
    const keysfile::Script back = parsed(text, error);
    ASSERT_EQ(back.total, recorded.total);
    for (long long i = 0; i < back.total; ++i) {
        world::KeySet want = steps[static_cast<std::size_t>(i)];
        // Escape has no name in the format, so it cannot come back.
        want.erase(key::Escape);
        EXPECT_EQ(back.keysAt(i), want) << i;
    }
    // Names and codes must map onto each other both ways; two names for one code would break
    // reading back.
    for (const auto& k : keysfile::keyNames()) {
        int code = 0;
        ASSERT_TRUE(keysfile::keyCode(k.name, code));
        EXPECT_EQ(code, k.code);
        EXPECT_STREQ(keysfile::keyName(k.code), k.name);
    }
}

TEST(KeysFile, ARecordingKeepsItsBeginningAndItsLightingSteps) {
    // Lighting before the first entity step, runs of two, one after a single step that saw
    // the next step's keys, and one after the last entity step.
    keysfile::Script rec;
    rec.recorded = true;
    rec.lightingGiven = true;
    rec.startTick = 278;
    rec.startClock = 2.7799999378621578;
    rec.randomDraws = 594;
    rec.appendLighting({});
    for (int i = 0; i < 8; ++i) {
        rec.append({key::Up});
        if (i % 2 == 1) {
            rec.appendLighting({key::Up});
        }
    }
    rec.append({key::Up});
    rec.appendLighting({key::Left});
    rec.append({key::Left});
    rec.appendLighting({key::Left});
    const std::string text = keysfile::write(rec);
    EXPECT_EQ(text,
              "tick 278\nclock 2.7799999378621578\nrandom 594\n9 Up\n1 Left\n"
              "lighting 0 2x4 1=Left 1\n");
    std::string error;
    const keysfile::Script back = parsed(text, error);
    EXPECT_TRUE(back.recorded);
    EXPECT_EQ(back.startTick, 278);
    EXPECT_EQ(back.startClock, 2.7799999378621578);
    EXPECT_EQ(back.randomDraws, 594);
    ASSERT_TRUE(back.lightingGiven);
    const std::vector<keysfile::Lighting> read = back.lighting.all(), made = rec.lighting.all();
    ASSERT_EQ(read.size(), made.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].after, made[i].after) << i;
        EXPECT_EQ(read[i].ownKeys, made[i].ownKeys) << i;
        EXPECT_EQ(read[i].keys, made[i].keys) << i;
    }
    // A plain script is none of that, and a lighting step may see no keys at all.
    EXPECT_FALSE(parsed("3 Up\n", error).recorded);
    const std::vector<keysfile::Lighting> own =
        parsed("lighting 2= 3\nlighting 1\n6 Up\n", error).lighting.all();
    ASSERT_EQ(own.size(), 3u);
    EXPECT_TRUE(own[0].ownKeys);
    EXPECT_TRUE(own[0].keys.empty());
    EXPECT_EQ(own[2].after, 1);
    // Up to the last entity step, and any number before the first.
    EXPECT_EQ(parsed("3 Up\nlighting 0x4 1 2\n", error).lighting.size(), 6);
}

}  // namespace

namespace {

// Ten hours of a recording as the game's catch-up loop makes them at 60 Hz: lighting steps
// after 2, 1, 2, 3 and 2 entity steps, and the keys changing every second or so.
keysfile::Script tenHours() {
    keysfile::Script rec;
    rec.recorded = true;
    rec.lightingGiven = true;
    const int kAfter[] = {2, 1, 2, 3, 2};
    const world::KeySet kHeld[] = {{key::Left}, {key::Up, key::Left}, {}, {key::Down}};
    for (long long i = 0; i < 10LL * 3600 * 50; ++i) {
        const world::KeySet& held = kHeld[(i / 47) % 4];
        for (int s = 0; s < kAfter[i % 5]; ++s) {
            rec.append(held);
        }
        rec.appendLighting(held);
    }
    return rec;
}

}  // namespace

// A recording of a long session is read back whole (the file is larger than the 4 MiB that
// keys files were once held to), and the text written never passes the recorder's bound.
TEST(KeysFile, TenHoursOfPlayReadBack) {
    const keysfile::Script rec = tenHours();
    const std::string text = keysfile::write(rec);
    EXPECT_GT(text.size(), std::size_t(4) << 20);
    EXPECT_LE(text.size(), rec.textBound());
    char dir[] = "/tmp/brimvale-keys-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/long.keys";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    keysfile::Script back;
    std::string error;
    const bool read = keysfile::read(path, back, error);
    std::remove(path.c_str());
    rmdir(dir);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(back.total, rec.total);
    EXPECT_EQ(back.lighting.size(), rec.lighting.size());
    EXPECT_EQ(keysfile::write(back), text);
}

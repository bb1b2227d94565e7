// Replays the fuzz targets' seed corpora and every past finding through the same checks the
// fuzzers run, so a fixed fault stays fixed in the ordinary (and the sanitizer) test run.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checks.h"

namespace {

using Check = std::string (*)(const unsigned char*, std::size_t);

void replay(const std::string& target, Check check) {
    const std::filesystem::path dirs[] = {
        std::filesystem::path(BRIMVALE_FUZZ_DIR) / "corpus" / target,
        std::filesystem::path(BRIMVALE_FIXTURES) / "fuzz" / target};
    int files = 0;
    for (const auto& dir : dirs) {
        if (!std::filesystem::is_directory(dir)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".py") {
                continue;
            }
            std::ifstream f(entry.path(), std::ios::binary);
            const std::vector<unsigned char> bytes(std::istreambuf_iterator<char>(f), {});
            EXPECT_EQ(check(bytes.data(), bytes.size()), "") << entry.path();
            files += 1;
        }
    }
    EXPECT_GT(files, 0) << "no inputs for " << target;
}

TEST(FuzzReplay, TgaDecoding) {
    replay("tga", fuzzcheck::tgaDecoding);
}

TEST(FuzzReplay, TextureDecoding) {
    replay("texture", fuzzcheck::textureDecoding);
}

TEST(FuzzReplay, LevelListParsing) {
    replay("level_list", fuzzcheck::levelListParsing);
}

TEST(FuzzReplay, MapLoading) {
    replay("map", fuzzcheck::mapLoading);
}

TEST(FuzzReplay, KeysFileRoundTrip) {
    replay("keys_file", fuzzcheck::keysFileRoundTrip);
}

TEST(FuzzReplay, RecordingReplay) {
    replay("recording", fuzzcheck::recordingReplay);
}

// The checks that write files do so in a directory of their own in $TMPDIR, gone once the
// process has ended. A child (this program, running the map and texture replays) is watched
// making it there; afterwards nothing is left.
TEST(FuzzReplay, TheScratchDirectoryGoesWithTheProcess) {
    char pattern[] = "/tmp/brimvale-fuzz-tmpdir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path tmpdir = pattern;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, pattern, IN_CREATE), 0);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    const std::string command = "TMPDIR='" + tmpdir.string() + "' '" + self +
                                "' --gtest_filter=FuzzReplay.MapLoading:FuzzReplay.TextureDecoding"
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<std::string> made;
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            made.emplace_back(e->len > 0 ? e->name : "");
            p += sizeof(inotify_event) + e->len;
        }
    }
    close(watch);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind("brimvale-fuzz-", 0), 0u) << made[0];
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir));
    std::filesystem::remove_all(tmpdir);
}

}  // namespace

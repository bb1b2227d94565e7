// Replays the fuzz targets' seed corpora and every past finding through the same checks the
// fuzzers run, so a fixed fault stays fixed in the ordinary (and the sanitizer) test run.
#include <gtest/gtest.h>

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

}  // namespace

/*
 * Parses a command line without switches and checks the default width.
 */
#include <gtest/gtest.h>

#include "app/entry.h"

TEST(Switches, DefaultIsFullScreen800) {
    const char* argv[] = {"brimvale"};
    StartupSettings s = parseSwitches(1, argv);
    EXPECT_EQ(s.width, 800);
}

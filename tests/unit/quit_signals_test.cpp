// The first SIGINT, SIGTERM or SIGHUP only asks the game to quit; a second one, of any of
// them, ends the process at once, as when the shutdown hangs. Each case runs in a child
// process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/signals.h"
#include "world/step.h"

namespace {

struct SignalPair {
    const char* label;
    int first, second;
};

void PrintTo(const SignalPair& c, std::ostream* os) {
    *os << c.label;
}

class QuitSignalsTest : public ::testing::TestWithParam<SignalPair> {};

TEST_P(QuitSignalsTest, FirstAsksSecondEnds) {
    const SignalPair& c = GetParam();
    EXPECT_EXIT(
        {
            platform::catchQuitSignals();
            std::raise(c.first);
            if (platform::quitSignal() != c.first) {
                std::_Exit(3);  // the first signal did not register as a quit request
            }
            std::raise(c.second);
            std::_Exit(4);  // the second signal did not end the process
        },
        ::testing::KilledBySignal(c.second), "");
}

INSTANTIATE_TEST_SUITE_P(Pairs, QuitSignalsTest,
                         ::testing::Values(SignalPair{"int_then_int", SIGINT, SIGINT},
                                           SignalPair{"term_then_term", SIGTERM, SIGTERM},
                                           SignalPair{"int_then_term", SIGINT, SIGTERM},
                                           SignalPair{"term_then_int", SIGTERM, SIGINT},
                                           SignalPair{"hup_then_hup", SIGHUP, SIGHUP},
                                           SignalPair{"hup_then_term", SIGHUP, SIGTERM},
                                           SignalPair{"int_then_hup", SIGINT, SIGHUP}),
                         [](const auto& p) { return std::string(p.param.label); });

// After the clean shutdown the process ends by the signal that asked for it; the world was
// told to stop stepping.
TEST(QuitSignals, ShutdownEndsByTheFirstSignal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                platform::catchQuitSignals();
                std::raise(sig);
                if (!world::stopRequested()) {
                    std::_Exit(3);
                }
                platform::endByQuitSignal();
                std::_Exit(4);
            },
            ::testing::KilledBySignal(sig), "");
    }
}

}  // namespace

#include "platform/signals.h"

#include <csignal>

#include "world/step.h"

namespace platform {

namespace {

volatile std::sig_atomic_t received = 0;

void onQuitSignal(int sig) {
    if (received == 0) {
        received = sig;
        world::requestStop();
        return;
    }
    // A second one, of either kind, while the quit runs (or hangs): end at once. Both calls
    // are safe in a handler; the raised signal is delivered as this handler returns.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void catchSignal(int sig) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

}  // namespace

void catchQuitSignals() {
    catchSignal(SIGINT);
    catchSignal(SIGTERM);
    catchSignal(SIGHUP);
}

int quitSignal() {
    return received;
}

void endByQuitSignal() {
    const int sig = received;
    if (sig == 0) {
        return;
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace platform

#include <cstdio>

#include "app/entry.h"
#include "platform/desktop.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    platform::catchQuitSignals();
    platform::setBackend(platform::glfwBackend());
    platform::setSound(platform::sdlSound());
    const int status = brimvaleMain(argc, argv);
    std::fflush(stdout);
    platform::endByQuitSignal();
    return status;
}

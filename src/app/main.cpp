#include <cstdio>

#include "app/entry.h"
#include "app/recording.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard output would hand its number to the
    // next file or connection opened, and the messages would go there.
    files::openStandardStreams();
    files::ignoreBrokenPipe();
    platform::catchQuitSignals();
    platform::setBackend(platform::glfwBackend());
    // The level being recorded is written even when the display goes away under the game.
    platform::onDisplayLost(recording::levelLeft);
    platform::setSound(platform::sdlSound());
    pad::setSource(platform::glfwPads());
    const int status = brimvaleMain(argc, argv);
    std::fflush(stdout);
    platform::endByQuitSignal();
    return status;
}

#include <cstdio>

#include "app/entry.h"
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
    platform::setSound(platform::sdlSound());
    pad::setSource(platform::glfwPads());
    const int status = brimvaleMain(argc, argv);
    std::fflush(stdout);
    platform::endByQuitSignal();
    return status;
}

#include <cstdio>

#include "app/entry.h"
#include "platform/desktop.h"

int main(int argc, char** argv) {
    platform::setBackend(platform::glfwBackend());
    platform::setSound(platform::sdlSound());
    const int status = brimvaleMain(argc, argv);
    std::fflush(stdout);
    return status;
}

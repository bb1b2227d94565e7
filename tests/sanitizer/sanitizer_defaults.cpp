// Linked into every executable of the sanitizer build only: the game as shipped never has it.
// Settings here are defaults; the usual *SAN_OPTIONS variables still override them.
#include <dlfcn.h>

extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:strict_string_checks=1";
}

extern "C" const char* __lsan_default_options() {
    return "suppressions=" BRIMVALE_LSAN_SUPPRESSIONS;
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

namespace {

// Mesa unloads its driver when the window's display is closed. What the driver still held
// then is only referenced from unmapped memory, so it shows up as leaks whose stacks name no
// library and match no suppression. Kept loaded, that memory stays reachable, and whatever
// the driver really leaks has frames in a named library.
__attribute__((constructor)) void keepGlDriverLoaded() {
    if (BRIMVALE_GL_DRIVER[0] != '\0') {
        dlopen(BRIMVALE_GL_DRIVER, RTLD_NOW | RTLD_NODELETE);
    }
}

}  // namespace

#include <emscripten.h>

#include "platform/desktop.h"
#include "platform/web/web.h"

namespace platform {

namespace {

// The desktop's GLFW back end serves the browser as it is (emscripten's GLFW 3 drives the
// canvas); only the clock can be handed to a test, which then advances it by hand.
class WebBackend : public Backend {
  public:
    bool init() override { return glfw().init(); }
    bool openWindow(int width, int height, bool fullscreen) override {
        return glfw().openWindow(width, height, fullscreen);
    }
    void terminate() override { glfw().terminate(); }
    void framebufferSize(int& width, int& height) override {
        glfw().framebufferSize(width, height);
    }
    void setKeyCallback(KeyCallback callback) override { glfw().setKeyCallback(callback); }
    bool keyHeld(int key) override { return glfw().keyHeld(key); }
    double time() override { return manual_ ? manualTime_ : glfw().time(); }
    void pollEvents() override { glfw().pollEvents(); }
    void swapBuffers() override { glfw().swapBuffers(); }
    // Nothing may block the browser's thread.
    void sleep(double) override {}
    bool closeRequested() override { return glfw().closeRequested(); }
    bool hasGraphics() override { return glfw().hasGraphics(); }
    unsigned genTexture() override { return glfw().genTexture(); }
    void bindTexture(unsigned name) override { glfw().bindTexture(name); }
    bool loadTexture2D(const std::string& path, bool mipmaps) override {
        return glfw().loadTexture2D(path, mipmaps);
    }
    void setTextureFilters(bool mipmapped) override { glfw().setTextureFilters(mipmapped); }

    void setManualClock(double seconds) {
        manual_ = true;
        manualTime_ = seconds;
    }

  private:
    static Backend& glfw() { return *glfwBackend(); }
    bool manual_ = false;
    double manualTime_ = 0.0;
};

WebBackend& theBackend() {
    static WebBackend b;
    return b;
}

}  // namespace

Backend* webBackend() {
    return &theBackend();
}

void setManualClock(double seconds) {
    theBackend().setManualClock(seconds);
}

}  // namespace platform

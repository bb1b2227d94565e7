#include <emscripten.h>

#include "platform/desktop.h"
#include "platform/web/web.h"

// Asking WebGL for the blend factors waits for the browser's GPU process to catch up with
// every draw before it (the text back end asks twice per text, which halved the frame rate);
// so the page's context keeps a copy of them and answers from it. Everything else is asked
// of WebGL as before.
// clang-format off
EM_JS(void, keepBlendFactors, (), {
    var gl = Module.ctx;
    if (!gl || gl.brimvaleBlend) return;
    var factors = {};
    factors[gl.BLEND_SRC_RGB] = factors[gl.BLEND_SRC_ALPHA] = gl.ONE;
    factors[gl.BLEND_DST_RGB] = factors[gl.BLEND_DST_ALPHA] = gl.ZERO;
    gl.brimvaleBlend = factors;
    var blendFunc = gl.blendFunc, blendFuncSeparate = gl.blendFuncSeparate, get = gl.getParameter;
    gl.blendFunc = function(src, dst) {
        factors[gl.BLEND_SRC_RGB] = factors[gl.BLEND_SRC_ALPHA] = src;
        factors[gl.BLEND_DST_RGB] = factors[gl.BLEND_DST_ALPHA] = dst;
        blendFunc.call(gl, src, dst);
    };
    gl.blendFuncSeparate = function(srcRgb, dstRgb, srcAlpha, dstAlpha) {
        factors[gl.BLEND_SRC_RGB] = srcRgb;
        factors[gl.BLEND_DST_RGB] = dstRgb;
        factors[gl.BLEND_SRC_ALPHA] = srcAlpha;
        factors[gl.BLEND_DST_ALPHA] = dstAlpha;
        blendFuncSeparate.call(gl, srcRgb, dstRgb, srcAlpha, dstAlpha);
    };
    gl.getParameter = function(name) {
        return factors.hasOwnProperty(name) ? factors[name] : get.call(gl, name);
    };
});
// clang-format on

namespace platform {

namespace {

// The desktop's GLFW back end serves the browser as it is (emscripten's GLFW 3 drives the
// canvas); only the clock can be handed to a test, which then advances it by hand.
class WebBackend : public Backend {
  public:
    bool init() override { return glfw().init(); }
    bool openWindow(int width, int height, bool fullscreen) override {
        if (!glfw().openWindow(width, height, fullscreen)) {
            return false;
        }
        keepBlendFactors();
        return true;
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

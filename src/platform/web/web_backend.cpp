#include <emscripten.h>

#include "platform/desktop.h"
#include "platform/gamepad.h"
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
// The pad at `index` when it has the "standard" mapping: its buttons (pressed or not, at most
// `maxButtons`) and axes (at most `maxAxes`), and how many of each. 0 when there is no such pad.
EM_JS(int, readStandardPad, (int index, unsigned char* buttons, int maxButtons, int* buttonCount,
                             float* axes, int maxAxes, int* axisCount), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var p = pads && pads[index];
    if (!p || !p.connected || p.mapping !== "standard") return 0;
    var nb = Math.min(p.buttons.length, maxButtons), na = Math.min(p.axes.length, maxAxes);
    for (var i = 0; i < nb; ++i) HEAPU8[buttons + i] = p.buttons[i].pressed ? 1 : 0;
    for (var j = 0; j < na; ++j) HEAPF32[(axes >> 2) + j] = p.axes[j];
    HEAP32[buttonCount >> 2] = nb;
    HEAP32[axisCount >> 2] = na;
    return 1;
});
// The page sizes the canvas's backing store (its CSS size in device pixels).
EM_JS(int, canvasWidth, (), { return Module.canvas.width; });
EM_JS(int, canvasHeight, (), { return Module.canvas.height; });
EM_JS(int, padSlots, (), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    return pads ? pads.length : 0;
});
// clang-format on

namespace platform {

namespace {

// The browser's pads of the standard mapping, read afresh at every poll (plugged in or out
// at any time), in GLFW's layout.
class WebPads : public pad::PadSource {
  public:
    void read(std::vector<pad::State>& pads) override {
        pads.clear();
        const int slots = padSlots();
        for (int i = 0; i < slots; ++i) {
            unsigned char raw[17] = {};
            float axes[4] = {};
            int buttonCount = 0, axisCount = 0;
            if (readStandardPad(i, raw, 17, &buttonCount, axes, 4, &axisCount) == 0) {
                continue;
            }
            bool buttons[17] = {};
            for (int b = 0; b < buttonCount; ++b) {
                buttons[b] = raw[b] != 0;
            }
            pads.push_back(pad::fromStandardMapping(buttons, buttonCount, axes, axisCount));
        }
    }
};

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
        width = canvasWidth();
        height = canvasHeight();
    }
    void setKeyCallback(KeyCallback callback) override { glfw().setKeyCallback(callback); }
    void setFocusCallback(FocusCallback callback) override { glfw().setFocusCallback(callback); }
    // Full screen is the browser's (its own F11) and the page's button.
    void toggleFullscreen() override {}
    bool fullscreen() override { return false; }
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

pad::PadSource* webPads() {
    static WebPads p;
    return &p;
}

void setManualClock(double seconds) {
    theBackend().setManualClock(seconds);
}

}  // namespace platform

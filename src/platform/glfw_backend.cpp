#include <GLFW/glfw3.h>
#ifdef BRIMVALE_X11
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "platform/key_layout.h"
#include "platform/signals.h"

namespace platform {

namespace {

KeyCallback keyCallback = nullptr;
FocusCallback focusCallback = nullptr;

#ifdef __EMSCRIPTEN__
// The browser's key codes already follow the layout for the letters, and its GLFW has no key
// names (asking throws).
constexpr KeyNameFunction kKeyName = nullptr;
#else
constexpr KeyNameFunction kKeyName = glfwGetKeyName;
#endif

void onKey(GLFWwindow*, int key, int scancode, int action, int) {
    if (keyCallback != nullptr) {
        keyCallback(layoutKey(key, scancode, kKeyName), action);
    }
}

#ifndef __EMSCRIPTEN__
// Every joystick GLFW's mapping database knows as a gamepad; GLFW notices pads plugged in or
// out while it polls events.
class GlfwPads : public pad::PadSource {
  public:
    void read(std::vector<pad::State>& pads) override {
        pads.clear();
        for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
            GLFWgamepadstate g;
            if (glfwJoystickIsGamepad(jid) != GLFW_TRUE ||
                glfwGetGamepadState(jid, &g) != GLFW_TRUE) {
                continue;
            }
            pad::State s;
            for (int b = 0; b < pad::button::Count; ++b) {
                s.buttons[b] = g.buttons[b] == GLFW_PRESS;
            }
            for (int a = 0; a < pad::axis::Count; ++a) {
                s.axes[a] = g.axes[a];
            }
            pads.push_back(s);
        }
    }
};
#endif

void onFocus(GLFWwindow*, int focused) {
    if (focusCallback != nullptr) {
        focusCallback(focused == GLFW_TRUE);
    }
}

void (*displayLost)() = nullptr;

#ifdef BRIMVALE_X11
// Xlib calls this once the connection is gone, in place of its own handler that ends the
// process at once; it must not return to Xlib.
int onConnectionLost(Display*) {
    if (displayLost != nullptr) {
        displayLost();
    }
    std::fflush(stdout);
    std::_Exit(1);
}

void watchConnection() {
    if (glfwGetX11Display() != nullptr) {
        XSetIOErrorHandler(onConnectionLost);
    }
}
#else
void watchConnection() {}
#endif

class GlfwBackend : public Backend {
  public:
    bool init() override {
        if (glfwInit() != GLFW_TRUE) {
            return false;
        }
        watchConnection();
        return true;
    }

    bool openWindow(int width, int height, bool fullscreen) override {
        hintGameFramebuffer();
        glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
        GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
        window_ = glfwCreateWindow(width, height, "Brimvale", monitor, nullptr);
        if (window_ == nullptr) {
            return false;
        }
        glfwMakeContextCurrent(window_);
        glfwSetKeyCallback(window_, onKey);
        glfwSetWindowFocusCallback(window_, onFocus);
        if (fullscreen) {
            glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
        }
        windowWidth_ = width;
        windowHeight_ = height;
        windowPlaced_ = !fullscreen;
        return true;
    }

    void toggleFullscreen() override {
        if (window_ == nullptr) {
            return;
        }
        if (glfwGetWindowMonitor(window_) != nullptr) {
            if (!windowPlaced_) {
                // Started in full screen: the window is centred on the screen it was on.
                centreWindow(glfwGetWindowMonitor(window_));
            }
            glfwSetWindowMonitor(window_, nullptr, windowX_, windowY_, windowWidth_, windowHeight_,
                                 GLFW_DONT_CARE);
            glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
            return;
        }
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
        if (mode == nullptr) {
            return;
        }
        glfwGetWindowPos(window_, &windowX_, &windowY_);
        glfwGetWindowSize(window_, &windowWidth_, &windowHeight_);
        windowPlaced_ = true;
        // The desktop's own mode: no mode switch, the picture letterboxed in it.
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
        glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    }

    bool fullscreen() override {
        return window_ != nullptr && glfwGetWindowMonitor(window_) != nullptr;
    }

    void terminate() override {
        if (window_ != nullptr) {
            glfwDestroyWindow(window_);
            // Cleared so that keyHeld, closeRequested and hasGraphics do not use a destroyed
            // window.
            window_ = nullptr;
        }
        glfwTerminate();
    }

    void framebufferSize(int& width, int& height) override {
        // In pixels, which can differ from the window's size on high-density screens.
        glfwGetFramebufferSize(window_, &width, &height);
    }

    void setKeyCallback(KeyCallback callback) override { keyCallback = callback; }
    void setFocusCallback(FocusCallback callback) override { focusCallback = callback; }

    bool keyHeld(int key) override {
        return (window_ != nullptr && glfwGetKey(window_, key) == GLFW_PRESS) || pads_.held(key);
    }

    double time() override { return glfwGetTime(); }
    void pollEvents() override {
        glfwPollEvents();
        pads_.poll(keyCallback);
    }

    // Swapping no longer polls in this version of the library; poll right after it so the
    // key callback still runs at least once per frame.
    void swapBuffers() override {
        glfwSwapBuffers(window_);
        pollEvents();
    }

    void sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    void setSwapInterval(int interval) override { glfwSwapInterval(interval); }

    int refreshRate() override {
        GLFWmonitor* monitor = window_ != nullptr ? glfwGetWindowMonitor(window_) : nullptr;
        if (monitor == nullptr) {
            monitor = glfwGetPrimaryMonitor();  // a window: the main display's rate
        }
        const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
        return mode != nullptr ? mode->refreshRate : 0;
    }

    // A quit signal counts as a close from the window system.
    bool closeRequested() override {
        // The signal is checked without needing a window, so it counts even before one opens.
        return quitSignal() != 0 || (window_ != nullptr && glfwWindowShouldClose(window_));
    }

    bool hasGraphics() override { return window_ != nullptr; }

    unsigned genTexture() override { return gl::genTexture(); }
    void bindTexture(unsigned name) override { gl::bindTexture(name); }
    bool loadTexture2D(const std::string& path, bool mipmaps) override {
        return gl::loadTexture2D(path, mipmaps);
    }
    void setTextureFilters(bool mipmapped) override { gl::setTextureFilters(mipmapped); }

  private:
    void centreWindow(GLFWmonitor* monitor) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        int x = 0, y = 0;
        glfwGetMonitorPos(monitor, &x, &y);
        if (mode != nullptr) {
            x += (mode->width - windowWidth_) / 2;
            y += (mode->height - windowHeight_) / 2;
        }
        windowX_ = x;
        windowY_ = y;
        windowPlaced_ = true;
    }

    GLFWwindow* window_ = nullptr;
    pad::PadKeys pads_;
    // The window full screen came from.
    int windowX_ = 0, windowY_ = 0, windowWidth_ = 0, windowHeight_ = 0;
    bool windowPlaced_ = false;
};

}  // namespace

void hintGameFramebuffer() {
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
}

void onDisplayLost(void (*handler)()) {
    displayLost = handler;
}

Backend* glfwBackend() {
    static GlfwBackend b;
    return &b;
}

#ifndef __EMSCRIPTEN__
pad::PadSource* glfwPads() {
    static GlfwPads p;
    return &p;
}
#endif

}  // namespace platform

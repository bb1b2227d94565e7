/*
 * Runs the platform interface on GLFW: one window with its OpenGL context, plus keys, time and
 * quit requests, while texture calls go on to the gl functions. A key event passes through onKey,
 * which translates it for the keyboard layout, to the callback that was set. Call init first, then
 * openWindow before asking for the framebuffer size, swapping buffers or using textures, since
 * those need the window or its context.
 */
#include <GLFW/glfw3.h>

#include <chrono>
#include <thread>

#include "platform/desktop.h"
#include "platform/key_layout.h"
#include "platform/signals.h"

namespace platform {

namespace {

// Kept outside the class because GLFW calls a plain function, which has no backend object at hand.
KeyCallback keyCallback = nullptr;

#ifdef __EMSCRIPTEN__
// The browser's key codes already follow the layout for the letters, and its GLFW has no key
// names (asking throws).
constexpr KeyNameFunction kKeyName = nullptr;
#else
constexpr KeyNameFunction kKeyName = glfwGetKeyName;
#endif

// Events that arrive before a callback is set are dropped. The action is passed on unchanged, so
// key repeats get through as well as presses and releases.
void onKey(GLFWwindow*, int key, int scancode, int action, int) {
    if (keyCallback != nullptr) {
        keyCallback(layoutKey(key, scancode, kKeyName), action);
    }
}

class GlfwBackend : public Backend {
  public:
    bool init() override { return glfwInit() == GLFW_TRUE; }

    bool openWindow(int width, int height, bool fullscreen) override {
        // Hints affect only windows created after them, so they have to precede glfwCreateWindow.
        hintGameFramebuffer();
        glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
        // A null monitor makes an ordinary window; a real one makes it full screen.
        GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
        window_ = glfwCreateWindow(width, height, "Brimvale", monitor, nullptr);
        if (window_ == nullptr) {
            return false;
        }
        // The texture calls act on the context current in the calling thread, so they work only
        // after this.
        glfwMakeContextCurrent(window_);
        glfwSetKeyCallback(window_, onKey);
        if (fullscreen) {
            glfwSetInputMode(window_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
        }
        return true;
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

    bool keyHeld(int key) override {
        // The state as of the last event poll; without polling it does not change.
        return window_ != nullptr && glfwGetKey(window_, key) == GLFW_PRESS;
    }

    double time() override { return glfwGetTime(); }
    void pollEvents() override { glfwPollEvents(); }

    // Swapping no longer polls in this version of the library; poll right after it so the
    // key callback still runs at least once per frame.
    void swapBuffers() override {
        glfwSwapBuffers(window_);
        glfwPollEvents();
    }

    void sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    // SIGINT and SIGTERM count as a close from the window system.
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
    GLFWwindow* window_ = nullptr;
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

Backend* glfwBackend() {
    // Built on the first call and shared by all callers, who must not delete it.
    static GlfwBackend b;
    return &b;
}

}  // namespace platform

/*
 * Gives the scripted back end a hidden GLFW window, so drawing is real while clock and keys stay
 * the script's. A non-null window_ sends size, texture and readback calls to GLFW or OpenGL;
 * otherwise they use the base class or do nothing. GLFW is started once, by init or by the first
 * openWindow, and terminate takes down the window before the library.
 */
#include "platform/scripted_window.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include "platform/desktop.h"

namespace platform {

ScriptedWindowBackend::~ScriptedWindowBackend() {
    // After an explicit terminate both fields are already cleared, so this second call does
    // nothing.
    terminate();
}

bool ScriptedWindowBackend::init() {
    if (!ScriptedBackend::init()) {
        return false;
    }
    if (!glfwUp_) {
        glfwUp_ = glfwInit() == GLFW_TRUE;
    }
    return glfwUp_;
}

bool ScriptedWindowBackend::openWindow(int width, int height, bool fullscreen) {
    // The base class goes first: it applies openFails and records the size before GLFW is touched.
    if (!ScriptedBackend::openWindow(width, height, fullscreen)) {
        return false;
    }
    if (!glfwUp_ && !init()) {
        return false;
    }
    // Reopening drops the old context and the textures made in it, since the new window shares
    // with none.
    if (window_ != nullptr) {
        glfwDestroyWindow(static_cast<GLFWwindow*>(window_));
        window_ = nullptr;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    hintGameFramebuffer();
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_FALSE);  // read back exactly what was drawn
    GLFWwindow* w = glfwCreateWindow(width, height, "Brimvale test", nullptr, nullptr);
    if (w == nullptr) {
        return false;
    }
    glfwMakeContextCurrent(w);
    window_ = w;
    return true;
}

void ScriptedWindowBackend::terminate() {
    if (window_ != nullptr) {
        glfwDestroyWindow(static_cast<GLFWwindow*>(window_));
        window_ = nullptr;
    }
    if (glfwUp_) {
        glfwTerminate();
        glfwUp_ = false;
    }
}

void ScriptedWindowBackend::framebufferSize(int& width, int& height) {
    if (window_ != nullptr) {
        glfwGetFramebufferSize(static_cast<GLFWwindow*>(window_), &width, &height);
    } else {
        ScriptedBackend::framebufferSize(width, height);
    }
}

void ScriptedWindowBackend::resizeWindow(int width, int height) {
    ScriptedBackend::resizeWindow(width, height);
    if (window_ != nullptr) {
        glfwSetWindowSize(static_cast<GLFWwindow*>(window_), width, height);
    }
}

void ScriptedWindowBackend::swapBuffers() {
    if (window_ != nullptr) {
        // A single-buffered window has nothing to swap, so this waits for the drawing to complete
        // before the base class counts the swap and delivers queued keys.
        glFinish();
    }
    ScriptedBackend::swapBuffers();
}

std::vector<unsigned char> ScriptedWindowBackend::readPixels(int& width, int& height) {
    std::vector<unsigned char> pixels = ScriptedBackend::readPixels(width, height);
    if (window_ != nullptr) {
        framebufferSize(width, height);
        pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
        // Rows must be packed without padding to fit the vector: at 5 by 2 pixels it holds 30
        // bytes, but the default alignment of 4 would start the second row at byte 16 and end at
        // 31.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_FRONT);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    return pixels;
}

unsigned ScriptedWindowBackend::genTexture() {
    return window_ != nullptr ? gl::genTexture() : ScriptedBackend::genTexture();
}

void ScriptedWindowBackend::bindTexture(unsigned name) {
    if (window_ != nullptr) {
        gl::bindTexture(name);
    }
}

bool ScriptedWindowBackend::loadTexture2D(const std::string& path, bool mipmaps) {
    if (window_ != nullptr) {
        textureLoads.push_back(path);
        return gl::loadTexture2D(path, mipmaps);
    }
    return ScriptedBackend::loadTexture2D(path, mipmaps);
}

void ScriptedWindowBackend::setTextureFilters(bool mipmapped) {
    if (window_ != nullptr) {
        gl::setTextureFilters(mipmapped);
    }
}

}  // namespace platform

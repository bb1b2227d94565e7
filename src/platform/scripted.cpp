#include "platform/scripted.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

namespace platform {

ScriptedBackend::~ScriptedBackend() {
    terminate();
}

bool ScriptedBackend::init() {
    if (initFails) {
        return false;
    }
    if (withGraphics_ && !glfwUp_) {
        glfwUp_ = glfwInit() == GLFW_TRUE;
        return glfwUp_;
    }
    return true;
}

bool ScriptedBackend::openWindow(int width, int height, bool fullscreen) {
    if (openFails) {
        return false;
    }
    openedWidth = width;
    openedHeight = height;
    openedFullscreen = fullscreen;
    if (!withGraphics_) {
        return true;
    }
    if (!glfwUp_ && !init()) {
        return false;
    }
    if (window_ != nullptr) {
        glfwDestroyWindow(static_cast<GLFWwindow*>(window_));
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_FALSE);  // read back exactly what was drawn
    GLFWwindow* w = glfwCreateWindow(width, height, "Brimvale test", nullptr, nullptr);
    if (w == nullptr) {
        return false;
    }
    glfwMakeContextCurrent(w);
    window_ = w;
    return true;
}

void ScriptedBackend::terminate() {
    if (window_ != nullptr) {
        glfwDestroyWindow(static_cast<GLFWwindow*>(window_));
        window_ = nullptr;
    }
    if (glfwUp_) {
        glfwTerminate();
        glfwUp_ = false;
    }
}

void ScriptedBackend::framebufferSize(int& width, int& height) {
    if (window_ != nullptr) {
        glfwGetFramebufferSize(static_cast<GLFWwindow*>(window_), &width, &height);
    } else {
        width = openedWidth;
        height = openedHeight;
    }
}

void ScriptedBackend::deliverQueued() {
    while (!queued_.empty()) {
        const auto event = queued_.front();
        queued_.pop_front();
        if (event.second == keyaction::Release) {
            held_.erase(event.first);
        } else {
            held_.insert(event.first);
        }
        if (callback_ != nullptr) {
            callback_(event.first, event.second);
        }
    }
}

void ScriptedBackend::sendKey(int key, int action) {
    if (callback_ != nullptr) {
        callback_(key, action);
    }
}

void ScriptedBackend::pollEvents() {
    polls_ += 1;
    deliverQueued();
}

void ScriptedBackend::swapBuffers() {
    swaps_ += 1;
    if (window_ != nullptr) {
        glFinish();
    }
    deliverQueued();
}

std::vector<unsigned char> ScriptedBackend::readPixels(int& width, int& height) {
    framebufferSize(width, height);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    if (window_ != nullptr) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_FRONT);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    return pixels;
}

unsigned ScriptedBackend::genTexture() {
    return window_ != nullptr ? Backend::genTexture() : nextTexture_++;
}

void ScriptedBackend::bindTexture(unsigned name) {
    if (window_ != nullptr) {
        Backend::bindTexture(name);
    }
}

bool ScriptedBackend::loadTexture2D(const std::string& path, bool mipmaps) {
    textureLoads.push_back(path);
    if (window_ != nullptr) {
        return Backend::loadTexture2D(path, mipmaps);
    }
    Image image;
    return readImage(path, image);
}

void ScriptedBackend::setTextureFilters(bool mipmapped) {
    if (window_ != nullptr) {
        Backend::setTextureFilters(mipmapped);
    }
}

void* CountingSound::handleFor(const std::string& path) {
    auto& slot = handles_[path];
    if (slot.empty()) {
        slot.resize(1);
    }
    return slot.data();
}

void* CountingSound::load(const std::string& path) {
    loads.push_back(path);
    if (missing.count(path) != 0) {
        return nullptr;
    }
    return handleFor(path);
}

}  // namespace platform

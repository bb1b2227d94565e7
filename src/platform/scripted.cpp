#include "platform/scripted.h"

namespace platform {

bool ScriptedBackend::init() {
    return !initFails;
}

bool ScriptedBackend::openWindow(int width, int height, bool fullscreen) {
    if (openFails) {
        return false;
    }
    openedWidth = width;
    openedHeight = height;
    openedFullscreen = fullscreen;
    return true;
}

void ScriptedBackend::terminate() {}

void ScriptedBackend::framebufferSize(int& width, int& height) {
    width = openedWidth;
    height = openedHeight;
}

void ScriptedBackend::resizeWindow(int width, int height) {
    openedWidth = width;
    openedHeight = height;
}

void ScriptedBackend::toggleFullscreen() {
    if (openedFullscreen) {
        openedWidth = windowWidth_;
        openedHeight = windowHeight_;
    } else {
        windowWidth_ = openedWidth;
        windowHeight_ = openedHeight;
        openedWidth = desktopWidth;
        openedHeight = desktopHeight;
    }
    openedFullscreen = !openedFullscreen;
}

void ScriptedBackend::setFocus(bool focused) {
    if (focusCallback_ != nullptr) {
        focusCallback_(focused);
    }
}

// The held set changes before the callback runs, so a callback that polls keyHeld sees the new
// state. Each event is popped first, which lets a callback queue more; those go out in this same
// loop.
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

// Leaves the queue and the held set alone, so keyHeld answers as before.
void ScriptedBackend::sendKey(int key, int action) {
    if (callback_ != nullptr) {
        callback_(key, action);
    }
}

void ScriptedBackend::pollEvents() {
    polls_ += 1;
    deliverQueued();
    pads_.poll(callback_);
}

void ScriptedBackend::swapBuffers() {
    swaps_ += 1;
    deliverQueued();
    pads_.poll(callback_);
}

void ScriptedBackend::sleep(double seconds) {
    sleeps_ += 1;
    slept_ += seconds;
    if (sleepAdvancesClock) {
        now_ += seconds;
    }
}

std::vector<unsigned char> ScriptedBackend::readPixels(int& width, int& height) {
    framebufferSize(width, height);
    return std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3);
}

unsigned ScriptedBackend::genTexture() {
    return nextTexture_++;
}

void ScriptedBackend::bindTexture(unsigned) {}

bool ScriptedBackend::loadTexture2D(const std::string& path, bool) {
    textureLoads.push_back(path);
    Image image;
    return readImage(path, image);
}

void ScriptedBackend::setTextureFilters(bool) {}

void* CountingSound::handleFor(const std::string& path) {
    // The one byte gives the name a non-null address of its own, and map entries do not move when
    // others are added.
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

#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gamepad.h"
#include "platform/platform.h"

namespace platform {

// A back end whose clock, held keys and key events are set by a script (a test or the
// headless simulator). It has no window: texture calls are counted, not performed. The
// desktop library's ScriptedWindowBackend (scripted_window.h) adds a hidden real window, so
// frames can be drawn and read back while time and input stay scripted.
class ScriptedBackend : public Backend {
  public:
    ScriptedBackend() = default;

    bool init() override;
    bool openWindow(int width, int height, bool fullscreen) override;
    void terminate() override;
    void framebufferSize(int& width, int& height) override;
    void setKeyCallback(KeyCallback callback) override { callback_ = callback; }
    void setFocusCallback(FocusCallback callback) override { focusCallback_ = callback; }
    // Full screen takes the size of the desktop below; leaving it restores the window's size.
    void toggleFullscreen() override;
    bool fullscreen() override { return openedFullscreen; }
    int desktopWidth = 1280, desktopHeight = 1024;
    // Keys held on the keyboard or by a pad of the installed pad source.
    bool keyHeld(int key) override { return held_.count(key) != 0 || pads_.held(key); }
    double time() override { return now_; }
    void pollEvents() override;
    void swapBuffers() override;
    void sleep(double seconds) override;
    void setSwapInterval(int interval) override { swapInterval = interval; }
    int refreshRate() override { return displayRate; }
    bool closeRequested() override { return closeRequested_; }
    bool hasGraphics() override { return false; }
    // Without graphics, texture names are counted out and loads recorded, not performed.
    unsigned genTexture() override;
    void bindTexture(unsigned name) override;
    bool loadTexture2D(const std::string& path, bool mipmaps) override;
    void setTextureFilters(bool mipmapped) override;
    std::vector<std::string> textureLoads;

    // Script controls.
    void setTime(double t) { now_ = t; }
    void advance(double dt) { now_ += dt; }
    void hold(int key) { held_.insert(key); }
    void release(int key) { held_.erase(key); }
    void releaseAll() { held_.clear(); }
    void setHeld(const std::set<int>& keys) { held_ = keys; }
    // Queues a key event, delivered at the next poll or swap, as the window system would; the
    // pads are read after the queued events.
    void queueKey(int key, int action = keyaction::Press) { queued_.emplace_back(key, action); }
    // Delivers a key event to the callback at once.
    void sendKey(int key, int action = keyaction::Press);
    void requestClose() { closeRequested_ = true; }
    // The window gains or loses the keyboard focus, as the window system tells it.
    void setFocus(bool focused);
    // Resizes the window as a player dragging its border would.
    virtual void resizeWindow(int width, int height);
    int polls() const { return polls_; }
    int swaps() const { return swaps_; }
    int sleeps() const { return sleeps_; }
    // Seconds asked of sleep() in all; with sleepAdvancesClock the clock runs on by them.
    double slept() const { return slept_; }
    bool sleepAdvancesClock = false;
    int swapInterval = 0;  // as last set; 0 until then
    int displayRate = 0;   // what refreshRate() answers
    bool initFails = false;
    bool openFails = false;
    int openedWidth = 0, openedHeight = 0;
    bool openedFullscreen = false;

    // Reads back the colour buffer, bottom row first, 3 bytes per pixel; black without a window.
    virtual std::vector<unsigned char> readPixels(int& width, int& height);

  protected:
    void deliverQueued();

  private:
    double now_ = 0.0;
    std::set<int> held_;
    std::deque<std::pair<int, int>> queued_;
    KeyCallback callback_ = nullptr;
    FocusCallback focusCallback_ = nullptr;
    int windowWidth_ = 0, windowHeight_ = 0;
    pad::PadKeys pads_;
    bool closeRequested_ = false;
    int polls_ = 0, swaps_ = 0, sleeps_ = 0;
    double slept_ = 0.0;
    unsigned nextTexture_ = 1;
};

// A sound back end that counts what is asked of it.
class CountingSound : public SoundBackend {
  public:
    bool init(int rate, int channels) override {
        inits += 1;
        initRate = rate;
        initChannels = channels;
        return initSucceeds;
    }
    void* load(const std::string& path) override;
    void play(void* sample) override { plays.push_back(sample); }
    void stopAll() override { stops += 1; }
    void close() override { closes += 1; }

    bool initSucceeds = true;
    int inits = 0, closes = 0, stops = 0, initRate = 0, initChannels = 0;
    std::vector<std::string> loads;  // every load request, in order
    std::set<std::string> missing;   // names whose load fails
    std::vector<void*> plays;
    // The sample handle given for a name: stable, distinct and non-null.
    void* handleFor(const std::string& path);

  private:
    std::map<std::string, std::vector<char>> handles_;
};

}  // namespace platform

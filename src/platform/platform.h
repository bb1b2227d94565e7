#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/keys.h"

// The seams between the game and the machine: window and keys, time, textures, sound and
// diagnostics. The interfaces and image decoding here belong to the world library; the back
// ends that fill them are installed from outside: the desktop's (desktop.h), the scripted
// ones of tests and the simulator (scripted.h), or another platform's.
namespace platform {

using KeyCallback = void (*)(int key, int action);
// Told when the window gains (true) or loses (false) the keyboard focus.
using FocusCallback = void (*)(bool focused);

class Backend {
  public:
    virtual ~Backend() = default;

    // Window system.
    virtual bool init() = 0;
    virtual bool openWindow(int width, int height, bool fullscreen) = 0;
    virtual void terminate() = 0;
    virtual void framebufferSize(int& width, int& height) = 0;
    virtual void setKeyCallback(KeyCallback callback) = 0;
    virtual void setFocusCallback(FocusCallback callback) = 0;
    // Full screen at the desktop's resolution, or back to the window it came from.
    virtual void toggleFullscreen() = 0;
    virtual bool fullscreen() = 0;
    virtual bool keyHeld(int key) = 0;
    virtual double time() = 0;
    virtual void pollEvents() = 0;
    virtual void swapBuffers() = 0;
    virtual void sleep(double seconds) = 0;
    // 1: the swap waits for the display's next refresh, where the driver honours it.
    virtual void setSwapInterval(int) {}
    // The display's refresh rate in Hz; 0 when unknown.
    virtual int refreshRate() { return 0; }
    // True once the window system has asked the window to close.
    virtual bool closeRequested() = 0;

    // Whether a graphics context is current; without one, texture calls do nothing.
    virtual bool hasGraphics() = 0;

    // Textures; the free functions below forward here. Level loading creates its tile
    // textures through these, so a back end without graphics makes them do nothing.
    virtual unsigned genTexture() = 0;
    virtual void bindTexture(unsigned name) = 0;
    virtual bool loadTexture2D(const std::string& path, bool mipmaps) = 0;
    virtual void setTextureFilters(bool mipmapped) = 0;
};

// The installed back end; a scripted one without graphics until main installs the real one.
Backend& backend();
void setBackend(Backend* b);

// Textures. The real versions need a current graphics context.
unsigned genTexture();
void bindTexture(unsigned name);
// Loads a TGA picture into the bound 2D texture, with or without a mipmap chain.
// Sides that are not powers of two are scaled up first. False when the file is unusable.
bool loadTexture2D(const std::string& path, bool mipmaps);
// Linear magnification; minification linear, or linear-mipmap-linear when mipmapped.
void setTextureFilters(bool mipmapped);

// A decoded picture as the map loader relies on it: 3 bytes per pixel (red, green, blue),
// rows from the bottom of the picture up, each row left to right.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Largest side accepted before scaling; anything bigger is treated as unreadable.
constexpr int kMaxImageSide = 4096;

// Decodes a TGA file held in memory. Sides that are not powers of two are scaled up to the
// next power of two by bilinear interpolation. Never reads outside data[0, size).
bool decodeTga(const unsigned char* data, std::size_t size, Image& out);
// Reads and decodes a TGA file.
bool readImage(const std::string& path, Image& out);
// Bilinear scale of a 3-byte-per-pixel picture to the next power-of-two sides.
void scaleToPowerOfTwo(Image& image);

// Sound output: a 44100 Hz mix with 32 channels, WAV files as samples, fire and forget.
class SoundBackend {
  public:
    virtual ~SoundBackend() = default;
    virtual bool init(int rate, int channels) = 0;
    // A sample for the whole file, or null when it cannot be loaded.
    virtual void* load(const std::string& path) = 0;
    virtual void play(void* sample) = 0;
    // Silences every sound still playing.
    virtual void stopAll() = 0;
    virtual void close() = 0;
};

// The installed sound back end; one whose init fails until main installs the real one.
SoundBackend& sound();
void setSound(SoundBackend* s);

// Diagnostics ("Could not load map ..." and the like). By default written to standard
// output as they are, without a line end, and flushed; a tool may send them elsewhere.
using MessageSink = void (*)(const std::string& text);
void message(const std::string& text);
// Installs a sink; null restores standard output.
void setMessageSink(MessageSink sink);

}  // namespace platform

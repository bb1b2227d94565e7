#pragma once

#include <string>

#include "platform/gamepad.h"
#include "platform/platform.h"

// The desktop back ends: GLFW for the window, keys and time, OpenGL for textures, SDL2_mixer
// for sound. Only the desktop library has them; the browser build uses the GLFW and OpenGL
// ones too, on emscripten's GLFW and its emulation of fixed-function GL.
namespace platform {

Backend* glfwBackend();
SoundBackend* sdlSound();
// The pads GLFW knows as gamepads (the desktop only: the browser reads its own).
pad::PadSource* glfwPads();

// Asks GLFW for the game's framebuffer (8 bits a channel with alpha, 24-bit depth, no
// stencil) for the next window; the test window must read back what the game's window shows.
void hintGameFramebuffer();

// What to do when the connection to the display is lost (the X server ended): `handler` runs
// at once, on the game's thread, and then the process ends with status 1, as nothing can be
// drawn or read from the keyboard any more.
void onDisplayLost(void (*handler)());

// The texture calls with a current OpenGL context, for every back end that has one.
namespace gl {
unsigned genTexture();
void bindTexture(unsigned name);
bool loadTexture2D(const std::string& path, bool mipmaps);
void setTextureFilters(bool mipmapped);

// Calls whose answer differs between a desktop driver and the browser's emulation.
// The colour the next vertex would get, red, green, blue and alpha.
void currentColour(float rgba[4]);
// Multiplies the current matrix by a camera at eye looking at centre, with up.
void lookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
            double upX, double upY, double upZ);
}  // namespace gl

}  // namespace platform

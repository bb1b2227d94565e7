#pragma once

#include <string>

#include "platform/platform.h"

// The desktop back ends: GLFW for the window, keys and time, OpenGL for textures, SDL2_mixer
// for sound. Only the desktop library has them.
namespace platform {

Backend* glfwBackend();
SoundBackend* sdlSound();

// The texture calls with a current OpenGL context, for every back end that has one.
namespace gl {
unsigned genTexture();
void bindTexture(unsigned name);
bool loadTexture2D(const std::string& path, bool mipmaps);
void setTextureFilters(bool mipmapped);
}  // namespace gl

}  // namespace platform

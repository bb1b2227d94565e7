#pragma once

#include "platform/scripted.h"

namespace platform {

// The scripted back end with a hidden real window: frames are drawn with OpenGL and read
// back, while time and input stay scripted. For the graphics tests and the contact sheet.
class ScriptedWindowBackend : public ScriptedBackend {
  public:
    ScriptedWindowBackend() = default;
    ~ScriptedWindowBackend() override;

    bool init() override;
    bool openWindow(int width, int height, bool fullscreen) override;
    void terminate() override;
    void framebufferSize(int& width, int& height) override;
    void resizeWindow(int width, int height) override;
    void swapBuffers() override;
    bool hasGraphics() override { return window_ != nullptr; }
    unsigned genTexture() override;
    void bindTexture(unsigned name) override;
    bool loadTexture2D(const std::string& path, bool mipmaps) override;
    void setTextureFilters(bool mipmapped) override;
    std::vector<unsigned char> readPixels(int& width, int& height) override;

  private:
    void* window_ = nullptr;  // GLFWwindow*
    bool glfwUp_ = false;
};

}  // namespace platform

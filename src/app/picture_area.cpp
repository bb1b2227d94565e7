/*
 * Fits the 4:3 picture into the framebuffer by comparing shapes without division, then hands the
 * result to GL.
 */
#include "app/picture_area.h"

#include <GL/gl.h>

#include "platform/platform.h"

PictureArea pictureArea(int framebufferWidth, int framebufferHeight) {
    PictureArea a;
    if (framebufferWidth <= 0 || framebufferHeight <= 0) {
        return a;  // a minimised window
    }
    // Compared in 64 bits: no overflow whatever size the window system reports.
    const long long w = framebufferWidth, h = framebufferHeight;
    // 1920 x 1080 is wider than 4:3 (5760 > 4320), giving 1440 x 1080 at x = 240; 800 x 1000 gives
    // 800 x 600 at y = 200.
    if (w * 3 > h * 4) {
        a.height = framebufferHeight;
        a.width = static_cast<int>(h * 4 / 3);
    } else {
        a.width = framebufferWidth;
        a.height = static_cast<int>(w * 3 / 4);
    }
    a.x = (framebufferWidth - a.width) / 2;
    a.y = (framebufferHeight - a.height) / 2;
    return a;
}

void fitViewport() {
    int width = 0, height = 0;
    platform::backend().framebufferSize(width, height);
    const PictureArea a = pictureArea(width, height);
    glViewport(a.x, a.y, a.width, a.height);
}

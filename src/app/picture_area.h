#pragma once

// Where the picture goes in the framebuffer: both views are 4:3, so in a window or on a
// screen of another shape the picture takes the largest centred 4:3 area and the rest
// stays black.
struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

PictureArea pictureArea(int framebufferWidth, int framebufferHeight);

// Sets the viewport to the picture area of the framebuffer as it is now; called every frame,
// so a resized window or a full screen of another shape is followed at once.
void fitViewport();

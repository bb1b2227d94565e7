#pragma once

#include "app/game_record.h"
#include "level/level_list.h"

// Every key press and release enters the game here.
void keyCallback(int key, int action);
// The window system's focus changes enter here.
void focusChanged(bool focused);

// M, and the page's mute button: all sound off, or on again.
void toggleMute();
// The window (or the page) lost the focus: play pauses as P would; elsewhere nothing happens.
void focusLost();
// F11: full screen at the desktop's resolution, or back to the window.
void toggleFullscreen();

void goToLevel(int index);
void returnToTitle();
void advanceLevel();

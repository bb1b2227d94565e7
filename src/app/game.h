#pragma once

#include "app/game_record.h"
#include "level/level_list.h"

// Every key press and release enters the game here.
void keyCallback(int key, int action);

void goToLevel(int index);
void returnToTitle();
void advanceLevel();

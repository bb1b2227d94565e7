#include "app/game_record.h"

#include "level/level.h"

Game game;
Level level;

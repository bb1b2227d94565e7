/*
 * Holds the storage for the state shared across the shell.
 */
#include "app/game_record.h"

Game game;

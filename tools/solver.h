#pragma once

#include <string>
#include <vector>

#include "world/keys_file.h"

// A solver for one level: plans made of macro actions (walk to a cell, set a light, kick a
// bomb in one of eight directions, drain a darkness source, stand and wait), searched over
// a model of the lighting's steady state and then played in the world step, so every plan
// it reports is a keys script the simulator replays to the same result.
namespace solver {

// Where the player stands: a point of the half-cell lattice (cell centres, edges, corners),
// in cells from the map's origin.
struct Spot {
    float x = 0.0f;
    float y = 0.0f;
};

// A bomb kicked from a spot in a direction (dx, dy in -1..1, not both 0).
struct Kick {
    int from = 0;  // the spot, by index in the lattice
    int dx = 0;
    int dy = 0;
};

// What a winning plan does: which walls it opens (by kicks), which darkness sources it
// drains, where it sets its lights and where the player stands at the end.
struct Idea {
    std::vector<Kick> kicks;
    std::vector<int> opened;   // breakable walls, as y * width + x
    std::vector<int> drained;  // darkness sources, by their index in the level's list
    std::vector<Spot> lights;
    Spot stand;
    double share = 0.0;  // the model's lit share
    // Per light: on how many cells it may stand, the others kept, and the plan still wins.
    std::vector<int> tolerance;
    // The rooms it opens, lights, drains or ends in that the player cannot see before the
    // first move, and the unseen inks in them, each by one cell (y * width + x).
    std::vector<int> hidden;
};

// A plan played in the world step.
struct Played {
    bool goalReached = false;
    double peakShare = 0.0;
    long long steps = 0;
    keysfile::Script script;
};

struct Report {
    std::string name;
    int goalPercent = 0;
    int bombs = 0;
    int lights = 0;
    // Greedy play: repeatedly the one action that raises the lit share most.
    bool greedyWins = false;
    double greedyShare = 0.0;  // the best share greedy play reached in the world step
    int greedyActions = 0;
    Played greedy;
    // The best plan the search found, played.
    Idea best;
    Played bestPlayed;
    // Distinct winning ideas: plans that open the same walls and drain the same sources,
    // with lights that can move from one plan to the other cell by cell while still winning,
    // are one idea. Only the smallest sets of opened walls and drained sources count.
    std::vector<Idea> ideas;
    bool ideasCapped = false;  // too many winning placements to count them all
    // Wins with one stock fewer, or without draining.
    bool winsWithBombLess = false;
    bool winsWithLightLess = false;
    bool winsWithoutDrain = false;
    bool winsWithoutKick = false;      // no bomb kicked
    bool winsWithoutLight = false;     // no light set
    bool winsWithoutDiagonal = false;  // every bomb kicked straight
    int width = 0;                     // of the map, to name cells
    int height = 0;
    int sources = 0;  // darkness sources in the level
    // The search effort: placements of the lights and the final stand that the plans span,
    // per winning one.
    double plans = 0.0;
    double winningPlans = 0.0;
    long long evaluations = 0;  // model evaluations of the search
    long long worldRuns = 0;    // plans played in the world step
};

// Solves the level "lvls/NAME.tga" of the working directory. False when it cannot be loaded.
bool solve(const std::string& name, Report& out);

// The report as one line of JSON.
std::string reportJson(const Report& r);

}  // namespace solver

#pragma once

#include <set>

#include "world/sounds.h"

struct Level;

// How every driver moves the world on: the game's main loop, the simulator, the fuzzers, the
// benchmarks, the tests and recordings. Nothing else advances the clock or calls the steps.
namespace world {

// One entity step is 0.01 s of game time and one lighting step 0.02 s: the single-precision
// values widened to double, as the game's timers and clock use them.
constexpr double kEntityStep = static_cast<double>(0.01f);
constexpr double kLightingStep = static_cast<double>(0.02f);
// brimvale-sim has always moved the level clock by the decimal 0.01 per step; its printed
// "clock" is part of its output, so it keeps that. The clock only paces drawing.
constexpr double kDecimalClockStep = 0.01;

// The keys held during a step, by key code (platform/keys.h).
using KeySet = std::set<int>;

enum class Step { Entities, Lighting };

// What one step works on: the level it moves, the keys held for it, and the events it
// leaves for the driver. Entities and the level read and write nothing else, so any level
// steps alike, whichever driver holds it.
struct StepContext {
    Level& level;
    const KeySet& keys;
    Events& events;

    bool held(int key) const { return keys.count(key) != 0; }
    void play(Sound sound) { events.push_back(Event{sound}); }
};

// What a driver hears while the world steps.
class StepObserver {
  public:
    virtual ~StepObserver() = default;
    // After every step, with the keys it saw and the events it left (dropped once this
    // returns); false stops the steps still due at once.
    virtual bool after(Step step, const StepContext& done) { return true; }
    // After an entity step when another entity step is due at once: the game polls its
    // events here, so a key press can land between two steps of one pass.
    virtual void between() {}
};

// Game time left until the next step of each kind; a step is due at 0 or less.
struct StepTimers {
    double entityTimer = kEntityStep;
    double lightingTimer = kLightingStep;
};

// One entity step: the tick count and the clock move on, then every entity is updated.
void entityStep(StepContext& ctx, double clockStep = kEntityStep);
// One lighting step: the light field, the lit share, the goal test and the skip-level chord.
// False when a stop was requested while it ran: it then left the level as it was before it.
bool lightingStep(StepContext& ctx);

// A quit asked for while the world steps (a signal, a closed window): advance() runs no
// further step and a lighting step under way stops part-way, so that the game can end at once
// however slow a step is on its map. Safe to call from a signal handler.
void requestStop(bool stop = true);
bool stopRequested();

// Spends `dt` seconds of game time: every step that falls due runs, entity steps before the
// lighting step that falls due with them. This is the game's catch-up loop; each step sees
// the keys `ctx.keys` holds when it starts (the game refreshes them in `between`). A stop
// request ends it between two steps or in a lighting step, which then counts as not run.
void advance(StepContext& ctx, StepTimers& timers, double dt, double clockStep = kEntityStep,
             StepObserver* observer = nullptr);

// A driver that moves the world one entity step at a time with keys it chooses; the lighting
// step follows every second entity step, exactly as in the game's steady state.
class FixedSteps {
  public:
    explicit FixedSteps(Level& lvl, double clockStep = kEntityStep)
        : level_(lvl), clockStep_(clockStep) {}

    // One entity step with `held` held (and the lighting step when it is due). The world sees
    // only these keys while it runs. True when a lighting step ran.
    bool step(const KeySet& held, StepObserver* observer = nullptr);
    // Entity steps so far.
    long long steps() const { return steps_; }

  private:
    Level& level_;
    double clockStep_;
    StepTimers timers_;
    long long steps_ = 0;
};

// A driver that runs single steps of either kind in the order it is told, each with keys it
// chooses: the replay of a recording, whose lighting steps fall where the game's catch-up
// loop put them.
class OrderedSteps {
  public:
    explicit OrderedSteps(Level& lvl, double clockStep = kEntityStep)
        : level_(lvl), clockStep_(clockStep) {}

    // One step of the kind with `held` the only keys the world sees. False when the observer
    // asked to stop.
    bool step(Step kind, const KeySet& held, StepObserver* observer = nullptr);

  private:
    Level& level_;
    double clockStep_;
};

}  // namespace world

#pragma once

#include "world/keys_file.h"
#include "world/step.h"

struct Level;

// Recordings of play and their replay. The game's tick count, clock and random sequence run on
// from level to level, and its catch-up loop puts each lighting step where the frame times
// fall; a recording keeps all of that, so its replay reaches the very state the game reached.
namespace world {

// Watches the steps of one level as the game runs them and writes them into a script.
class Recorder : public StepObserver {
  public:
    // A level has just been loaded: a new script starts from its tick count, clock and the
    // random numbers drawn so far.
    void begin(const Level& lvl);
    // Writes down the keys the step saw, and for a lighting step where it ran.
    bool after(Step step, const StepContext& done) override;
    const keysfile::Script& script() const { return script_; }

  private:
    keysfile::Script script_;
};

// Runs a script on a loaded level one entity step at a time: a recording with its lighting
// steps where they were, a plain script with the lighting step after every second entity step.
class Replay {
  public:
    // A recording first sets the level's tick count, clock and random sequence as they were
    // when it began; its clock then moves by the game's step. A plain script leaves them and
    // moves the clock by `plainClockStep`.
    Replay(Level& lvl, const keysfile::Script& script, double plainClockStep);

    // The lighting steps a recording ran before its first entity step; true when one ran.
    bool start(StepObserver* observer = nullptr);
    // The next entity step with the script's keys (none past its end), then the lighting steps
    // that follow it; true when one ran. Past a recording's end, a lighting step follows every
    // second entity step. Stops early when the observer asks.
    bool step(StepObserver* observer = nullptr);

  private:
    bool lightingDue(StepObserver* observer, const KeySet& before, bool& stopped);

    const keysfile::Script& script_;
    keysfile::Cursor cursor_;
    keysfile::LightingList::Reader lighting_;
    FixedSteps fixed_;
    OrderedSteps ordered_;
    long long sinceLighting_ = 0;  // entity steps since the last lighting step
    long long stepsRun_ = 0;
};

}  // namespace world

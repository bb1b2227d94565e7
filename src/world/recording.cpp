#include "world/recording.h"

#include "level/level.h"

namespace world {

void Recorder::begin(const Level& lvl) {
    script_ = keysfile::Script();
    script_.recorded = true;
    script_.lightingGiven = true;
    script_.startTick = lvl.tickCount;
    script_.startClock = lvl.clock;
    script_.randomDraws = lvl.random.draws();
}

bool Recorder::after(Step step, const StepContext& done) {
    KeySet held;
    for (const keysfile::KeyName& k : keysfile::keyNames()) {
        if (done.held(k.code)) {
            held.insert(k.code);
        }
    }
    if (step == Step::Entities) {
        script_.append(held);
    } else {
        script_.appendLighting(held);
    }
    return true;
}

Replay::Replay(Level& lvl, const keysfile::Script& script, double plainClockStep)
    : script_(script),
      cursor_(script),
      lighting_(script.lighting),
      fixed_(lvl, script.recorded ? kEntityStep : plainClockStep),
      ordered_(lvl, kEntityStep) {
    if (script.recorded) {
        lvl.tickCount = static_cast<int>(script.startTick);
        lvl.clock = script.startClock;
        lvl.random.reset();
        for (long long i = 0; i < script.randomDraws; ++i) {
            lvl.random.next();
        }
    }
}

// Runs the lighting steps due now; `before` are the keys of the entity step just run.
bool Replay::lightingDue(StepObserver* observer, const KeySet& before, bool& stopped) {
    bool lit = false;
    while (!stopped && !lighting_.done() && lighting_.peek().after == sinceLighting_) {
        const keysfile::Lighting l = lighting_.peek();
        lighting_.pop();
        stopped = !ordered_.step(Step::Lighting, l.ownKeys ? l.keys.keys() : before, observer);
        sinceLighting_ = 0;
        lit = true;
    }
    return lit;
}

bool Replay::start(StepObserver* observer) {
    bool stopped = false;
    return script_.lightingGiven && lightingDue(observer, KeySet(), stopped);
}

bool Replay::step(StepObserver* observer) {
    if (!script_.lightingGiven) {
        return fixed_.step(cursor_.next(), observer);
    }
    const KeySet held = cursor_.next();
    stepsRun_ += 1;
    sinceLighting_ += 1;
    bool stopped = !ordered_.step(Step::Entities, held, observer);
    bool lit = lightingDue(observer, held, stopped);
    if (!stopped && stepsRun_ > script_.total && lighting_.done() && sinceLighting_ >= 2) {
        ordered_.step(Step::Lighting, held, observer);
        sinceLighting_ = 0;
        lit = true;
    }
    return lit;
}

}  // namespace world

/*
 * Moves a level on in entity and lighting steps and decides which keys count while a step runs.
 * FixedSteps counts an entity step and leaves the timing to advance(), while OrderedSteps runs
 * just the one step it is told. Both point givenKeys at the caller's set for the length of the
 * call and then put the old value back, and keyHeld() asks the platform only when no set is given.
 */
#include "world/step.h"

#include "level/level.h"
#include "platform/platform.h"

namespace world {

namespace {

// The keys of the FixedSteps::step running now; null while the platform's keys count.
const KeySet* givenKeys = nullptr;

class LightingSpy : public StepObserver {
  public:
    explicit LightingSpy(StepObserver* inner) : inner_(inner) {}
    // Notes the step before asking the inner observer, so a lighting step counts even when that
    // observer then stops the run.
    bool after(Step step) override {
        lit = lit || step == Step::Lighting;
        return inner_ == nullptr || inner_->after(step);
    }
    void between() override {
        if (inner_ != nullptr) {
            inner_->between();
        }
    }
    bool lit = false;

  private:
    StepObserver* inner_;
};

}  // namespace

bool keyHeld(int key) {
    if (givenKeys != nullptr) {
        return givenKeys->count(key) != 0;
    }
    return platform::backend().keyHeld(key);
}

void entityStep(Level& lvl, double clockStep) {
    lvl.tickCount += 1;
    lvl.clock += clockStep;
    lvl.stepEntities();
}

void lightingStep(Level& lvl) {
    lvl.stepLighting();
}

void advance(Level& lvl, StepTimers& timers, double dt, double clockStep, StepObserver* observer) {
    timers.entityTimer -= dt;
    timers.lightingTimer -= dt;
    // From fresh timers, dt = 0.035 leaves them at about -0.025 and -0.015, and the loop runs
    // entities, lighting, entities, entities.
    while (timers.entityTimer <= 0.0 || timers.lightingTimer <= 0.0) {
        if (timers.entityTimer <= 0.0) {
            // Refilled before the step runs, so an early return leaves only the steps not yet run
            // to the next call.
            timers.entityTimer += kEntityStep;
            entityStep(lvl, clockStep);
            if (observer != nullptr && !observer->after(Step::Entities)) {
                return;
            }
        }
        if (timers.entityTimer <= 0.0 && observer != nullptr) {
            observer->between();
        }
        if (timers.lightingTimer <= 0.0) {
            timers.lightingTimer += kLightingStep;
            lightingStep(lvl);
            if (observer != nullptr && !observer->after(Step::Lighting)) {
                return;
            }
        }
    }
}

bool FixedSteps::step(const KeySet& held, StepObserver* observer) {
    // Whole entity steps of game time keep both timers exact multiples of the step length,
    // so the catch-up loop runs one entity step each time and a lighting step every second.
    LightingSpy spy(observer);
    const KeySet* outer = givenKeys;
    givenKeys = &held;
    steps_ += 1;
    advance(level_, timers_, kEntityStep, clockStep_, &spy);
    givenKeys = outer;
    return spy.lit;
}

bool OrderedSteps::step(Step kind, const KeySet& held, StepObserver* observer) {
    const KeySet* outer = givenKeys;
    givenKeys = &held;
    if (kind == Step::Entities) {
        entityStep(level_, clockStep_);
    } else {
        lightingStep(level_);
    }
    const bool goOn = observer == nullptr || observer->after(kind);
    givenKeys = outer;
    return goOn;
}

}  // namespace world

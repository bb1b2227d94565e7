#include "world/step.h"

#include <csignal>

#include "level/level.h"

namespace world {

namespace {

volatile std::sig_atomic_t stopAsked = 0;

class LightingSpy : public StepObserver {
  public:
    explicit LightingSpy(StepObserver* inner) : inner_(inner) {}
    bool after(Step step, const StepContext& done) override {
        lit = lit || step == Step::Lighting;
        return inner_ == nullptr || inner_->after(step, done);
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

// Tells the observer of the step just run; its events go with it.
bool report(StepObserver* observer, Step step, StepContext& ctx) {
    const bool goOn = observer == nullptr || observer->after(step, ctx);
    ctx.events.clear();
    return goOn;
}

}  // namespace

void entityStep(StepContext& ctx, double clockStep) {
    ctx.level.tickCount += 1;
    ctx.level.clock += clockStep;
    ctx.level.stepEntities(ctx);
}

bool lightingStep(StepContext& ctx) {
    if (!ctx.level.stepLighting()) {
        return false;
    }
    ctx.level.checkGoal(ctx);
    return true;
}

void requestStop(bool stop) {
    stopAsked = stop ? 1 : 0;
}

bool stopRequested() {
    return stopAsked != 0;
}

void advance(StepContext& ctx, StepTimers& timers, double dt, double clockStep,
             StepObserver* observer) {
    timers.entityTimer -= dt;
    timers.lightingTimer -= dt;
    while ((timers.entityTimer <= 0.0 || timers.lightingTimer <= 0.0) && !stopRequested()) {
        if (timers.entityTimer <= 0.0) {
            timers.entityTimer += kEntityStep;
            entityStep(ctx, clockStep);
            if (!report(observer, Step::Entities, ctx)) {
                return;
            }
        }
        if (timers.entityTimer <= 0.0 && observer != nullptr) {
            observer->between();
        }
        if (timers.lightingTimer <= 0.0 && !stopRequested()) {
            if (!lightingStep(ctx)) {
                return;  // stopped part-way: still due
            }
            timers.lightingTimer += kLightingStep;
            if (!report(observer, Step::Lighting, ctx)) {
                return;
            }
        }
    }
}

bool FixedSteps::step(const KeySet& held, StepObserver* observer) {
    // Whole entity steps of game time keep both timers exact multiples of the step length,
    // so the catch-up loop runs one entity step each time and a lighting step every second.
    LightingSpy spy(observer);
    Events events;
    StepContext ctx{level_, held, events};
    steps_ += 1;
    advance(ctx, timers_, kEntityStep, clockStep_, &spy);
    return spy.lit;
}

bool OrderedSteps::step(Step kind, const KeySet& held, StepObserver* observer) {
    Events events;
    StepContext ctx{level_, held, events};
    if (kind == Step::Entities) {
        entityStep(ctx, clockStep_);
    } else {
        lightingStep(ctx);
    }
    return report(observer, kind, ctx);
}

}  // namespace world

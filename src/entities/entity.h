#pragma once

class Canvas;

namespace world {
struct StepContext;
}

// A light of at most this size either way is no light at all: the entity is lightless. The
// lighting scan and the player's suction stop at the first lightless entity of the list.
constexpr float kNoLight = 0.0001f;

// Everything in a level that moves, glows or darkens. A plain Entity is what the map places
// (a light or darkness source, maybe of light 0) or the player sets down.
class Entity {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float light = 0.0f;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float size = 0.25f;
    bool dead = false;

    Entity() = default;
    // Paints the entity at game time `clock`; the level draws every entity in list order.
    virtual void draw(Canvas& canvas, double clock);
    // One entity step: reads and writes the context's level, keys and events only.
    virtual void update(world::StepContext& ctx);
    // Entities are deleted through base pointers by the level's list.
    virtual ~Entity() = default;

    // Outside the no-light band: a light or darkness source.
    bool carriesLight() const { return light > kNoLight || light < -kNoLight; }
    // Which end of the level's list a new one joins (Level::spawn). Sources, the player and
    // bombs lead, so the lighting scan and the suction may stop at the first lightless one.
    // A kind that joins the front must keep its light while any light-bearing entity stands
    // behind it (Level::brokenInvariant checks it); only plain map entities may be lightless
    // there, and they do hide what stands behind them.
    virtual bool joinsFront() const { return true; }
};

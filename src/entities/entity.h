#pragma once

class Canvas;

namespace world {
struct StepContext;
}

// Everything in a level that moves, glows or darkens.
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
    bool carriesLight() const { return light > 0.0001f || light < -0.0001f; }
    // Which end of the level's list a new one joins (Level::spawn). Sources, the player and
    // bombs lead, so the lighting scan and the suction may stop at the first lightless one.
    virtual bool joinsFront() const { return true; }
};

#pragma once

class Canvas;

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
    // Paints the entity; the level draws every entity in list order.
    virtual void draw(Canvas& canvas);
    virtual void update();
    // Entities are deleted through base pointers by the level's list.
    virtual ~Entity() = default;

    // Outside the no-light band: a light or darkness source.
    bool carriesLight() const { return light > 0.0001f || light < -0.0001f; }
    // Which end of the level's list a new one joins (Level::spawn). Sources, the player and
    // bombs lead, so the lighting scan and the suction may stop at the first lightless one.
    virtual bool joinsFront() const { return true; }
};

// Uniform random integer in 0..32767; every run draws the same sequence.
int randomInt();
// Restarts the sequence as at program start (tests and the simulator).
void resetRandom();
// Numbers drawn since program start or the last resetRandom(): where a recording's level
// began in the sequence.
long long randomDraws();

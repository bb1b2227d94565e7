#pragma once

// The numbers of the lighting rules, shared by the game's lighting step (lighting.cpp) and
// the plain one it must match (lighting_reference.cpp).
#include "entities/entity.h"

namespace lighting {
constexpr float kLightThreshold = kNoLight;
constexpr float kLightRangeSquared = 225.0f;  // 15 cells
constexpr float kLightRange = 15.0f;
constexpr float kDirectFactor = 0.55f;
constexpr float kDiffusionFactor = 0.7f;
constexpr float kNewLightWeight = 0.25f;
constexpr float kOldLightWeight = 0.75f;
constexpr float kLitScale = 1.25f;
}  // namespace lighting

// A multiplier gate ("Multiple"): the crowd's lead unit passing it multiplies the crowd by its
// value. The value comes from the map (LevelControl::InitMapData); the gate acts once, then reads
// 0 with its collider off for the rest of the level.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace game {

class Mutiple : public engine::Behaviour {
  public:
    int mutiple = 0;
    // The label among the gate's descendants (found when the gate is created).
    engine::Ref<engine::SceneObject> doorText;
    // What the label shows ("x3").
    std::string text;

    void OnCreate() override;

    // Stores the multiplier and shows "x" followed by it.
    void IninDoor(int mut);
    // The stored multiplier; the gate then reads 0 and switches its collider off.
    int GetMutiple();
    // Shrinks the gate away after 0.3 s, then deactivates it (for scene events).
    void Hide();

  private:
    void SetColliderEnabled(bool enabled);
};

}  // namespace game

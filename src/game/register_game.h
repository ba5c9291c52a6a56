// The game's set-up of the engine: its components, so scene files and templates can name them,
// and its layer collision matrix.
#pragma once

namespace game {

void RegisterGameComponents();

// The game's layers: the player's crowd's units live on 8, a weapon knocked off a unit flies on
// 9 (and keeps it back in its slot, where it has no collider), the ground the crowd's rays
// follow on 13.
inline constexpr int kUnitLayer = 8;
inline constexpr int kFlyingWeaponLayer = 9;
inline constexpr int kGroundLayer = 13;

// Sets the current physics world's matrix: units do not meet the ground as solid bodies. The
// crowd sets their height (their bodies are frozen in height, without gravity) and the ground
// means nothing to a unit, so each of hundreds of unit-ground pairs would only cost a shape
// test every step. A unit falling into a hole is a trigger and passes the ground anyway.
// A flying weapon passes through the units: the crowd moves them by setting their places, a
// steered crowd several units in one frame, and a piece they met would be struck as by a wall
// at that speed and fling the next unit it hit off the track. It still lands on the ground.
// Everything else (traps, pickups, other units) still meets them.
void ApplyLayerCollisions();

// The longest frame the game lets pass at once. The crowd runs 20 units a second and its leader
// must meet every gate, 0.6 deep, with a capsule 0.52 wide: a frame of 0.05 s moves it 1.0, so
// the leader is inside every gate in at least one frame. A slower screen plays slower instead of
// running through gates.
inline constexpr float kMaxFrameTime = 0.05f;

// The whole of the game's engine set-up for a run: the layer matrix and the frame time cap.
void ApplyEngineSettings();

}  // namespace game

// engine/tween — making tweens, and killing them by target.
//
// Every factory returns a Tween handle (see tween.h for the life of a tween) that is already
// playing: set its ease, delay, loops and callbacks right away. Durations are seconds (a negative
// or non-finite one is 0: the tween completes on its first update), angles degrees. Transform
// tweens hold their transform as a Ref: when it is destroyed the tween dies quietly. Value tweens
// call their setter every frame; a setter that touches an object must name that object as
// `target` (or SetTarget it) so the tween dies with it instead of calling into a deleted object.
// A null transform, or no TweenSystem, gives a stale handle and logs an error.
//
//   Tweens::Scale(button, 1.2f, 0.3f).OnComplete([b = Ref<Transform>(button)] {
//       if (b) Tweens::Scale(b.Get(), 1.0f, 0.3f);
//   });
//   Tweens::ShakePosition(camera, 0.08f, 0.01f, 10, 90.0f, false, true);
//   Tweens::Int(shown, target, 1.2f, [this](int v) { num = v; }, this);
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "engine/tween/sequence.h"
#include "engine/tween/tween.h"

namespace engine {

class Object;
class Transform;

class Tweens {
public:
    // World position.
    static Tween Move(Transform* t, const glm::vec3& to, float duration);
    // Position relative to the parent.
    static Tween LocalMove(Transform* t, const glm::vec3& to, float duration);
    // World rotation to the Euler angles `to` (applied z, then x, then y).
    static Tween Rotate(Transform* t, const glm::vec3& to, float duration,
                        RotateMode mode = RotateMode::Fast);
    static Tween LocalRotate(Transform* t, const glm::vec3& to, float duration,
                             RotateMode mode = RotateMode::Fast);
    // Local scale.
    static Tween Scale(Transform* t, const glm::vec3& to, float duration);
    static Tween Scale(Transform* t, float to, float duration);

    // Shakes the local position around where it is: `vibrato` moves per second, each one roughly
    // opposite the previous, turned by up to `randomness` degrees (0..180); `strength` is the
    // reach in world units (per axis for the vector form); `snapping` rounds the offsets to whole
    // units; `fadeOut` shrinks the reach to 0 over the duration. The shake adds its offset to the
    // position, so whatever else moves the object keeps moving it, and it ends with no offset left:
    // the offset is put on just before the frame is drawn and taken off at the frame's end, so
    // every update, late update, tween and physics step works on the place without it.
    // Its clock is linear unless SetEase says otherwise; the directions come from engine::Random.
    static Tween ShakePosition(Transform* t, float duration, float strength = 1.0f, int vibrato = 10,
                               float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    static Tween ShakePosition(Transform* t, float duration, const glm::vec3& strength,
                               int vibrato = 10, float randomness = 90.0f, bool snapping = false,
                               bool fadeOut = true);
    // The same on the local rotation; `strength` in degrees about each axis.
    static Tween ShakeRotation(Transform* t, float duration, float strength = 90.0f, int vibrato = 10,
                               float randomness = 90.0f, bool fadeOut = true);
    static Tween ShakeRotation(Transform* t, float duration, const glm::vec3& strength,
                               int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);

    // A float from `from` to `to`, handed to `setter` every frame.
    static Tween Float(float from, float to, float duration, std::function<void(float)> setter,
                       const Object* target = nullptr);
    // An int from `from` to `to`: the eased value rounded half to even.
    static Tween Int(int from, int to, float duration, std::function<void(int)> setter,
                     const Object* target = nullptr);
    // Runs `onComplete` after `seconds` on the tween clock (scaled unless SetUnscaled).
    static Tween Delay(float seconds, std::function<void()> onComplete,
                       const Object* target = nullptr);
    static Sequence NewSequence();

    // Kills the live tweens whose target is `target` (for a scene object: also those of its
    // transform), completing them first when `complete` is set. Returns how many. Nested tweens
    // are reached through their sequence.
    static int Kill(const Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    // Live tweens with this target (sequences counted once, nested tweens not).
    static int CountFor(const Object* target);
    static bool IsTweening(const Object* target) { return CountFor(target) > 0; }
    // Live top-level tweens and sequences.
    static int ActiveCount();
};

}  // namespace engine

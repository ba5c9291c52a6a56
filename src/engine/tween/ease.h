// engine/tween — named easing curves.
//
// An ease maps the time fraction of a tween (0 at its start, 1 at its end) to the fraction of the
// way its value has gone. The curves are tweeny's (Robert Penner's equations), normalised so that
// every ease starts at exactly 0 and ends at exactly 1: Penner's exponential curves stop about
// 0.1 % short, which would make a tween jump on its last frame. Back and Elastic overshoot on the
// way, as they should.
//
// A tween that is not given an ease uses kDefaultEase, OutQuad: fast at first, settling gently,
// which suits the moves, pops and counters of a casual interface.
#pragma once

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The eased fraction at time fraction `t`; `t` is clamped to [0, 1]. Exactly 0 at 0 and 1 at 1.
float EaseValue(Ease ease, float t);

// The ease's name as written here ("OutQuad"), for logs.
const char* EaseName(Ease ease);

}  // namespace engine

/*
 * Eases a time fraction by running the matching tweeny curve and rescaling its result. EaseValue
 * settles the two ends and out-of-range eases itself, then combines the raw curve with its entry
 * in a table of spans. That table is filled on first use by sampling the same curves at 0 and 1.
 * It and the name list are indexed by the numeric value of Ease.
 */
#include "engine/tween/ease.h"

#include <array>

// GCC 12's headers no longer pull <cstdint> in transitively, and tweeny relies on it.
#include <cstdint>
#include <tweeny/easing.h>

namespace engine {
namespace {

using E = tweeny::easing;

// The curve as tweeny computes it, from 0 to 1.
float Raw(Ease ease, float t) {
    // There is no default label, so a new Ease value without a case of its own reaches the linear
    // return below.
    switch (ease) {
        case Ease::Linear: return E::linear.run(t, 0.0f, 1.0f);
        case Ease::InSine: return E::sinusoidalIn.run(t, 0.0f, 1.0f);
        case Ease::OutSine: return E::sinusoidalOut.run(t, 0.0f, 1.0f);
        case Ease::InOutSine: return E::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuad: return E::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuad: return E::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuad: return E::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::InCubic: return E::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::OutCubic: return E::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCubic: return E::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuart: return E::quarticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuart: return E::quarticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuart: return E::quarticInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuint: return E::quinticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuint: return E::quinticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuint: return E::quinticInOut.run(t, 0.0f, 1.0f);
        case Ease::InExpo: return E::exponentialIn.run(t, 0.0f, 1.0f);
        case Ease::OutExpo: return E::exponentialOut.run(t, 0.0f, 1.0f);
        case Ease::InOutExpo: return E::exponentialInOut.run(t, 0.0f, 1.0f);
        case Ease::InCirc: return E::circularIn.run(t, 0.0f, 1.0f);
        case Ease::OutCirc: return E::circularOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCirc: return E::circularInOut.run(t, 0.0f, 1.0f);
        case Ease::InElastic: return E::elasticIn.run(t, 0.0f, 1.0f);
        case Ease::OutElastic: return E::elasticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutElastic: return E::elasticInOut.run(t, 0.0f, 1.0f);
        case Ease::InBack: return E::backIn.run(t, 0.0f, 1.0f);
        case Ease::OutBack: return E::backOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBack: return E::backInOut.run(t, 0.0f, 1.0f);
        case Ease::InBounce: return E::bounceIn.run(t, 0.0f, 1.0f);
        case Ease::OutBounce: return E::bounceOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBounce: return E::bounceInOut.run(t, 0.0f, 1.0f);
    }
    return t;
}

// What it takes to stretch a raw curve to 0..1. A curve running from 0 to 0.999 gets start 0 and
// scale about 1.001, so a raw 0.4995 becomes 0.5.
struct Span {
    float start;
    float scale;  // 1 / (raw(1) - raw(0))
};

// Where each raw curve starts and ends, measured once.
const std::array<Span, kEaseCount>& Spans() {
    // A function-local static is built on the first call and lives until the program ends, so the
    // returned reference stays valid.
    static const std::array<Span, kEaseCount> spans = [] {
        std::array<Span, kEaseCount> s{};
        for (int i = 0; i < kEaseCount; ++i) {
            const Ease e = static_cast<Ease>(i);
            const float a = Raw(e, 0.0f);
            const float b = Raw(e, 1.0f);
            // Equal ends would divide by zero; a scale of 1 avoids that.
            s[static_cast<size_t>(i)] = {a, b != a ? 1.0f / (b - a) : 1.0f};
        }
        return s;
    }();
    return spans;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;  // also NaN
    // Returning both ends early keeps them exact, whatever rounding the rescaling below might
    // leave.
    if (t >= 1.0f) return 1.0f;
    const auto i = static_cast<size_t>(ease);
    // An Ease cast from a number outside the enum plays as linear; this test must precede the
    // table lookup.
    if (i >= static_cast<size_t>(kEaseCount)) return t;
    const Span& s = Spans()[i];
    return (Raw(ease, t) - s.start) * s.scale;
}

const char* EaseName(Ease ease) {
    // Names must follow the enum's order. kEaseCount fixes the size, so leaving one out still
    // compiles and leaves a null pointer at the end.
    static constexpr const char* kNames[kEaseCount] = {
        "Linear",
        "InSine", "OutSine", "InOutSine",
        "InQuad", "OutQuad", "InOutQuad",
        "InCubic", "OutCubic", "InOutCubic",
        "InQuart", "OutQuart", "InOutQuart",
        "InQuint", "OutQuint", "InOutQuint",
        "InExpo", "OutExpo", "InOutExpo",
        "InCirc", "OutCirc", "InOutCirc",
        "InElastic", "OutElastic", "InOutElastic",
        "InBack", "OutBack", "InOutBack",
        "InBounce", "OutBounce", "InOutBounce",
    };
    const auto i = static_cast<size_t>(ease);
    return i < static_cast<size_t>(kEaseCount) ? kNames[i] : "?";
}

}  // namespace engine

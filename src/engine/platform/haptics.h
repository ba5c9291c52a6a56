// engine/platform — device vibration.
//
// A one-shot vibration and the "success" pattern. Desktops have no vibration motor: both are
// no-ops that write a diagnostic line and count the call, so game tests can see that a vibration
// was asked for. Whether vibration is wanted at all (the player's switch) is the caller's
// business. Main thread only.
#pragma once

namespace engine {

class Haptics {
public:
    static void Vibrate();
    static void VibrateSuccess();

    // Calls since start or since ResetCounts().
    static int VibrateCount();
    static int SuccessCount();
    static void ResetCounts();
};

}  // namespace engine

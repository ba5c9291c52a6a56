#include "engine/platform/haptics.h"

#include "engine/core/log.h"

namespace engine {
namespace {

int vibrateCount = 0;
int successCount = 0;

}  // namespace

void Haptics::Vibrate() {
    ++vibrateCount;
    // A phone buzzes here; a desktop says so in development builds.
    log::Dev("vibrate");
}

void Haptics::VibrateSuccess() {
    ++successCount;
    log::Dev("vibrate success");
}

int Haptics::VibrateCount() {
    return vibrateCount;
}
int Haptics::SuccessCount() {
    return successCount;
}

void Haptics::ResetCounts() {
    vibrateCount = 0;
    successCount = 0;
}

}  // namespace engine

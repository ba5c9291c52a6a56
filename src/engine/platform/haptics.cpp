#include "engine/platform/haptics.h"

#include <spdlog/spdlog.h>

namespace engine {
namespace {

int vibrateCount = 0;
int successCount = 0;

}  // namespace

void Haptics::Vibrate() {
    ++vibrateCount;
    spdlog::debug("vibrate");
}

void Haptics::VibrateSuccess() {
    ++successCount;
    spdlog::debug("vibrate success");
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

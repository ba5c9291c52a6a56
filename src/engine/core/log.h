// engine/core — logging through spdlog.
//
// Diagnostic lines (Dev) are written only while development logging is on: on by default in
// development builds, off in shipped builds, and switched by the game's start-up controllers.
// Errors and warnings are always written, to stderr: a broken file must be reported to whoever runs
// the game. Never log secrets.
#pragma once

#include <spdlog/spdlog.h>

namespace engine::log {

#ifdef CROWDKEEP_DEV
inline constexpr bool kDevBuild = true;
#else
inline constexpr bool kDevBuild = false;
#endif

bool DevEnabled();
void SetDevEnabled(bool enabled);
// Silences everything below errors (tests that provoke errors on purpose stay readable).
void SetQuiet(bool quiet);

template <class... A>
void Dev(spdlog::format_string_t<A...> fmt, A&&... args) {
    if (DevEnabled()) spdlog::info(fmt, std::forward<A>(args)...);
}
template <class... A>
void Warn(spdlog::format_string_t<A...> fmt, A&&... args) {
    spdlog::warn(fmt, std::forward<A>(args)...);
}
template <class... A>
void Error(spdlog::format_string_t<A...> fmt, A&&... args) {
    spdlog::error(fmt, std::forward<A>(args)...);
}

}  // namespace engine::log

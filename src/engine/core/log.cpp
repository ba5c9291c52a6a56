/*
 * Holds the development-logging switch and, the first time either setter runs, replaces spdlog's
 * default logger with a coloured one on stderr.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine::log {
namespace {

bool g_dev = kDevBuild;

void EnsureStderrLogger() {
    // spdlog throws when a logger name is registered twice, so this runs once.
    static bool done = false;
    if (done) return;
    done = true;
    auto logger = spdlog::stderr_color_mt("crowdkeep");
    logger->set_pattern("[%l] %v");
    spdlog::set_default_logger(logger);
}

}  // namespace

bool DevEnabled() { return g_dev; }

void SetDevEnabled(bool enabled) {
    EnsureStderrLogger();
    g_dev = enabled;
}

void SetQuiet(bool quiet) {
    EnsureStderrLogger();
    spdlog::set_level(quiet ? spdlog::level::err : spdlog::level::info);
}

}  // namespace engine::log

/*
 * Turns typed analytics calls into small JSON objects and passes them all through Record, which
 * traces them, appends them to a log file if one is named, and keeps them in memory. One client is
 * held for the whole process and reached through GameAnalytics(), which makes a default one on
 * demand. Initialize loads the local configuration that RemoteConfigValue answers from; recording
 * events does not depend on it. The holder and the clients take no locks.
 */
#include "engine/services/game_analytics.h"

#include <fstream>

#include "engine/assets/json_mapper.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/clock.h"

namespace engine {
namespace {

// The function-local static is built on first use, so a call made during another file's static
// initialisation still finds a constructed holder.
std::unique_ptr<GameAnalyticsClient>& Installed() {
    static std::unique_ptr<GameAnalyticsClient> client;
    return client;
}

const char* FlowName(ResourceFlow f) { return f == ResourceFlow::Source ? "source" : "sink"; }
const char* AdActionName(AdAction a) {
    switch (a) {
        case AdAction::Clicked: return "clicked";
        case AdAction::Show: return "show";
        case AdAction::FailedShow: return "failed_show";
        case AdAction::RewardReceived: return "reward_received";
    }
    return "?";
}
const char* AdTypeName(AdType t) {
    switch (t) {
        case AdType::RewardedVideo: return "rewarded_video";
        case AdType::Interstitial: return "interstitial";
        case AdType::Banner: return "banner";
        case AdType::AppOpen: return "app_open";
    }
    return "?";
}

}  // namespace

const char* ToString(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "?";
}

// The reference lasts only until InstallGameAnalytics replaces the client, so fetch it again
// rather than storing it across an install. The client made here has not been initialised.
GameAnalyticsClient& GameAnalytics() {
    auto& c = Installed();
    if (!c) c = std::make_unique<DesktopGameAnalytics>("");
    return *c;
}

// The previous client is destroyed here together with the events it kept in memory. Installing
// null makes the next GameAnalytics() call create a default client.
void InstallGameAnalytics(std::unique_ptr<GameAnalyticsClient> client) {
    Installed() = std::move(client);
}

DesktopGameAnalytics::DesktopGameAnalytics(std::string logFile, std::string remoteConfigFile)
    : logFile_(std::move(logFile)), remoteConfigFile_(std::move(remoteConfigFile)) {}

void DesktopGameAnalytics::Initialize() {
    if (initialized_) return;
    // Set before the file is read, so a missing or malformed file still leaves the client
    // initialised and later calls do not try again.
    initialized_ = true;
    if (remoteConfigFile_.empty()) return;
    std::ifstream in(remoteConfigFile_);
    if (!in) return;  // no local remote configuration: every key answers its fallback
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto j = ParseJson(text, &error);
    // Valid JSON of another type leaves no parse error to report, so the type is named instead: a
    // file holding [1, 2] logs "found array".
    if (j && !j->is_object()) error = std::string("found ") + j->type_name();
    if (!j || !j->is_object()) {
        log::Error("{}: remote configuration is not a JSON object: {}", remoteConfigFile_, error);
        return;
    }
    remote_ = *j;
}

void DesktopGameAnalytics::Record(nlohmann::json event) {
    // Traced before the timestamp is added, so the trace entry carries no "ts" while the file and
    // memory copies do.
    Trace::Write("analytics", event);
    event["ts"] = Clock::UnixMillis();
    if (!logFile_.empty()) {
        // A run cut off mid-line (a crash, a full disk) leaves a torn last line: the next event
        // starts on a line of its own instead of being glued to it.
        bool torn = false;
        // Opening at the end makes tellg give the file size; a file of 120 bytes is then checked
        // at offset 119. A file that does not exist yet fails to open and counts as not torn.
        if (std::ifstream last(logFile_, std::ios::binary | std::ios::ate); last) {
            const std::streamoff size = last.tellg();
            char c = '\n';
            if (size > 0 && last.seekg(size - 1) && last.get(c)) torn = c != '\n';
        }
        std::ofstream out(logFile_, std::ios::app | std::ios::binary);
        if (out) {
            if (torn) out << "\n";
            // Indent -1 keeps the event on one line, and the replace handler substitutes invalid
            // UTF-8 where dump would otherwise throw.
            out << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
            // Pushes buffered bytes out now, so a failed write shows in the stream state tested
            // next.
            out.flush();
        }
        if (!out) {
            if (!writeWarned_) {
                log::Warn("analytics: cannot append to {}; its events are kept in memory only",
                          logFile_);
            }
            writeWarned_ = true;
        } else {
            writeWarned_ = false;
        }
    }
    events_.push_back(std::move(event));
    // Memory stays bounded in a long session; the file keeps everything.
    if (events_.size() > 10000) events_.erase(events_.begin(), events_.begin() + 5000);
}

void DesktopGameAnalytics::ProgressionEvent(ProgressionStatus status, const std::string& name,
                                            std::optional<int> score) {
    nlohmann::json e{{"kind", "progression"}, {"status", ToString(status)}, {"name", name}};
    if (score) e["score"] = *score;
    Record(std::move(e));
}

void DesktopGameAnalytics::DesignEvent(const std::string& eventId, std::optional<float> value,
                                       const nlohmann::json& customFields) {
    nlohmann::json e{{"kind", "design"}, {"id", eventId}};
    if (value) e["value"] = *value;
    // The default argument becomes JSON null, which is not an object, so "fields" is left out.
    if (customFields.is_object()) e["fields"] = customFields;
    Record(std::move(e));
}

void DesktopGameAnalytics::ResourceEvent(ResourceFlow flow, const std::string& currency,
                                         float amount, const std::string& itemType,
                                         const std::string& itemId) {
    Record({{"kind", "resource"}, {"flow", FlowName(flow)}, {"currency", currency},
            {"amount", amount}, {"itemType", itemType}, {"itemId", itemId}});
}

void DesktopGameAnalytics::BusinessEvent(const std::string& currency, int amountCents,
                                         const std::string& itemType, const std::string& itemId,
                                         const std::string& cartType, const std::string& receipt,
                                         const std::string& signature) {
    // The receipt and its signature are proof of purchase: recorded as present, not in clear.
    Record({{"kind", "business"}, {"currency", currency}, {"amount", amountCents},
            {"itemType", itemType}, {"itemId", itemId}, {"cartType", cartType},
            {"hasReceipt", !receipt.empty()}, {"hasSignature", !signature.empty()}});
}

void DesktopGameAnalytics::AdEvent(AdAction action, AdType type, const std::string& network,
                                   const std::string& placement) {
    Record({{"kind", "ad"}, {"action", AdActionName(action)}, {"adType", AdTypeName(type)},
            {"network", network}, {"placement", placement}});
}

std::string DesktopGameAnalytics::RemoteConfigValue(const std::string& key,
                                                    const std::string& fallback) {
    auto it = remote_.find(key);
    if (it == remote_.end()) return fallback;
    // Strings come back without quotes, other types as JSON text: 5 gives "5", and a key set to
    // null gives "null", not the fallback.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace engine

// engine/services — the game-analytics client: progression, design, resource, business and ad
// events, and remote configuration values.
//
// The game talks to the interface; the application installs the implementation (the desktop one
// below until a device build brings the service's own SDK). Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail };
enum class ResourceFlow { Source, Sink };
enum class AdAction { Clicked, Show, FailedShow, RewardReceived };
enum class AdType { RewardedVideo, Interstitial, Banner, AppOpen };

class GameAnalyticsClient {
public:
    virtual ~GameAnalyticsClient() = default;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ProgressionEvent(ProgressionStatus status, const std::string& name,
                                  std::optional<int> score = std::nullopt) = 0;
    virtual void DesignEvent(const std::string& eventId, std::optional<float> value = std::nullopt,
                             const nlohmann::json& customFields = nullptr) = 0;
    virtual void ResourceEvent(ResourceFlow flow, const std::string& currency, float amount,
                               const std::string& itemType, const std::string& itemId) = 0;
    virtual void BusinessEvent(const std::string& currency, int amountCents,
                               const std::string& itemType, const std::string& itemId,
                               const std::string& cartType, const std::string& receipt,
                               const std::string& signature) = 0;
    virtual void AdEvent(AdAction action, AdType type, const std::string& network,
                         const std::string& placement) = 0;
    // The remote configuration value of `key`, or `fallback` when the service has none.
    virtual std::string RemoteConfigValue(const std::string& key, const std::string& fallback) = 0;
    virtual bool RemoteConfigsReady() const = 0;
};

// The installed client; a desktop client writing to nowhere until the application installs one.
GameAnalyticsClient& GameAnalytics();
void InstallGameAnalytics(std::unique_ptr<GameAnalyticsClient> client);

// The desktop client: appends every event as a JSON line to a file (`analytics.jsonl` in the
// profile folder), keeps them in memory for tests, writes them to the trace as
// {"ev":"analytics",...}, and serves remote configuration from a local JSON object file.
class DesktopGameAnalytics final : public GameAnalyticsClient {
public:
    // `logFile` may be empty (memory only); `remoteConfigFile` may be empty or missing.
    DesktopGameAnalytics(std::string logFile, std::string remoteConfigFile = {});

    void Initialize() override;
    bool IsInitialized() const override { return initialized_; }
    void ProgressionEvent(ProgressionStatus status, const std::string& name,
                          std::optional<int> score) override;
    void DesignEvent(const std::string& eventId, std::optional<float> value,
                     const nlohmann::json& customFields) override;
    void ResourceEvent(ResourceFlow flow, const std::string& currency, float amount,
                       const std::string& itemType, const std::string& itemId) override;
    void BusinessEvent(const std::string& currency, int amountCents, const std::string& itemType,
                       const std::string& itemId, const std::string& cartType,
                       const std::string& receipt, const std::string& signature) override;
    void AdEvent(AdAction action, AdType type, const std::string& network,
                 const std::string& placement) override;
    std::string RemoteConfigValue(const std::string& key, const std::string& fallback) override;
    bool RemoteConfigsReady() const override { return initialized_; }

    const std::vector<nlohmann::json>& Events() const { return events_; }

private:
    void Record(nlohmann::json event);

    std::string logFile_;
    std::string remoteConfigFile_;
    bool writeWarned_ = false;  // one warning per run of failed appends
    nlohmann::json remote_ = nlohmann::json::object();
    bool initialized_ = false;
    std::vector<nlohmann::json> events_;
};

const char* ToString(ProgressionStatus s);

}  // namespace engine

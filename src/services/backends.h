// The backends of the three online services, shaped like the operations the game uses, and the bundle in
// which the program hands them to the facades (GPSManager, AdManager, FirebaseInit).
//
// Answers come through callbacks, at once or later, on any thread; the facades bring them to the main thread
// (CallbackInbox). A request that cannot be made at all returns false where the operation says so.
//
// Backends: ScriptedGameServices / ScriptedAds / ScriptedAnalytics (scripted_backends.h) for tests and the
// headless runner; DesktopGameServices / DesktopAds / DesktopAnalytics (desktop_backends.h) for the game on
// the desktop, where none of the services exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlune {

// --- Game services: sign-in, achievements, leaderboards ---

enum class SignInStatus { Success, InternalError, Canceled };
std::string_view SignInStatusName(SignInStatus status);

class GameServicesBackend {
 public:
  virtual ~GameServicesBackend() = default;
  // Starts a sign-in attempt; the callback is called once per attempt. False when the request could not be
  // made.
  virtual bool Authenticate(std::function<void(SignInStatus)> onResult) = 0;
  // Reports an achievement's progress in percent (100 unlocks it); the callback gets the success flag. False
  // when the request could not be made (the callback is then never called).
  virtual bool ReportProgress(std::string_view achievementId, double progress,
                              std::function<void(bool)> onResult) = 0;
  // Advances an incremental achievement; a report that cannot be made answers false.
  virtual void IncrementAchievement(std::string_view achievementId, int steps,
                                    std::function<void(bool)> onResult) = 0;
  // Reports a score; a report that cannot be made answers false.
  virtual void ReportScore(std::int64_t score, std::string_view leaderboardId,
                           std::function<void(bool)> onResult) = 0;
  // Opens the service's own screens. False when the screen could not be shown.
  virtual bool ShowAchievementsUI() = 0;
  virtual bool ShowLeaderboardUI() = 0;

  // The game's own achievements and high-score screens, which a platform without the service shows in place
  // of the service's screens (the layout hands them over once built).
  struct OwnScreens {
    std::function<void()> achievements;
    std::function<void()> highScores;
  };
  void SetOwnScreens(OwnScreens screens) { ownScreens_ = std::move(screens); }

 protected:
  // Opens one of the game's own screens; false when the layout handed over none.
  static bool Open(const std::function<void()>& screen) {
    if (!screen) return false;
    screen();
    return true;
  }
  OwnScreens ownScreens_;
};

// --- Advertising: interstitial advertisements ---

// The handlers of one advertisement's events. Any of them may be empty.
struct AdEventHandlers {
  std::function<void(std::int64_t value, std::string currencyCode)> paid;
  std::function<void()> impressionRecorded;
  std::function<void()> clicked;
  std::function<void()> fullScreenContentOpened;
  std::function<void()> fullScreenContentClosed;
  std::function<void(std::string error)> fullScreenContentFailed;
};

// One loaded interstitial. Its events go to every set of handlers added, in the order they were added (like
// the service's multicast events: adding the same handlers twice calls them twice). A handler may destroy the
// advertisement that raised the event.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual bool CanShowAd() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
  // Printable response information; empty when there is none.
  virtual std::string ResponseInfo() const = 0;
  virtual void AddEventHandlers(AdEventHandlers handlers) = 0;
};

struct AdRequestConfiguration {
  int tagForChildDirectedTreatment = -1;  // -1: unspecified
  int tagForUnderAgeOfConsent = -1;       // -1: unspecified
  std::vector<std::string> testDeviceIds;
};

struct AdRequest {
  std::vector<std::string> keywords;
};

class AdsBackend {
 public:
  using LoadCallback =
      std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<std::string> error)>;

  virtual ~AdsBackend() = default;
  // With true, every advertising callback (initialisation, load, advertisement events) comes on the main
  // thread.
  virtual void SetRaiseEventsOnMainThread(bool onMainThread) = 0;
  virtual void SetRequestConfiguration(const AdRequestConfiguration& configuration) = 0;
  // The callback is called once, when initialisation ends.
  virtual void Initialize(std::function<void()> onComplete) = 0;
  // Exactly one answer per load: an advertisement, or none with an error (or, rarely, none without one).
  virtual void LoadInterstitial(std::string_view adUnitId, const AdRequest& request,
                                LoadCallback onLoaded) = 0;
};

// --- Analytics ---

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther,
};
std::string_view DependencyStatusName(DependencyStatus status);
// The status of a name as DependencyStatusName writes it; nothing for an unknown name.
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name);

// The service's default application instance, kept by FirebaseInit; owned by the backend.
class AnalyticsApp {
 public:
  virtual ~AnalyticsApp() = default;
  virtual std::string Name() const = 0;
};

class AnalyticsBackend {
 public:
  virtual ~AnalyticsBackend() = default;
  // Checks (and where it can, fixes) what the service needs; one answer with the status.
  virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> onResult) = 0;
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual AnalyticsApp* DefaultInstance() = 0;
  // Logs an event without parameters. False when the call failed.
  virtual bool LogEvent(std::string_view name) = 0;
};

// What the program hands to the layout, which wires each facade to its backend before Scene::Load.
struct ServiceBackends {
  GameServicesBackend& gameServices;
  AdsBackend& ads;
  AnalyticsBackend& analytics;
};

}  // namespace vorlune

// The backends the desktop and the browser game ship. None of the online services exists there: sign-in
// answers that it is not available, every advertisement load fails with a clear error, the analytics check
// reports the service unavailable and event logging fails. Every answer comes at once, on the caller's
// thread, so the facades write the outcomes to their logs exactly as on a phone whose service is down. The
// service's own screens are the game's: its achievements screen and its high scores.
#pragma once

#include <string>
#include <vector>

#include "services/backends.h"

namespace vorlune {

class DesktopGameServices : public GameServicesBackend {
 public:
  bool Authenticate(std::function<void(SignInStatus)> onResult) override;
  bool ReportProgress(std::string_view achievementId, double progress,
                      std::function<void(bool)> onResult) override;
  void IncrementAchievement(std::string_view achievementId, int steps,
                            std::function<void(bool)> onResult) override;
  void ReportScore(std::int64_t score, std::string_view leaderboardId,
                   std::function<void(bool)> onResult) override;
  bool ShowAchievementsUI() override { return Open(ownScreens_.achievements); }
  bool ShowLeaderboardUI() override { return Open(ownScreens_.highScores); }
};

class DesktopAds : public AdsBackend {
 public:
  static constexpr std::string_view kLoadError = "advertising is not available in this version of the game";

  void SetRaiseEventsOnMainThread(bool /*onMainThread*/) override {}
  void SetRequestConfiguration(const AdRequestConfiguration& /*configuration*/) override {}
  void Initialize(std::function<void()> onComplete) override;
  void LoadInterstitial(std::string_view adUnitId, const AdRequest& request, LoadCallback onLoaded) override;
};

class DesktopAnalytics : public AnalyticsBackend {
 public:
  void CheckAndFixDependencies(std::function<void(DependencyStatus)> onResult) override;
  void SetAnalyticsCollectionEnabled(bool /*enabled*/) override {}
  AnalyticsApp* DefaultInstance() override { return nullptr; }
  bool LogEvent(std::string_view /*name*/) override { return false; }
};

// The headless runner's commands that make its scripted backends answer as these do (for a recording).
std::vector<std::string> DesktopBackendsScript();

// The three desktop backends, owned together, and handed out as one bundle.
struct DesktopBackends {
  DesktopGameServices gameServices;
  DesktopAds ads;
  DesktopAnalytics analytics;

  ServiceBackends Backends() { return ServiceBackends{gameServices, ads, analytics}; }
};

}  // namespace vorlune

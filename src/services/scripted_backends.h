// Scriptable backends of the online services, for tests and the headless runner. Each request is recorded as
// a trace line (`<time> <kind> <fields>`), and each answer is scripted beforehand.
//
// Trace lines (identifiers and unit ids are printed bare, free texts quoted):
//   gps authenticate [refused]                  sign-in requested (refused: the request itself failed)
//   gps report-progress ID PROGRESS [refused]   achievement progress, PROGRESS with one decimal ("100.0")
//   gps increment ID STEPS                      incremental achievement advanced
//   gps report-score ID SCORE                   score posted to leaderboard ID
//   gps show-achievements [refused]             the service's achievements screen
//   gps show-leaderboards [refused]             the service's leaderboards screen
//   ads events-on-main-thread true|false
//   ads configure child=N under-age=N test-devices="A","B"...
//   ads initialise
//   ads load UNIT keywords="K"...               an interstitial requested for ad unit UNIT
//   ads attach-handlers adN                     a set of event handlers attached to advertisement N
//   ads show adN
//   ads destroy adN
//   analytics check-dependencies
//   analytics collection on|off
//   analytics default-instance
//   analytics log-event NAME [refused]          an event logged (refused: the call failed)
//
// Answers: every answer is decided when its request is made, from the settings at that moment. With
// `answerAtOnce` (the default) it is delivered inside the request; otherwise it waits until DeliverNext or
// DeliverPending is called, which may happen on any thread. Advertisement events (opened, closed, ...) are
// not answers: they happen when a test or the runner raises them on an advertisement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/threads.h"
#include "services/backends.h"

namespace vorlune {

// Holds the answers that are not delivered at once.
class ScriptedAnswers {
 public:
  bool answerAtOnce = true;

  std::size_t PendingCount() const;
  // Delivers the oldest waiting answer; false when none waits.
  bool DeliverNext();
  // Delivers the answers waiting now, oldest first (answers their delivery causes keep waiting); their count.
  std::size_t DeliverPending();

 protected:
  ScriptedAnswers() = default;
  ~ScriptedAnswers() = default;
  void Answer(std::function<void()> answer);

 private:
  mutable PlainLock mutex_;
  std::deque<std::function<void()>> pending_;
};

class ScriptedGameServices : public GameServicesBackend, public ScriptedAnswers {
 public:
  explicit ScriptedGameServices(Trace& trace) : trace_(&trace) {}

  SignInStatus signInStatus = SignInStatus::Success;  // the answer to each sign-in
  bool refuseSignIn = false;                          // sign-in requests fail
  bool refuseProgressReports = false;                 // progress report requests fail
  bool reportsSucceed = true;                         // the answer to progress, increment and score reports
  // How "show the service's screen" is answered: shown, refused, or by the game's own screen (as where the
  // service does not exist).
  enum class Screens { Open, Refuse, Own };
  Screens screens = Screens::Open;

  bool Authenticate(std::function<void(SignInStatus)> onResult) override;
  bool ReportProgress(std::string_view achievementId, double progress,
                      std::function<void(bool)> onResult) override;
  void IncrementAchievement(std::string_view achievementId, int steps,
                            std::function<void(bool)> onResult) override;
  void ReportScore(std::int64_t score, std::string_view leaderboardId,
                   std::function<void(bool)> onResult) override;
  bool ShowAchievementsUI() override;
  bool ShowLeaderboardUI() override;

 private:
  bool ShowScreen(std::string fields, const std::function<void()>& own);

  Trace* trace_;
};

class ScriptedInterstitial : public InterstitialAd {
 public:
  ScriptedInterstitial(Trace& trace, int number, bool canShow)
      : trace_(&trace), number_(number), canShow_(canShow) {}

  // Showable until it is shown or destroyed (and only when the backend let it be).
  bool CanShowAd() const override { return canShow_ && !shown_ && !destroyed_; }
  void Show() override;
  void Destroy() override;
  std::string ResponseInfo() const override { return "scripted ad" + std::to_string(number_); }
  void AddEventHandlers(AdEventHandlers handlers) override;

  // Lets a test make a loaded advertisement showable or not.
  void SetCanShow(bool canShow) { canShow_ = canShow; }

  int Number() const { return number_; }
  bool Shown() const { return shown_; }
  bool Destroyed() const { return destroyed_; }
  std::size_t HandlerSets() const { return handlers_.size(); }

  // The advertisement's events, to every set of handlers in turn; nothing once it is destroyed.
  void RaisePaid(std::int64_t value, const std::string& currencyCode);
  void RaiseImpressionRecorded();
  void RaiseClicked();
  void RaiseOpened();
  void RaiseClosed();
  void RaiseFailedToOpen(const std::string& error);

 private:
  template <typename Call>
  void Raise(Call call);

  Trace* trace_;
  int number_;
  bool canShow_;
  bool shown_ = false;
  bool destroyed_ = false;
  std::vector<AdEventHandlers> handlers_;
};

class ScriptedAds : public AdsBackend, public ScriptedAnswers {
 public:
  explicit ScriptedAds(Trace& trace) : trace_(&trace) {}

  // When set, every load fails with this error text; otherwise loads succeed.
  std::optional<std::string> loadError;
  // Whether loaded advertisements can be shown.
  bool loadedAdsCanShow = true;

  void SetRaiseEventsOnMainThread(bool onMainThread) override;
  void SetRequestConfiguration(const AdRequestConfiguration& configuration) override;
  void Initialize(std::function<void()> onComplete) override;
  void LoadInterstitial(std::string_view adUnitId, const AdRequest& request, LoadCallback onLoaded) override;

  // Every advertisement made so far, numbered from 1.
  const std::vector<std::shared_ptr<ScriptedInterstitial>>& Ads() const { return ads_; }
  // The advertisement shown last, while it is not destroyed; null otherwise.
  ScriptedInterstitial* ShownAd() const;
  // The shown advertisement is closed, or fails to open; false when none is shown.
  bool CloseShownAd();
  bool FailShownAd(const std::string& error);

 private:
  Trace* trace_;
  std::vector<std::shared_ptr<ScriptedInterstitial>> ads_;
};

class ScriptedAnalytics : public AnalyticsBackend, public ScriptedAnswers {
 public:
  explicit ScriptedAnalytics(Trace& trace) : trace_(&trace) {}

  DependencyStatus dependencyStatus = DependencyStatus::Available;  // the answer to the dependency check
  bool failLogEvent = false;                                        // event logging fails

  void CheckAndFixDependencies(std::function<void(DependencyStatus)> onResult) override;
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  AnalyticsApp* DefaultInstance() override;
  bool LogEvent(std::string_view name) override;

  bool CollectionEnabled() const { return collectionEnabled_; }

 private:
  class App : public AnalyticsApp {
   public:
    std::string Name() const override { return "[DEFAULT]"; }
  };

  Trace* trace_;
  App app_;
  bool collectionEnabled_ = false;
};

// The three scripted backends, owned together, and handed out as one bundle.
struct ScriptedBackends {
  explicit ScriptedBackends(Trace& trace) : gameServices(trace), ads(trace), analytics(trace) {}
  ScriptedGameServices gameServices;
  ScriptedAds ads;
  ScriptedAnalytics analytics;

  ServiceBackends Backends() { return ServiceBackends{gameServices, ads, analytics}; }
};

}  // namespace vorlune

/*
 * Stands in for the game, advertising and analytics services by writing a trace line for each
 * request and handing back results settled beforehand by public settings. A request records its
 * line first, then either refuses through its return value or passes a closure to the shared
 * answer queue, which runs it at once or holds it for later delivery. Results are copied into that
 * closure when the request is made, so changing a setting afterwards leaves waiting answers as
 * they were. Advertisement events bypass the queue and run their handlers directly in the raising
 * call.
 */
#include "services/scripted_backends.h"

#include <cstdio>
#include <utility>

namespace vorlune {

namespace {

std::string Refused(std::string fields, bool refused) {
  if (refused) fields += " refused";
  return fields;
}

// Joins the quoted texts with commas and no spaces, so A and B become "A","B"; an empty list
// leaves nothing after the equals sign in the trace line.
std::string QuotedList(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) {
    if (!out.empty()) out += ',';
    out += Trace::Quote(t);
  }
  return out;
}

}  // namespace

// --- ScriptedAnswers ---

std::size_t ScriptedAnswers::PendingCount() const {
  ScopedLock lock(mutex_);
  return pending_.size();
}

// An answer delivered at once runs on the requesting thread without touching the queue. Answers
// that were already waiting when answerAtOnce is switched on stay there, so a newer one can
// overtake them.
void ScriptedAnswers::Answer(std::function<void()> answer) {
  if (answerAtOnce) {
    answer();
    return;
  }
  ScopedLock lock(mutex_);
  pending_.push_back(std::move(answer));
}

bool ScriptedAnswers::DeliverNext() {
  std::function<void()> answer;
  {
    ScopedLock lock(mutex_);
    if (pending_.empty()) return false;
    answer = std::move(pending_.front());
    pending_.pop_front();
  }
  // Runs after the lock is released, because the answer may make a new request, whose own answer
  // would take the same lock to join the queue.
  answer();
  return true;
}

std::size_t ScriptedAnswers::DeliverPending() {
  std::deque<std::function<void()>> batch;
  {
    ScopedLock lock(mutex_);
    // Taking the whole queue in one swap bounds the work: if three answers wait and the first
    // causes another request that has to wait, this call delivers three, returns 3 and leaves one
    // pending.
    batch.swap(pending_);
  }
  for (auto& answer : batch)
    answer();
  return batch.size();
}

// --- ScriptedGameServices ---

bool ScriptedGameServices::Authenticate(std::function<void(SignInStatus)> onResult) {
  trace_->Add("gps", Refused("authenticate", refuseSignIn));
  // A refusal is told by the return value alone: onResult is dropped and never called, so callers
  // must handle false themselves.
  if (refuseSignIn) return false;
  Answer([onResult = std::move(onResult), status = signInStatus] { onResult(status); });
  return true;
}

bool ScriptedGameServices::ReportProgress(std::string_view achievementId, double progress,
                                          std::function<void(bool)> onResult) {
  char value[32];
  std::snprintf(value, sizeof value, "%.1f", progress);
  trace_->Add("gps",
              Refused("report-progress " + std::string(achievementId) + " " + value, refuseProgressReports));
  if (refuseProgressReports) return false;
  Answer([onResult = std::move(onResult), ok = reportsSucceed] { onResult(ok); });
  return true;
}

void ScriptedGameServices::IncrementAchievement(std::string_view achievementId, int steps,
                                                std::function<void(bool)> onResult) {
  trace_->Add("gps", "increment " + std::string(achievementId) + " " + std::to_string(steps));
  Answer([onResult = std::move(onResult), ok = reportsSucceed] { onResult(ok); });
}

void ScriptedGameServices::ReportScore(std::int64_t score, std::string_view leaderboardId,
                                       std::function<void(bool)> onResult) {
  trace_->Add("gps", "report-score " + std::string(leaderboardId) + " " + std::to_string(score));
  Answer([onResult = std::move(onResult), ok = reportsSucceed] { onResult(ok); });
}

// With Own, the outcome is whatever opening the game's own screen returns. Otherwise nothing is
// displayed, and the result is true for Open and false for Refuse.
bool ScriptedGameServices::ShowScreen(std::string fields, const std::function<void()>& own) {
  if (screens == Screens::Own) {
    trace_->Add("gps", fields + " own");
    return Open(own);
  }
  trace_->Add("gps", Refused(std::move(fields), screens == Screens::Refuse));
  return screens != Screens::Refuse;
}

bool ScriptedGameServices::ShowAchievementsUI() {
  return ShowScreen("show-achievements", ownScreens_.achievements);
}

bool ScriptedGameServices::ShowLeaderboardUI() {
  return ShowScreen("show-leaderboards", ownScreens_.highScores);
}

// --- ScriptedInterstitial ---

void ScriptedInterstitial::Show() {
  // Showing raises no opened event; a test does that separately with RaiseOpened. The shown mark
  // is never taken back, so an advertisement can't become showable again.
  trace_->Add("ads", "show ad" + std::to_string(number_));
  shown_ = true;
}

void ScriptedInterstitial::Destroy() {
  trace_->Add("ads", "destroy ad" + std::to_string(number_));
  destroyed_ = true;
  handlers_.clear();
}

void ScriptedInterstitial::AddEventHandlers(AdEventHandlers handlers) {
  trace_->Add("ads", "attach-handlers ad" + std::to_string(number_));
  handlers_.push_back(std::move(handlers));
}

// Destruction is checked once, before the walk. If the first of two handler sets destroys the
// advertisement, the second still receives this event from the copy, and later events reach
// nobody.
template <typename Call>
void ScriptedInterstitial::Raise(Call call) {
  if (destroyed_) return;
  // A handler may destroy this advertisement: walk a copy.
  const std::vector<AdEventHandlers> sets = handlers_;
  for (const AdEventHandlers& h : sets)
    call(h);
}

void ScriptedInterstitial::RaisePaid(std::int64_t value, const std::string& currencyCode) {
  Raise([&](const AdEventHandlers& h) {
    if (h.paid) h.paid(value, currencyCode);
  });
}

void ScriptedInterstitial::RaiseImpressionRecorded() {
  Raise([](const AdEventHandlers& h) {
    if (h.impressionRecorded) h.impressionRecorded();
  });
}

void ScriptedInterstitial::RaiseClicked() {
  Raise([](const AdEventHandlers& h) {
    if (h.clicked) h.clicked();
  });
}

void ScriptedInterstitial::RaiseOpened() {
  Raise([](const AdEventHandlers& h) {
    if (h.fullScreenContentOpened) h.fullScreenContentOpened();
  });
}

void ScriptedInterstitial::RaiseClosed() {
  Raise([](const AdEventHandlers& h) {
    if (h.fullScreenContentClosed) h.fullScreenContentClosed();
  });
}

void ScriptedInterstitial::RaiseFailedToOpen(const std::string& error) {
  Raise([&](const AdEventHandlers& h) {
    if (h.fullScreenContentFailed) h.fullScreenContentFailed(error);
  });
}

// --- ScriptedAds ---

void ScriptedAds::SetRaiseEventsOnMainThread(bool onMainThread) {
  trace_->Add("ads", std::string("events-on-main-thread ") + (onMainThread ? "true" : "false"));
}

void ScriptedAds::SetRequestConfiguration(const AdRequestConfiguration& configuration) {
  trace_->Add("ads", "configure child=" + std::to_string(configuration.tagForChildDirectedTreatment) +
                         " under-age=" + std::to_string(configuration.tagForUnderAgeOfConsent) +
                         " test-devices=" + QuotedList(configuration.testDeviceIds));
}

void ScriptedAds::Initialize(std::function<void()> onComplete) {
  trace_->Add("ads", "initialise");
  Answer(std::move(onComplete));
}

void ScriptedAds::LoadInterstitial(std::string_view adUnitId, const AdRequest& request,
                                   LoadCallback onLoaded) {
  trace_->Add("ads", "load " + std::string(adUnitId) + " keywords=" + QuotedList(request.keywords));
  // A failed load creates no advertisement and uses up no number: after one failure, the first
  // successful load is still ad1.
  if (loadError) {
    Answer([onLoaded = std::move(onLoaded), error = *loadError] { onLoaded(nullptr, error); });
    return;
  }
  auto ad =
      std::make_shared<ScriptedInterstitial>(*trace_, static_cast<int>(ads_.size()) + 1, loadedAdsCanShow);
  // The list shares ownership and is filled at request time, so an advertisement is listed even
  // while its load answer is waiting, and it outlives the game's release of its pointer.
  ads_.push_back(ad);
  Answer([onLoaded = std::move(onLoaded), ad = std::shared_ptr<InterstitialAd>(ad)] {
    onLoaded(ad, std::nullopt);
  });
}

ScriptedInterstitial* ScriptedAds::ShownAd() const {
  for (auto it = ads_.rbegin(); it != ads_.rend(); ++it) {
    // The search runs from the newest load back, and the first advertisement ever shown decides.
    // If ad1 and ad2 were both shown and ad2 is destroyed, the result is null, not ad1.
    if ((*it)->Shown()) return (*it)->Destroyed() ? nullptr : it->get();
  }
  return nullptr;
}

bool ScriptedAds::CloseShownAd() {
  ScriptedInterstitial* ad = ShownAd();
  if (ad == nullptr) return false;
  // Closing doesn't clear the shown mark, so unless a handler destroys the advertisement, a second
  // call finds it again and raises the event once more.
  ad->RaiseClosed();
  return true;
}

bool ScriptedAds::FailShownAd(const std::string& error) {
  ScriptedInterstitial* ad = ShownAd();
  if (ad == nullptr) return false;
  ad->RaiseFailedToOpen(error);
  return true;
}

// --- ScriptedAnalytics ---

void ScriptedAnalytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> onResult) {
  trace_->Add("analytics", "check-dependencies");
  Answer([onResult = std::move(onResult), status = dependencyStatus] { onResult(status); });
}

void ScriptedAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
  trace_->Add("analytics", std::string("collection ") + (enabled ? "on" : "off"));
  collectionEnabled_ = enabled;
}

AnalyticsApp* ScriptedAnalytics::DefaultInstance() {
  trace_->Add("analytics", "default-instance");
  // Points at a member of this backend, so it's the same object on each call, and callers must
  // neither delete it nor keep it longer than the backend.
  return &app_;
}

bool ScriptedAnalytics::LogEvent(std::string_view name) {
  trace_->Add("analytics", Refused("log-event " + std::string(name), failLogEvent));
  return !failLogEvent;
}

}  // namespace vorlune

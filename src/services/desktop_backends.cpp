/*
 * Runs each callback inside the request itself, so a caller has its answer before the call
 * returns; apart from the plain end of the ads initialisation, that answer is a failure.
 */
#include "services/desktop_backends.h"

namespace vorlune {

bool DesktopGameServices::Authenticate(std::function<void(SignInStatus)> onResult) {
  onResult(SignInStatus::InternalError);
  // True says that the request was made, not that it succeeded, so GPSManager logs the status it
  // received instead of its request error.
  return true;
}

bool DesktopGameServices::ReportProgress(std::string_view /*achievementId*/, double /*progress*/,
                                         std::function<void(bool)> onResult) {
  onResult(false);
  return true;
}

void DesktopGameServices::IncrementAchievement(std::string_view /*achievementId*/, int /*steps*/,
                                               std::function<void(bool)> onResult) {
  onResult(false);
}

void DesktopGameServices::ReportScore(std::int64_t /*score*/, std::string_view /*leaderboardId*/,
                                      std::function<void(bool)> onResult) {
  onResult(false);
}

void DesktopAds::Initialize(std::function<void()> onComplete) {
  onComplete();
}

void DesktopAds::LoadInterstitial(std::string_view /*adUnitId*/, const AdRequest& /*request*/,
                                  LoadCallback onLoaded) {
  onLoaded(nullptr, std::string(kLoadError));
}

void DesktopAnalytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> onResult) {
  onResult(DependencyStatus::UnavailableOther);
}

std::vector<std::string> DesktopBackendsScript() {
  // These lines must change together with the answers given by the three classes; the
  // advertisement error is built from kLoadError so that its wording cannot drift.
  return {"gps sign-in error",
          "gps reports fail",
          "gps screens own",
          "ads load fail " + std::string(DesktopAds::kLoadError),
          "analytics dependencies UnavailableOther",
          "analytics log-event fail"};
}

}  // namespace vorlune

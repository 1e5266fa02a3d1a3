#include "services/desktop_backends.h"

#include <gtest/gtest.h>

#include "service_world.h"
#include "services/ad_manager.h"
#include "services/analytics.h"
#include "services/gps_manager.h"

namespace vorlune::testing {
namespace {

// On the desktop every service is missing: each facade says so in its log, and nothing else happens; the
// service's screens are the game's own.
TEST(DesktopBackends, EveryServiceReportsItselfUnavailable) {
  ServiceWorld w;
  DesktopBackends desktop;
  const ServiceBackends backends = desktop.Backends();

  auto& gps = w.root.AddChild("GPSManager").Add<GPSManager>();
  gps.backend = &backends.gameServices;
  gps.localAchievementTemplate = &BuildAchievementPopupTemplate(w.root, 540.0f, 300.0f);
  gps.localAchievementParent = &w.root;
  auto& ads = w.root.AddChild("AdManager").Add<AdManager>();
  ads.backend = &backends.ads;
  ads.displayObject = &w.root.AddChild("displayObject");
  ads.gamesPlayedReachedSetpoint = &w.setpoint;
  auto& firebase = w.root.AddChild("FirebaseInit").Add<FirebaseInit>();
  firebase.backend = &backends.analytics;
  int achievementsShown = 0, highScoresShown = 0;
  desktop.gameServices.SetOwnScreens({[&] { ++achievementsShown; }, [&] { ++highScoresShown; }});
  w.scene.Load();

  EXPECT_EQ(w.Count(Diag("GPSAuthentication: isConnected==False | status==InternalError")), 1u);
  EXPECT_EQ(w.Count(Error("interstitial ad failed to load an ad with error : " +
                          std::string(DesktopAds::kLoadError))),
            1u);
  EXPECT_EQ(w.Count(Error("Could not resolve all Firebase dependencies: UnavailableOther")), 1u);

  firebase.LogGameplayEvent(0, 1, 1);
  EXPECT_EQ(w.Count(Diag("**Firebase LogEvent Failed.")), 1u);
  w.setpoint.Raise();
  EXPECT_EQ(w.Count(Error("Interstitial ad is not ready yet.")), 1u);
  EXPECT_FALSE(ads.displayObject->ActiveSelf());
  gps.ShowLeaderboards();
  gps.ShowAchievements();
  // Each asks for sign-in again first, as where the service is down, then opens the game's own screen.
  EXPECT_EQ(w.Count(Diag("GPSAuthentication: isConnected==False | status==InternalError")), 3u);
  EXPECT_EQ(highScoresShown, 1);
  EXPECT_EQ(achievementsShown, 1);
  EXPECT_EQ(w.Count(Diag("*Error in ShowLeaderboards()")), 0u);
  EXPECT_EQ(w.Count(Diag("*Error in ShowAchievements()")), 0u);

  // Before the layout handed its screens over, showing one fails as the service's would.
  DesktopBackends bare;
  EXPECT_FALSE(bare.gameServices.ShowLeaderboardUI());
}

}  // namespace
}  // namespace vorlune::testing

/*
 * Runs AdManager against a scripted ad service and compares the trace line by line, so the order
 * of calls is checked as well as their number. Loading the scene configures and initialises the
 * service and requests one ad. Raising the setpoint shows the display object and offers the ad
 * that is held; when that ad closes or fails to open, it is destroyed, the next is requested and
 * the display is hidden. The service's answers must be scripted before the scene loads, because
 * the first request is made then.
 */
#include "services/ad_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "service_world.h"

namespace vorlune::testing {
namespace {

using ::testing::ElementsAre;

// The trace line of one request for the production unit, as it appears at the start and after each
// ad that has ended.
const std::string kLoad = "ads load prod-unit keywords=\"Vorlune\"";

struct AdWorld : ServiceWorld {
  AdManager* manager = nullptr;
  Element* display = nullptr;

  // The script runs before anything else, so that the requests made during Load() already meet the
  // wanted answers. The trace is cleared just before Load(), which makes the first line seen the
  // manager's own.
  explicit AdWorld(const std::function<void(ScriptedAds&)>& script = {}, bool testing = false) {
    if (script) script(ads);
    Element& e = root.AddChild("AdManager");
    manager = &e.Add<AdManager>(testing);
    manager->backend = &ads;
    manager->adUnitID_InterstitialAd = "prod-unit";
    manager->adUnitID_InterstitialAd_Test = "test-unit";
    manager->gamesPlayedReachedSetpoint = &setpoint;
    display = &root.AddChild("displayObject");
    display->SetActive(false);
    manager->displayObject = display;
    hp.trace.Clear();
    scene.Load();
  }
  // Ads are numbered from 1 in the order they are loaded, while Ads() counts from 0: Loaded(2)
  // belongs to Ads().at(1).
  std::string Loaded(int n) const {
    return Info("Interstitial ad loaded with response : scripted ad" + std::to_string(n));
  }
};

TEST(AdManager, StartConfiguresTheServiceAndLoadsAFirstAd) {
  AdWorld w;
  EXPECT_THAT(w.Lines(), ElementsAre("ads events-on-main-thread true",
                                     "ads configure child=-1 under-age=-1 "
                                     "test-devices=\"SIMULATOR\",\"3A7F2C9E5B1D48A6C0E9F7B24D6A1C85\"",
                                     "ads initialise", kLoad, w.Loaded(1)));
  EXPECT_EQ(w.manager->mInterstitialAd, w.ads.Ads().at(0));
}

TEST(AdManager, SetpointShowsTheLoadedAdAndItsCloseLoadsTheNext) {
  AdWorld w;
  // Mark() remembers the present end of the trace, and Lines(mark) returns only what came after
  // it.
  std::size_t mark = w.Mark();
  w.setpoint.Raise();
  EXPECT_THAT(w.Lines(mark),
              ElementsAre("show displayObject", Info("Calling ShowInterstitialAd"), "ads attach-handlers ad1",
                          Info("Showing interstitial ad."), "ads show ad1"));
  EXPECT_TRUE(w.display->ActiveSelf());

  mark = w.Mark();
  // Closing runs the handlers attached before the show. The old ad is destroyed before the next is
  // requested, and the display is hidden last.
  ASSERT_TRUE(w.ads.CloseShownAd());
  EXPECT_THAT(w.Lines(mark), ElementsAre(Info("Interstitial ad full screen content closed."),
                                         "ads destroy ad1", kLoad, w.Loaded(2), "hide displayObject"));
  EXPECT_EQ(w.manager->mInterstitialAd, w.ads.Ads().at(1));
}

TEST(AdManager, SetpointWhileTheFirstLoadRunsIsNotReadyAndHidesTheDisplayAgain) {
  // With answers held back, each DeliverNext() lets one through: first the end of initialisation,
  // which sends the load, and then the load itself.
  AdWorld w([](ScriptedAds& ads) { ads.answerAtOnce = false; });
  ASSERT_TRUE(w.ads.DeliverNext());  // initialisation ends; the load is on its way
  ASSERT_EQ(w.ads.PendingCount(), 1u);

  std::size_t mark = w.Mark();
  w.setpoint.Raise();
  EXPECT_THAT(w.Lines(mark), ElementsAre("show displayObject", Info("Calling ShowInterstitialAd"),
                                         Error("Interstitial ad is not ready yet."), "hide displayObject"));
  EXPECT_FALSE(w.display->ActiveSelf());

  // The load that was under way is still good: once it is delivered, the next setpoint shows ad1
  // without a new request.
  w.ads.DeliverPending();
  w.setpoint.Raise();
  EXPECT_EQ(w.Count("ads show ad1"), 1u);
  EXPECT_TRUE(w.display->ActiveSelf());
}

TEST(AdManager, FailedLoadLogsItsErrorAndLeavesNothingToShow) {
  AdWorld w([](ScriptedAds& ads) { ads.loadError = "No fill."; });
  EXPECT_EQ(w.Count(Error("interstitial ad failed to load an ad with error : No fill.")), 1u);
  EXPECT_EQ(w.manager->mInterstitialAd, nullptr);

  w.setpoint.Raise();
  EXPECT_EQ(w.Count(Error("Interstitial ad is not ready yet.")), 1u);
  EXPECT_EQ(w.Count("ads show"), 0u);
  // Count() also matches part of a line, so "ads load" covers requests for any unit.
  EXPECT_EQ(w.Count("ads load"), 1u);  // nothing is requested again until the scene starts again
}

TEST(AdManager, TestingBuildLoadsThePublishedTestUnitEveryTime) {
  AdWorld w({}, /*testing=*/true);
  w.setpoint.Raise();
  w.ads.CloseShownAd();
  // One request comes from the start and one from the close, and both must use the test unit.
  EXPECT_EQ(w.Count("ads load test-unit"), 2u);
  EXPECT_EQ(w.Count("ads load prod-unit"), 0u);
  // A fresh manager is used here because AdWorld overwrites the default unit with its own text.
  EXPECT_EQ(AdManager().adUnitID_InterstitialAd_Test, kPublishedTestInterstitialUnitId);
}

TEST(AdManager, AdOfferedTwiceCarriesOneSetOfHandlers) {
  // The ad loads but says it cannot be shown, so the first setpoint leaves it held. The same ad is
  // then allowed to show and is offered a second time.
  AdWorld w([](ScriptedAds& ads) { ads.loadedAdsCanShow = false; });
  w.setpoint.Raise();  // not ready yet
  w.ads.Ads().at(0)->SetCanShow(true);
  w.setpoint.Raise();
  ASSERT_EQ(w.Count("ads show ad1"), 1u);
  // A second set of handlers would answer one close twice, with two close lines and two requests.
  EXPECT_EQ(w.Count("ads attach-handlers ad1"), 1u);

  const std::size_t mark = w.Mark();
  w.ads.CloseShownAd();
  // One close line, one load, and the new ad is the one held.
  EXPECT_THAT(w.Lines(mark), ElementsAre(Info("Interstitial ad full screen content closed."),
                                         "ads destroy ad1", kLoad, w.Loaded(2), "hide displayObject"));
  EXPECT_EQ(w.manager->mInterstitialAd, w.ads.Ads().at(1));
}

TEST(AdManager, AdFailingToOpenIsLoggedReplacedAndTheDisplayHidden) {
  AdWorld w;
  w.setpoint.Raise();
  const std::size_t mark = w.Mark();
  // A failure to open takes the same path as a close, with an error in place of the information
  // line.
  ASSERT_TRUE(w.ads.FailShownAd("The ad was reused."));
  EXPECT_THAT(
      w.Lines(mark),
      ElementsAre(Error("Interstitial ad failed to open full screen content with error : The ad was reused."),
                  "ads destroy ad1", kLoad, w.Loaded(2), "hide displayObject"));
}

TEST(AdManager, OtherAdEventsAreLoggedAtInformationLevel) {
  AdWorld w;
  w.setpoint.Raise();
  ScriptedInterstitial& ad = *w.ads.ShownAd();
  const std::size_t mark = w.Mark();
  ad.RaiseOpened();
  ad.RaiseImpressionRecorded();
  // The amount is 2^53 + 1, which a double would round to 9007199254740992, so it has to stay an
  // integer all the way into the log.
  ad.RaisePaid(9007199254740993, "EUR");
  ad.RaiseClicked();
  EXPECT_THAT(w.Lines(mark), ElementsAre(Info("Interstitial ad full screen content opened."),
                                         Info("Interstitial ad recorded an impression."),
                                         Info("Interstitial ad paid 9007199254740993 EUR."),
                                         Info("Interstitial ad was clicked.")));
}

TEST(AdManager, HandlesTheSetpointOnlyWhileActive) {
  AdWorld w;
  w.manager->GetElement().SetActive(false);
  // Marked after the manager is switched off, so the lines of switching it off do not count.
  const std::size_t mark = w.Mark();
  w.setpoint.Raise();
  EXPECT_THAT(w.Lines(mark), ElementsAre());
  w.manager->GetElement().SetActive(true);
  w.setpoint.Raise();
  // Exactly one line: the setpoint raised while inactive is not made up for, and activating again
  // does not listen twice.
  EXPECT_EQ(w.Count("Calling ShowInterstitialAd"), 1u);
}

}  // namespace
}  // namespace vorlune::testing

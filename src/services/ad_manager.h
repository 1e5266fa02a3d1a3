// AdManager: keeps one interstitial advertisement loaded ahead, shows it when the game controller reports its
// games-played set point, and loads the next one once the shown one is closed or fails to open. Its messages
// go to the platform's console log only.
//
// Two differences from a plain reading of the advertising flow, both deliberate:
// - The event handlers are attached once per advertisement. Attaching them on every offer would give an
//   advertisement offered twice two sets, so its close would request two loads and the first loaded
//   advertisement would be overwritten without being destroyed.
// - When no advertisement is ready, `displayObject` is hidden again at once; only the close and failure
// handlers
//   would hide it otherwise, and with no advertisement shown neither ever runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/element.h"
#include "platform/event.h"
#include "prefs/service_ids.h"
#include "services/backends.h"
#include "services/callback_inbox.h"

namespace vorlune {

// Builds that load the published test advertisements define VORLUNE_ADS_TESTING=1.
#ifndef VORLUNE_ADS_TESTING
#define VORLUNE_ADS_TESTING 0
#endif
inline constexpr bool kAdsTestingBuild = VORLUNE_ADS_TESTING != 0;

// The interstitial unit that Google Mobile Ads publishes for tests.
inline constexpr std::string_view kPublishedTestInterstitialUnitId = "ca-app-pub-3940256099942544/1033173712";
// The keyword every ad request carries.
inline constexpr std::string_view kAdRequestKeyword = "Vorlune";

class AdManager : public ComponentOf<AdManager> {
 public:
  // The testing switch is fixed when the component is made (by the build), never by the layout.
  explicit AdManager(bool testingEnabled = kAdsTestingBuild) : TESTING_IS_ENABLED(testingEnabled) {}

  const bool TESTING_IS_ENABLED;

  // Configured by the layout.
  AdsBackend* backend = nullptr;
  std::string adUnitID_InterstitialAd{kInterstitialUnitIdAndroid};
  std::string adUnitID_InterstitialAd_Test{kPublishedTestInterstitialUnitId};
  Element* displayObject = nullptr;  // shown while an advertisement is being put up
  // The game controller's GamesPlayedReachedSetpoint; ShowInterstitialAd handles it while this is active.
  StaticEvent<>* gamesPlayedReachedSetpoint = nullptr;

  // The advertisement held: loaded, shown or spent; none until a load succeeds.
  std::shared_ptr<InterstitialAd> mInterstitialAd;

  void ShowInterstitialAd();
  // Drops the held advertisement and loads a new one.
  void RequestInterstitial();
  // Attaches the six event handlers to an advertisement.
  void RegisterEventHandlers(InterstitialAd& ad);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void FixedUpdate(float dt_sec) override;

 private:
  void Info(std::string_view line) const;
  void Error(std::string_view line) const;
  void HideDisplayObject();

  bool handlersRegistered_ = false;  // on the held advertisement
  CallbackInbox inbox_;
};

}  // namespace vorlune

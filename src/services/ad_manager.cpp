/*
 * Takes one interstitial at a time through load, show and reload. Start initialises the backend,
 * whose answer requests the first load; the set-point event shows the held advertisement, and its
 * closing or failing to open requests the next. Backend callbacks are wrapped by inbox_, which
 * FixedUpdate drains. handlersRegistered_ is reset wherever mInterstitialAd is replaced or
 * dropped, so it describes the advertisement now held.
 */
#include "services/ad_manager.h"

#include <cassert>
#include <utility>

#include "platform/scene.h"

namespace vorlune {

void AdManager::Info(std::string_view line) const {
  GetScene().Services().console.Info(line);
}
void AdManager::Error(std::string_view line) const {
  GetScene().Services().console.Error(line);
}

void AdManager::OnEnable() {
  // The event has to be assigned before this is enabled: with null nothing is subscribed, and
  // Start does not try again.
  if (gamesPlayedReachedSetpoint != nullptr) {
    gamesPlayedReachedSetpoint->Subscribe(StaticEvent<>::Handler::Bind<&AdManager::ShowInterstitialAd>(this));
  }
}

void AdManager::OnDisable() {
  if (gamesPlayedReachedSetpoint != nullptr) {
    gamesPlayedReachedSetpoint->Unsubscribe(
        StaticEvent<>::Handler::Bind<&AdManager::ShowInterstitialAd>(this));
  }
}

void AdManager::Start() {
  assert(backend != nullptr && displayObject != nullptr && "AdManager needs its backend and display object");
  backend->SetRaiseEventsOnMainThread(true);
  // Must come before Initialize, because the load that its answer starts reads
  // adUnitID_InterstitialAd.
  if (TESTING_IS_ENABLED) adUnitID_InterstitialAd = adUnitID_InterstitialAd_Test;

  AdRequestConfiguration configuration;
  configuration.tagForChildDirectedTreatment = -1;
  configuration.tagForUnderAgeOfConsent = -1;
  configuration.testDeviceIds = {std::string(kTestDeviceSimulator), std::string(kTestDeviceId)};
  backend->SetRequestConfiguration(configuration);

  backend->Initialize(inbox_.Wrap<>([this] { RequestInterstitial(); }));
}

void AdManager::FixedUpdate(float /*dt_sec*/) {
  inbox_.Drain();
}

void AdManager::RequestInterstitial() {
  if (mInterstitialAd) {
    // reset only gives up this reference to a shared object, so Destroy is called explicitly
    // first. Until the new load succeeds no advertisement is held, and ShowInterstitialAd takes
    // its not-ready path.
    mInterstitialAd->Destroy();
    mInterstitialAd.reset();
  }
  handlersRegistered_ = false;

  AdRequest request;
  request.keywords.emplace_back(kAdRequestKeyword);
  backend->LoadInterstitial(
      adUnitID_InterstitialAd, request,
      inbox_.Wrap<std::shared_ptr<InterstitialAd>, std::optional<std::string>>(
          [this](std::shared_ptr<InterstitialAd> ad, const std::optional<std::string>& error) {
            // Either sign counts as failure: an advertisement that arrives together with an error
            // is not kept, and a null one without an error logs an empty reason.
            if (!ad || error) {
              Error("interstitial ad failed to load an ad with error : " + error.value_or(std::string()));
              mInterstitialAd.reset();
              handlersRegistered_ = false;
              return;
            }
            // Logged before the move, which leaves ad null.
            Info("Interstitial ad loaded with response : " + ad->ResponseInfo());
            mInterstitialAd = std::move(ad);
            handlersRegistered_ = false;
          }));
}

void AdManager::ShowInterstitialAd() {
  displayObject->SetActive(true);
  Info("Calling ShowInterstitialAd");
  // Handlers go on at the first offer, before readiness is checked. If that offer finds the
  // advertisement not ready, a second one skips this block and goes straight to CanShowAd.
  if (mInterstitialAd && !handlersRegistered_) {
    RegisterEventHandlers(*mInterstitialAd);
    handlersRegistered_ = true;
  }
  if (!mInterstitialAd || !mInterstitialAd->CanShowAd()) {
    Error("Interstitial ad is not ready yet.");
    HideDisplayObject();
    return;
  }
  Info("Showing interstitial ad.");
  mInterstitialAd->Show();
}

void AdManager::HideDisplayObject() {
  displayObject->SetActive(false);
}

void AdManager::RegisterEventHandlers(InterstitialAd& ad) {
  AdEventHandlers handlers;
  handlers.paid =
      inbox_.Wrap<std::int64_t, std::string>([this](std::int64_t value, const std::string& currency) {
        Info("Interstitial ad paid " + std::to_string(value) + " " + currency + ".");
      });
  handlers.impressionRecorded = inbox_.Wrap<>([this] { Info("Interstitial ad recorded an impression."); });
  handlers.clicked = inbox_.Wrap<>([this] { Info("Interstitial ad was clicked."); });
  handlers.fullScreenContentOpened =
      inbox_.Wrap<>([this] { Info("Interstitial ad full screen content opened."); });
  handlers.fullScreenContentClosed = inbox_.Wrap<>([this] {
    Info("Interstitial ad full screen content closed.");
    // This drops the spent advertisement and starts the next load; the display object is then
    // hidden without waiting for the load's result.
    RequestInterstitial();
    HideDisplayObject();
  });
  handlers.fullScreenContentFailed = inbox_.Wrap<std::string>([this](const std::string& error) {
    Error("Interstitial ad failed to open full screen content with error : " + error);
    RequestInterstitial();
    HideDisplayObject();
  });
  ad.AddEventHandlers(std::move(handlers));
}

}  // namespace vorlune

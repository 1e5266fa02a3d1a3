// A headless scene for the services' tests: the preference store and the dictionary on a root element, the
// scripted backends, and a stand-in for the game controller's games-played event.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "i18n/game_dictionary.h"
#include "platform/event.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "services/scripted_backends.h"

namespace vorlune::testing {

struct ServiceWorld {
  HeadlessPlatform hp;
  ScriptedGameServices gps{hp.trace};
  ScriptedAds ads{hp.trace};
  ScriptedAnalytics analytics{hp.trace};
  StaticEvent<> setpoint{"GamesPlayedReachedSetpoint"};
  TraceObserver obs{hp.trace};
  Scene scene{hp.Services(), 1};
  Element& root = scene.AddRoot("services");

  ServiceWorld() {
    hp.Attach(scene);
    scene.SetObserver(&obs);
    root.Add<PlayerPreferences>();
    root.Add<GameDictionary>().resourceRoot = VORLUNE_SOURCE_DIR "/resources";
  }

  PlayerPreferences& Prefs() const { return *PlayerPreferences::Instance; }

  // The trace lines from index `from` on, without their time stamps.
  std::vector<std::string> Lines(std::size_t from = 0) const {
    std::vector<std::string> out;
    const auto& all = hp.trace.Lines();
    for (std::size_t i = from; i < all.size(); ++i)
      out.push_back(all[i].substr(all[i].find(' ') + 1));
    return out;
  }
  std::size_t Mark() const { return hp.trace.Lines().size(); }
  std::size_t Count(std::string_view text) const { return hp.trace.Matching(text).size(); }

  void Frames(double seconds, double dt_sec = 1.0 / 60) {
    for (double t = 0; t < seconds; t += dt_sec)
      scene.Step(dt_sec);
  }
};

inline std::string Diag(std::string_view line) {
  return "diag " + Trace::Quote(line);
}
inline std::string Info(std::string_view line) {
  return "console info " + Trace::Quote(line);
}
inline std::string Error(std::string_view line) {
  return "console error " + Trace::Quote(line);
}

}  // namespace vorlune::testing

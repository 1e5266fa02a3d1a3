// A whole game screen, headless: the layout as the game builds it, a trace of everything, and small helpers
// to play it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "i18n/game_dictionary.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "screens/layout.h"
#include "services/scripted_backends.h"

namespace vorlune::testing {

class GameFixture : public ::testing::Test {
 protected:
  explicit GameFixture(double frameRate = 60.0, std::uint64_t seed = 1)
      : backends(hp.trace), scene(hp.Services(), seed), observer(hp.trace), dt(1.0 / frameRate) {
    hp.Attach(scene);
  }

  // Builds and loads the layout; tests may preset the store first.
  void Boot() {
    BuildLayout(scene, backends.Backends(), VORLUNE_SOURCE_DIR "/resources");
    scene.SetObserver(&observer);
    scene.Load();
    gm = scene.AllOfKind<GameManager>().front();
  }

  void Wait(double seconds) {
    const auto frames = std::llround(seconds / dt);
    for (long long i = 0; i < frames; ++i)
      scene.Step(dt);
  }
  // Steps until the game controller waits for a key (or the limit passes); false when it never does.
  bool WaitForAwaitedKey(double limit = 30.0) {
    for (double t = 0; t < limit; t += dt) {
      if (gm->AwaitedKey() >= 0) return true;
      scene.Step(dt);
    }
    return gm->AwaitedKey() >= 0;
  }
  Element& Named(const std::string& name) { return *scene.FindByName(name); }
  // Input is delivered in the next frame's input step, as a touch would be; each is a quick tap (pressed and
  // let go at once, the release untold).
  void TapCentre() {
    Control* c = Named("centerControl").Get<Control>();
    scene.PostInput([c] { c->Tap(); });
  }
  void Press(int key) {
    Control* c = Named("gameButtons[" + std::to_string(key) + "]").Get<Control>();
    scene.PostInput([c] { c->Tap(); });
  }
  // Lines from game time `from` on.
  std::vector<std::string> LinesSince(double from, const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& l : Lines(text)) {
      if (TimeOf(l) >= from - 1e-9) out.push_back(l);
    }
    return out;
  }
  // Taps the centre control and waits for the countdown to hand over to the round engine.
  void StartAGame() {
    Wait(1.0);  // a tap in the first half second would count as a double tap
    TapCentre();
    Wait(0.5 + 1.5 + 0.1);
  }
  // One person's Challenge turn: repeats the sequence, then adds `added`.
  void PersonTurn(int added) {
    const std::size_t before = gm->gameSequence.size();
    for (std::size_t i = 0; i < before; ++i) {
      ASSERT_TRUE(WaitForAwaitedKey());
      Press(gm->AwaitedKey());
      scene.Step(dt);
    }
    Wait(0.1);
    Press(added);
    Wait(0.05);
    ASSERT_EQ(gm->gameSequence.size(), before + 1);
    EXPECT_EQ(gm->gameSequence.back(), '0' + added);
  }
  // Waits for the next answer phase and answers every key of it correctly.
  void PlayRound() {
    ASSERT_TRUE(WaitForAwaitedKey());
    const std::size_t keys = gm->gameSequence.size();
    for (std::size_t i = 0; i < keys; ++i) {
      ASSERT_TRUE(WaitForAwaitedKey());
      Press(gm->AwaitedKey());
      scene.Step(dt);
    }
  }

  // The key's text in the current language (English on a first run).
  static std::string Text(std::string_view key) { return GameDictionary::Instance->GetLocalizedText(key); }

  // Trace lines containing the text, and the time of each.
  std::vector<std::string> Lines(const std::string& text) const { return hp.trace.Matching(text); }
  static double TimeOf(const std::string& line) { return std::strtod(line.c_str(), nullptr); }
  double FirstTime(const std::string& text) const {
    const auto lines = Lines(text);
    return lines.empty() ? -1.0 : TimeOf(lines.front());
  }

  HeadlessPlatform hp;
  ScriptedBackends backends;
  Scene scene;
  TraceObserver observer;
  double dt;
  GameManager* gm = nullptr;
};

}  // namespace vorlune::testing

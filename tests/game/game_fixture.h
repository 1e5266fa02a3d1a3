// A whole game screen, headless: the layout as the game builds it, a trace of everything, and small helpers
// to play it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_manager.h"
#include "i18n/game_dictionary.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "screens/layout.h"
#include "services/scripted_backends.h"

namespace vorlune::testing {

// Traces the screen like TraceObserver and keeps what a player has seen of the sequence: the keys whose shade
// lit up during the last playback, and the keys the players added since. A new playback starts with the first
// shade after an answer, so the lost key the game lights after a game does not count; a game start clears
// everything.
class PlayerMemory : public TraceObserver {
 public:
  using TraceObserver::TraceObserver;
  void OnActiveChanged(const Element& element, bool active) override {
    TraceObserver::OnActiveChanged(element, active);
    const std::string& name = element.Name();
    constexpr std::string_view kShade = "buttonShade[";
    if (!active || !name.starts_with(kShade) || name.size() != kShade.size() + 2) return;
    if (answered_) {
      sequence.clear();
      answered_ = false;
    }
    sequence += name[kShade.size()];
  }
  void OnEventRaised(std::string_view name, const std::string& argument) override {
    TraceObserver::OnEventRaised(name, argument);
    if (name == "StartGameSignal") {
      sequence.clear();
      answered_ = false;
    }
  }
  // The player pressed a key: the next shade begins a new playback.
  void Answered() { answered_ = true; }
  // The player added a key to the sequence (Challenge).
  void Added(int key) { sequence += static_cast<char>('0' + key); }

  // The sequence as the player saw it played, digits "0" to "3".
  std::string sequence;

 private:
  bool answered_ = false;
};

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
  // Steps until the answer time runs, that is until the game controller waits for some key (or the limit
  // passes); false when it never does. Which key it waits for is for the test to know (Answer).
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
    observer.Answered();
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
  // The keys the player has to give, in the order the mode asks for them: the sequence as it was played (or,
  // in Challenge between people, as the players built it), backwards in Reverse. Never what the engine says
  // it waits for, so a wrong expectation of the engine fails the test.
  std::string Answer() const {
    std::string keys = observer.sequence;
    if (gm->gameMode == GameManager::Reverse) std::reverse(keys.begin(), keys.end());
    return keys;
  }
  // The key at position i of the answer, and a key that is not it.
  int AnswerKey(std::size_t i = 0) const {
    const std::string keys = Answer();
    EXPECT_LT(i, keys.size()) << "no key of the answer at " << i << "; seen: \"" << observer.sequence << "\"";
    return i < keys.size() ? keys[i] - '0' : 0;
  }
  int WrongKey(std::size_t i = 0) const { return (AnswerKey(i) + 1) % 4; }

  // One person's Challenge turn: repeats the sequence, then adds `added`.
  void PersonTurn(int added) {
    const std::string keys = Answer();
    for (const char key : keys) {
      ASSERT_TRUE(WaitForAwaitedKey());
      Press(key - '0');
      scene.Step(dt);
    }
    Wait(0.1);
    AddKey(added);
    Wait(0.05);
    ASSERT_EQ(gm->gameSequence.size(), keys.size() + 1);
    EXPECT_EQ(gm->gameSequence.back(), '0' + added);
  }
  // A Challenge player adds a key of their own.
  void AddKey(int key) {
    Press(key);
    observer.Added(key);
  }
  // Waits for the next answer time and gives every key of it as it was played.
  void PlayRound() {
    ASSERT_TRUE(WaitForAwaitedKey());
    const std::string keys = Answer();
    ASSERT_FALSE(keys.empty()) << "no key was played back";
    for (const char key : keys) {
      ASSERT_TRUE(WaitForAwaitedKey());
      Press(key - '0');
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
  PlayerMemory observer;
  double dt;
  GameManager* gm = nullptr;
};

}  // namespace vorlune::testing

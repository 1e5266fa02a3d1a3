/*
 * Pins down what PlayerPreferences reads, writes and reports: first-run values, keys and
 * encodings, unusable stored values, records, the diagnostics log, the single instance and the
 * resets. Most tests share a fixture with one loaded scene; they fill the store or call a setter,
 * then compare the getters, the store and the trace, where writes, errors and diagnostics appear
 * as lines. Two tests build their own scenes, one because reports are remembered per instance, the
 * other to watch the instance go. Later tests add fakes to the scene that record what setters and
 * resets tell live objects.
 */
#include "prefs/player_preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "platform/scene.h"
#include "support/scene_loads.h"

namespace vorlune {
namespace {

// Holds a scene whose one root at the start is the component under test. Instance is static and a
// later component gives way to the one already there, so one fixture's scene has to be gone before
// the next is built.
class PlayerPreferencesTest : public ::testing::Test {
 protected:
  PlayerPreferencesTest() : scene(hp.Services(), 1), observer(hp.trace) {
    hp.Attach(scene);
    scene.SetObserver(&observer);
    prefs = &scene.AddRoot("PlayerPreferences").Add<PlayerPreferences>();
    scene.Load();
  }

  KeyValueStore& Store() { return hp.Store(); }
  // The blanks around the word pick out lines such as "0.000 store GameMode 4". Values put in
  // through UntracedStore leave no such line, so tests use that way in when they want to count
  // only the game's own writes.
  std::vector<std::string> StoreWrites() const { return hp.trace.Matching(" store "); }

  // The order of these members is the order of construction: the scene takes the platform's
  // services and the observer its trace, so the platform comes first and is destroyed last.
  HeadlessPlatform hp;
  Scene scene;
  TraceObserver observer;
  PlayerPreferences* prefs = nullptr;
};

Colour Bytes(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          1.0f};
}

TEST_F(PlayerPreferencesTest, EmptyStoreReadsTheFirstRunValues) {
  EXPECT_EQ(PlayerPreferences::Instance, prefs);
  // These are 255, 235 and 4 over 255, the same yellow that later tests write as Bytes(255, 235,
  // 4).
  EXPECT_EQ(prefs->Button_0_Color(), (Colour{1.0f, 0.92156863f, 0.015686275f, 1.0f}));
  EXPECT_EQ(prefs->Button_1_Color(), (Colour{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(prefs->Button_2_Color(), (Colour{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(prefs->Button_3_Color(), (Colour{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(prefs->Button_0_Frequency(), 0.00138591f);
  EXPECT_EQ(prefs->Button_1_Frequency(), 0.00082407f);
  EXPECT_EQ(prefs->Button_2_Frequency(), 0.0022f);
  EXPECT_EQ(prefs->Button_3_Frequency(), 0.00164814f);
  EXPECT_EQ(prefs->SoundWaveStyle(), 1);
  EXPECT_EQ(prefs->GameLanguage(), 1);
  EXPECT_EQ(prefs->GameMode(), 0);
  EXPECT_EQ(prefs->TotalGamesPlayed(), 0);
  EXPECT_TRUE(prefs->VibrationEnabled());
  EXPECT_FALSE(prefs->SoundDecay());
  EXPECT_FALSE(prefs->ButtonSymbols());
  EXPECT_FALSE(prefs->FirstGameplayTick());
  // Challenge records are numbered by players from 1 to 4 and shift records from 1 to 3, while
  // modes below count from 0.
  for (int players = 1; players <= 4; ++players)
    EXPECT_EQ(prefs->HighScore_Challenge(players), 0);
  for (int shift = 1; shift <= 3; ++shift)
    EXPECT_EQ(prefs->HighScore_Shift(shift), 0);
  // Negative records read as 0, so a sum of 0 means that each of the three is 0.
  EXPECT_EQ(prefs->HighScore_Classic() + prefs->HighScore_Reverse() + prefs->HighScore_Speed(), 0);
  for (int mode = 0; mode < 6; ++mode)
    EXPECT_FALSE(prefs->PlayedMode(mode));
  for (std::size_t a = 0; a < kAchievementCount; ++a) {
    EXPECT_FALSE(prefs->GetAchievementState(static_cast<Achievement>(a)));
  }
  // With no events logged, the log is just its closing heading; each event is later put in front
  // of it.
  EXPECT_EQ(prefs->DebugLogEvents(), "Debug Log Events");
  EXPECT_FALSE(prefs->debugModeEnabled);
  // A getter that finds no key returns the default without storing it, so an untouched setting
  // leaves no entry behind.
  EXPECT_TRUE(StoreWrites().empty()) << "reads must not write";
}

// The keys and encodings are the store's external format: each setter writes its own key, and the getter
// reads it.
TEST_F(PlayerPreferencesTest, EachPropertyWritesItsKeyInItsEncoding) {
  using P = PlayerPreferences;
  // One setter call, the text expected after "0.000 store " in the trace, and a check through the
  // getter, so that a setter and getter agreeing on a wrong key still fail.
  struct Case {
    std::function<void(P&)> set;
    const char* written;
    std::function<bool(const P&)> readBack;
  };
  // Flags are written as 1 or 0, colours as quoted RRGGBB, and floats with nine significant
  // digits, enough to restore the exact float: 0.004f becomes 0.00400000019. Shift records go by
  // suffix when set and by number when read, with CCW as 2 and R as 3. An achievement is stored
  // under its id, not its name.
  const std::vector<Case> cases = {
      {[](P& p) { p.SetFirstGameplayTick(true); }, "FirstGameplayTick 1",
       [](const P& p) { return p.FirstGameplayTick(); }},
      {[](P& p) { p.SetTotalGamesPlayed(3); }, "TotalGamesPlayed 3",
       [](const P& p) { return p.TotalGamesPlayed() == 3; }},
      {[](P& p) { p.SetButton_1_Color(Bytes(1, 2, 3)); }, "Button_1_Color \"010203\"",
       [](const P& p) { return p.Button_1_Color() == Bytes(1, 2, 3); }},
      {[](P& p) { p.SetButton_3_Frequency(0.004f); }, "Button_3_Frequency 0.00400000019",
       [](const P& p) { return p.Button_3_Frequency() == 0.004f; }},
      {[](P& p) { p.SetSoundWaveStyle(3); }, "SoundWaveStyle 3",
       [](const P& p) { return p.SoundWaveStyle() == 3; }},
      {[](P& p) { p.SetSoundDecay(true); }, "SoundDecay 1", [](const P& p) { return p.SoundDecay(); }},
      {[](P& p) { p.SetGameMode(4); }, "GameMode 4", [](const P& p) { return p.GameMode() == 4; }},
      {[](P& p) { p.SetGameLanguage(6); }, "GameLanguage 6",
       [](const P& p) { return p.GameLanguage() == 6; }},
      {[](P& p) { p.SetVibrationEnabled(false); }, "VibrationEnabled 0",
       [](const P& p) { return !p.VibrationEnabled(); }},
      {[](P& p) { p.SetButtonSymbols(true); }, "ButtonSymbols 1",
       [](const P& p) { return p.ButtonSymbols(); }},
      {[](P& p) { p.SetHighScore_Classic(4); }, "HighScore_Classic 4",
       [](const P& p) { return p.HighScore_Classic() == 4; }},
      {[](P& p) { p.SetHighScore_Challenge_3(5); }, "HighScore_Challenge_3 5",
       [](const P& p) { return p.HighScore_Challenge(3) == 5; }},
      {[](P& p) { p.SetHighScore_Shift_CW(6); }, "HighScore_Shift_CW 6",
       [](const P& p) { return p.HighScore_Shift_CW() == 6; }},
      {[](P& p) { p.SetHighScore_Shift_CCW(7); }, "HighScore_Shift_CCW 7",
       [](const P& p) { return p.HighScore_Shift(2) == 7; }},
      {[](P& p) { p.SetHighScore_Shift_R(8); }, "HighScore_Shift_R 8",
       [](const P& p) { return p.HighScore_Shift(3) == 8; }},
      {[](P& p) { p.SetHighScore_Reverse(9); }, "HighScore_Reverse 9",
       [](const P& p) { return p.HighScore_Reverse() == 9; }},
      {[](P& p) { p.SetHighScore_Speed(10); }, "HighScore_Speed 10",
       [](const P& p) { return p.HighScore_Speed() == 10; }},
      {[](P& p) { p.SetPlayedMode_5(true); }, "PlayedMode_5 1", [](const P& p) { return p.PlayedMode(5); }},
      {[](P& p) { p.SetAchievementState(Achievement::achievement_speedster, true); }, "CgkI8fX2t4wZEAIQDQ 1",
       [](const P& p) { return p.GetAchievementState(Achievement::achievement_speedster); }},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the single write counted below belongs to this setter.
    hp.trace.Clear();
    c.set(*prefs);
    const auto writes = StoreWrites();
    // Must stop the test on failure, because the next check reads the first element.
    ASSERT_EQ(writes.size(), 1u) << c.written;
    EXPECT_EQ(writes[0], std::string("0.000 store ") + c.written);
    EXPECT_TRUE(c.readBack(*prefs)) << c.written;
  }
  // What a damaged store file is salvaged by: each key written is there, with the kind it was written as.
  const KeyValueStore::Schema schema = P::StoredKeys();
  // The store now holds just the keys that the cases above wrote, so a setter needs a case there
  // for its key to be checked against the schema.
  for (const auto& entry : Store().Entries()) {
    const auto it =
        std::find_if(schema.begin(), schema.end(), [&](const auto& k) { return k.key == entry.key; });
    // Stops before the iterator is used: a key missing from the schema would leave it at the end.
    ASSERT_NE(it, schema.end()) << entry.key;
    EXPECT_EQ(it->kind, entry.kind) << entry.key;
    // Records are what the game only ever raises.
    EXPECT_EQ(it->record, entry.key.starts_with("HighScore_") || entry.key.starts_with("PlayedMode_") ||
                              entry.key.starts_with("CgkI"))
        << entry.key;
  }
}

TEST_F(PlayerPreferencesTest, ColourSurvivesOnlyToEightBitsAndOpaque) {
  // Each channel is scaled by 255 and rounded: 0.5 gives 127.5, then 128 or 80 in hex; 0.05 gives
  // 12.75, then 13 or 0D; 1.0 gives FF. The alpha of 0.3 is dropped, so the colour reads back
  // opaque.
  prefs->SetButton_2_Color({0.5f, 0.05f, 1.0f, 0.3f});
  EXPECT_EQ(Store().GetText("Button_2_Color", ""), "800DFF");
  EXPECT_EQ(prefs->Button_2_Color(), Bytes(128, 13, 255));
}

TEST_F(PlayerPreferencesTest, UnparsableColourTextReadsAsTheFirstRunColour) {
  // A wrong length, letters that are not hex, a leading # or a leading blank each spoil the whole
  // text. Nothing is trimmed or read in part, even where a valid colour follows.
  for (const char* text : {"", "12345", "GGGGGG", "#FF00FF", "red", " 00FF00"}) {
    Store().SetText("Button_0_Color", text);
    EXPECT_EQ(prefs->Button_0_Color(), Bytes(255, 235, 4)) << '"' << text << '"';
  }
  // Said once for the key, however many bad texts are read there.
  const auto errors = hp.trace.Matching(" console error ");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Button_0_Color"), std::string::npos) << errors[0];
  hp.trace.Clear();
  // A value of another kind counts as a missing key, not as a damaged one, so no error is written.
  Store().SetInt("Button_1_Color", 5);  // another kind under the key: absent, so the default
  EXPECT_EQ(prefs->Button_1_Color(), Bytes(0, 255, 0));
  // Eight digits are accepted. The alpha here, 80 in hex or about 0.5, is above the floor, so it
  // is dropped without a report.
  Store().SetText("Button_3_Color", "00FF0080");  // a stored alpha is not honoured
  EXPECT_EQ(prefs->Button_3_Color(), Bytes(0, 255, 0));
  EXPECT_TRUE(hp.trace.Matching(" console ").empty());
  EXPECT_TRUE(hp.trace.Matching(" diag ").empty());
}

TEST_F(PlayerPreferencesTest, NearlyTransparentStoredColourReadsOpaqueSaysSoOnceAndStaysStored) {
  Store().SetText("Button_2_Color", "33669900");  // RRGGBBAA with alpha 0
  // Each digit of the short form is doubled: 0F03 is 00FF0033, and 33 in hex is 51 of 255.
  Store().SetText("Button_1_Color", "0F03");      // RGBA with alpha 0x33, a fifth
  // 40 in hex is 64, and 64/255 is about 0.251, just over a quarter.
  Store().SetText("Button_0_Color", "33669940");  // alpha 0x40, at the floor: not a fault
  // Removes the lines of the three direct writes above, so the later check for no writes covers
  // the reads alone.
  hp.trace.Clear();
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(prefs->Button_2_Color(), Bytes(51, 102, 153));
    EXPECT_EQ(prefs->Button_1_Color(), Bytes(0, 255, 0));
    EXPECT_EQ(prefs->Button_0_Color(), Bytes(51, 102, 153));
  }
  const auto errors = hp.trace.Matching(" console error ");
  ASSERT_EQ(errors.size(), 2u);  // once per key, however often it is read
  EXPECT_NE(errors[0].find("Button_2_Color"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("33669900"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Button_1_Color"), std::string::npos) << errors[1];
  EXPECT_EQ(Store().GetText("Button_2_Color", ""), "33669900");  // nothing stored is lost
  EXPECT_TRUE(StoreWrites().empty());

  // Written again and then spoilt again, it is reported again.
  prefs->SetButton_2_Color(Bytes(1, 2, 3));
  Store().SetText("Button_2_Color", "01020300");
  prefs->Button_2_Color();
  // The trace was not cleared in between: two reports from the loop and one for the text spoilt
  // after the setter.
  EXPECT_EQ(hp.trace.Matching(" console error ").size(), 3u);
}

TEST_F(PlayerPreferencesTest, RecordIsKeptAtItsMaximumWithOneWrite) {
  prefs->SetHighScore_Classic(10);
  // A lower or an equal score is ignored before it reaches the store, which is why one write is
  // left for three calls.
  prefs->SetHighScore_Classic(9);
  prefs->SetHighScore_Classic(10);
  EXPECT_EQ(prefs->HighScore_Classic(), 10);
  EXPECT_EQ(StoreWrites(), std::vector<std::string>{"0.000 store HighScore_Classic 10"});

  Store().SetInt("HighScore_Challenge_2", -4);  // no score is negative: reads, and compares, as 0
  // The comparison uses the value as read, 0, and 0 does not beat 0. So the stored -4 stays until
  // a score of 1 replaces it.
  prefs->SetHighScore_Challenge(2, 0);
  EXPECT_EQ(prefs->HighScore_Challenge_2(), 0);
  EXPECT_EQ(Store().GetInt("HighScore_Challenge_2", 0), -4);
  prefs->SetHighScore_Challenge(2, 1);
  EXPECT_EQ(Store().GetInt("HighScore_Challenge_2", 0), 1);
}

TEST_F(PlayerPreferencesTest, BoolReadsTrueOnlyForAStoredOne) {
  // The keys are string literals, so the views stay valid, and the lambdas read through the
  // fixture's pointer at the time of the call.
  const std::vector<std::pair<std::string_view, std::function<bool()>>> flags = {
      {"SoundDecay", [&] { return prefs->SoundDecay(); }},
      {"VibrationEnabled", [&] { return prefs->VibrationEnabled(); }},
      {"ButtonSymbols", [&] { return prefs->ButtonSymbols(); }},
      {"FirstGameplayTick", [&] { return prefs->FirstGameplayTick(); }},
      {"PlayedMode_3", [&] { return prefs->PlayedMode_3(); }},
      {"CgkI8fX2t4wZEAIQAg", [&] { return prefs->GetAchievementState(Achievement::achievement_classical); }},
  };
  for (const auto& [key, read] : flags) {
    // VibrationEnabled shows the rule best: it defaults to true, yet a stored 2 or -1 reads false.
    // The default is for a missing key, not for an odd number.
    for (std::int32_t stored : {2, -1, 0, 1}) {
      Store().SetInt(key, stored);
      EXPECT_EQ(read(), stored == 1) << key << " = " << stored;
    }
  }
}

// What the game cannot use (a mode no engine plays, a language without sheets, a negative counter or record,
// a tone parameter that is NaN or longer than a second, a debug code no digit control can enter) reads as its
// first-run value; a wave style the synthesiser does not know reads as sine; a tone parameter of zero or
// less (minus infinity too) reads as stored, to sound at the shortest half-cycle. Each is said once, and
// stays stored.
TEST(PlayerPreferencesStoredValues, AValueTheGameCannotUseReadsAsItPlaysIsSaidOnceAndKept) {
  using P = PlayerPreferences;
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Here the key is the one the error line must name, and the last member says which value the
  // game plays with instead of the stored one.
  struct Case {
    const char* key;
    std::function<void(KeyValueStore&)> store;
    std::function<bool(const P&)> readsAsPlayed;
  };
  // Both arguments are captured by value, since the returned lambda runs long after this call has
  // ended.
  const auto integer = [](const char* key, std::int32_t v) {
    return [key, v](KeyValueStore& s) { s.SetInt(key, v); };
  };
  const auto real = [](const char* key, float v) {
    return [key, v](KeyValueStore& s) { s.SetFloat(key, v); };
  };
  const auto mode = [](const P& p) { return p.GameMode() == 0; };
  const auto language = [](const P& p) { return p.GameLanguage() == 1; };
  // The fallback for an unknown wave style is 0, not the first-run 1 that a missing key gives.
  const auto sine = [](const P& p) { return p.SoundWaveStyle() == 0; };
  const auto games = [](const P& p) { return p.TotalGamesPlayed() == 0; };
  const auto tone1 = [](const P& p) { return p.Button_1_Frequency() == 0.00082407f; };
  // Equality works for minus infinity, but NaN never equals itself, so the NaN case can only be
  // checked against the default.
  const auto tone1Is = [](float v) { return [v](const P& p) { return p.Button_1_Frequency() == v; }; };
  const auto code = [](const P& p) { return p.DebugModeCode() == "8064"; };
  // The cases sit just outside each range, with some far out: modes run from 0 to 5, languages
  // from 1 to 6, wave styles from 0 to 3. Tones are split by direction: NaN, plus infinity and 2.0
  // fall back to the default, while zero and below are returned unchanged. A debug code with a
  // letter or a leading blank is refused whole.
  const std::vector<Case> cases = {
      {"GameMode", integer("GameMode", 6), mode},
      {"GameMode", integer("GameMode", 7), mode},
      {"GameMode", integer("GameMode", 9), mode},
      {"GameMode", integer("GameMode", -1), mode},
      {"GameMode", integer("GameMode", kMax), mode},
      {"GameLanguage", integer("GameLanguage", 0), language},
      {"GameLanguage", integer("GameLanguage", 7), language},
      {"GameLanguage", integer("GameLanguage", kMin), language},
      {"SoundWaveStyle", integer("SoundWaveStyle", 4), sine},
      {"SoundWaveStyle", integer("SoundWaveStyle", 7), sine},
      {"SoundWaveStyle", integer("SoundWaveStyle", -1), sine},
      {"TotalGamesPlayed", integer("TotalGamesPlayed", -1), games},
      {"HighScore_Speed", integer("HighScore_Speed", kMin),
       [](const P& p) { return p.HighScore_Speed() == 0; }},
      {"HighScore_Challenge_4", integer("HighScore_Challenge_4", -2),
       [](const P& p) { return p.HighScore_Challenge(4) == 0; }},
      {"Button_1_Frequency", real("Button_1_Frequency", std::numeric_limits<float>::quiet_NaN()), tone1},
      {"Button_1_Frequency", real("Button_1_Frequency", kInf), tone1},
      {"Button_1_Frequency", real("Button_1_Frequency", -kInf), tone1Is(-kInf)},
      {"Button_1_Frequency", real("Button_1_Frequency", 0.0f), tone1Is(0.0f)},
      {"Button_1_Frequency", real("Button_1_Frequency", -1.0f), tone1Is(-1.0f)},
      {"Button_1_Frequency", real("Button_1_Frequency", 2.0f), tone1},
      {"DebugModeCode", [](KeyValueStore& s) { s.SetText("DebugModeCode", ""); }, code},
      {"DebugModeCode", [](KeyValueStore& s) { s.SetText("DebugModeCode", "80a4"); }, code},
      {"DebugModeCode", [](KeyValueStore& s) { s.SetText("DebugModeCode", " 8064"); }, code},
  };
  for (const Case& c : cases) {
    // Each case gets a new platform and component. Several cases share a key, and a component that
    // had already reported that key would stay silent for the next case.
    HeadlessPlatform hp;
    Scene scene(hp.Services(), 1);
    hp.Attach(scene);
    TraceObserver observer(hp.trace);
    scene.SetObserver(&observer);
    const P& prefs = scene.AddRoot("PlayerPreferences").Add<P>();
    scene.Load();
    // Put in after loading and without a trace line, so any write found in the trace below would
    // come from a getter.
    c.store(hp.UntracedStore());
    const auto before = hp.UntracedStore().Entries();
    // Names the failing case by its stored key and value. The test for an empty store guards
    // front(), which must not be called on an empty container.
    SCOPED_TRACE(before.empty() ? std::string(c.key) : before.front().key + " " + before.front().value);

    EXPECT_TRUE(c.readsAsPlayed(prefs));
    // The same read again: it must give the same value and add no second error line.
    EXPECT_TRUE(c.readsAsPlayed(prefs));
    const auto errors = hp.trace.Matching(" console error ");
    ASSERT_EQ(errors.size(), 1u);  // once, however often it is read
    EXPECT_NE(errors[0].find(c.key), std::string::npos) << errors[0];
    EXPECT_TRUE(hp.trace.Matching(" store ").empty());
    const auto after = hp.UntracedStore().Entries();
    // The sizes must match before both lists are walked with one index.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
      EXPECT_EQ(after[i].value, before[i].value);  // nothing stored is lost
  }
}

// The ends of each range are values the game uses: read as stored, nothing said.
TEST_F(PlayerPreferencesTest, TheEndsOfEachRangeReadAsStored) {
  using P = PlayerPreferences;
  struct Case {
    const char* name;
    std::function<void(KeyValueStore&)> store;
    std::function<bool(const P&)> readsStored;
  };
  // Each value is the last usable one on its side, for instance mode 5, where 6 is refused, or a
  // tone of exactly 1, where 2 is refused. The tone of 1e-9 shows that a tiny positive value is
  // neither raised nor reported.
  const std::vector<Case> cases = {
      {"GameMode 5", [](KeyValueStore& s) { s.SetInt("GameMode", 5); },
       [](const P& p) { return p.GameMode() == 5; }},
      {"GameMode 0", [](KeyValueStore& s) { s.SetInt("GameMode", 0); },
       [](const P& p) { return p.GameMode() == 0; }},
      {"GameLanguage 6", [](KeyValueStore& s) { s.SetInt("GameLanguage", 6); },
       [](const P& p) { return p.GameLanguage() == 6; }},
      {"SoundWaveStyle 0", [](KeyValueStore& s) { s.SetInt("SoundWaveStyle", 0); },
       [](const P& p) { return p.SoundWaveStyle() == 0; }},
      {"SoundWaveStyle 3", [](KeyValueStore& s) { s.SetInt("SoundWaveStyle", 3); },
       [](const P& p) { return p.SoundWaveStyle() == 3; }},
      {"TotalGamesPlayed at the largest int32",
       [](KeyValueStore& s) { s.SetInt("TotalGamesPlayed", std::numeric_limits<std::int32_t>::max()); },
       [](const P& p) { return p.TotalGamesPlayed() == std::numeric_limits<std::int32_t>::max(); }},
      {"Button_0_Frequency 1", [](KeyValueStore& s) { s.SetFloat("Button_0_Frequency", 1.0f); },
       [](const P& p) { return p.Button_0_Frequency() == 1.0f; }},
      {"Button_0_Frequency 1e-9", [](KeyValueStore& s) { s.SetFloat("Button_0_Frequency", 1e-9f); },
       [](const P& p) { return p.Button_0_Frequency() == 1e-9f; }},
      {"DebugModeCode of nine digits", [](KeyValueStore& s) { s.SetText("DebugModeCode", "123456789"); },
       [](const P& p) { return p.DebugModeCode() == "123456789"; }},
  };
  // All cases share one component, so a later value replaces an earlier one under the same key,
  // and a single check after the loop covers every read.
  for (const Case& c : cases) {
    c.store(hp.UntracedStore());
    EXPECT_TRUE(c.readsStored(*prefs)) << c.name;
  }
  EXPECT_TRUE(hp.trace.Matching(" console ").empty());
}

// Said once per key until the game writes the key; a bad value found after that is said again.
TEST_F(PlayerPreferencesTest, AnUnusableValueIsSaidAgainOnlyAfterTheKeyIsWritten) {
  hp.UntracedStore().SetInt("GameMode", 8);
  EXPECT_EQ(prefs->GameMode(), 0);
  EXPECT_EQ(prefs->GameMode(), 0);
  // A different bad value under the same key is not reported either: what is remembered is the
  // key, not the value.
  hp.UntracedStore().SetInt("GameMode", 9);
  EXPECT_EQ(prefs->GameMode(), 0);
  EXPECT_EQ(hp.trace.Matching(" console error ").size(), 1u);
  // Writing through the setter forgets the earlier report, so the next 9 is reported as new.
  prefs->SetGameMode(3);
  EXPECT_EQ(prefs->GameMode(), 3);
  hp.UntracedStore().SetInt("GameMode", 9);
  EXPECT_EQ(prefs->GameMode(), 0);
  EXPECT_EQ(hp.trace.Matching(" console error ").size(), 2u);
}

TEST_F(PlayerPreferencesTest, TheDiagnosticsLogKeepsItsNewestThousandLines) {
  for (int i = 0; i < 1005; ++i)
    prefs->DebugLogEvent("line " + std::to_string(i));
  const std::string log = prefs->DebugLogEvents();
  // Each event ends in a newline and the closing heading has none, so the newlines count the
  // events kept.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1000);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(log.rfind("line 1004\nline 1003\n", 0), 0u) << log.substr(0, 40);
  // Of events 0 to 1004 the newest thousand are 5 to 1004, so 5 is the oldest one left, directly
  // before the heading, and 4 is gone.
  EXPECT_NE(log.find("\nline 5\nDebug Log Events"), std::string::npos);
  EXPECT_EQ(log.find("\nline 4\n"), std::string::npos);
  EXPECT_EQ(hp.trace.Matching(" diag ").size(), 1005u);  // every line is still told as it comes
}

TEST_F(PlayerPreferencesTest, DebugLogPutsTheNewestLineFirstAndReportsEachLine) {
  prefs->DebugLogEvent("A");
  prefs->DebugLogEvent("B \"quoted\"");
  EXPECT_EQ(prefs->DebugLogEvents(), "B \"quoted\"\nA\nDebug Log Events");
  // The trace puts each event in quotes and escapes those inside it, while the log returned above
  // keeps the text as it came. The trace also lists events oldest first.
  EXPECT_EQ(hp.trace.Matching(" diag "),
            (std::vector<std::string>{"0.000 diag \"A\"", "0.000 diag \"B \\\"quoted\\\"\""}));
}

TEST_F(PlayerPreferencesTest, LaterInstanceRemovesItsOwnElement) {
  Element& second = scene.AddRoot("PlayerPreferences2");
  second.Add<PlayerPreferences>();
  EXPECT_EQ(PlayerPreferences::Instance, prefs);
  // The reference to the second element must not be used after this step, since the element is
  // removed; that is why it is looked up by name.
  scene.Step(1.0 / 60);
  EXPECT_EQ(scene.FindByName("PlayerPreferences2"), nullptr);
  EXPECT_EQ(PlayerPreferences::Instance, prefs);
  EXPECT_TRUE(prefs->GetElement().KeptAcrossLoads());
  // Puts the flag checked above to use: the instance must still be the first one after the roots
  // are unloaded.
  testing::UnloadRoots(scene);
  EXPECT_EQ(PlayerPreferences::Instance, prefs);
}

TEST(PlayerPreferencesLifetime, InstanceIsClearedWhenTheSingletonGoes) {
  {
    // The inner block destroys the scene before the last check. Without the clearing, the static
    // pointer would still point at a destroyed component when the next scene is built.
    HeadlessPlatform hp;
    Scene scene(hp.Services(), 1);
    scene.AddRoot("PlayerPreferences").Add<PlayerPreferences>();
    scene.Load();
    EXPECT_NE(PlayerPreferences::Instance, nullptr);
  }
  EXPECT_EQ(PlayerPreferences::Instance, nullptr);
}

// A plain object rather than a component, so it gets requests only once it is handed to
// SetAchievementUnlocker.
class RecordingUnlocker : public AchievementUnlocker {
 public:
  void UnlockAchievement(Achievement a) override { unlocked.push_back(a); }
  std::vector<Achievement> unlocked;
};

TEST_F(PlayerPreferencesTest, AchievementStateIsStoredUnderItsIdAndTrueAsksForAnUnlock) {
  prefs->SetAchievementState(Achievement::achievement_tuner, true);  // nobody registered: only stored
  EXPECT_TRUE(prefs->GetAchievementState(Achievement::achievement_tuner));

  RecordingUnlocker unlocker;
  prefs->SetAchievementUnlocker(&unlocker);
  hp.trace.Clear();
  prefs->SetAchievementState(Achievement::achievement_classical, true);
  // Setting false is written to the store as 0 but asks for no unlock.
  prefs->SetAchievementState(Achievement::achievement_reversal, false);
  EXPECT_EQ(StoreWrites(), (std::vector<std::string>{"0.000 store CgkI8fX2t4wZEAIQAg 1",
                                                     "0.000 store CgkI8fX2t4wZEAIQDA 0"}));
  EXPECT_EQ(unlocker.unlocked, std::vector<Achievement>{Achievement::achievement_classical});
  // The local unlocker is destroyed before the fixture's component, so the component must let go
  // of the pointer first.
  prefs->SetAchievementUnlocker(nullptr);
}

// Live objects a reset refreshes; each records its calls in one shared list.
class FakeColourView : public ComponentOf<FakeColourView>, public ButtonColourView {
 public:
  void ShowButtonColour(int key, const Colour& colour) override { shown.emplace_back(key, colour); }
  std::vector<std::pair<int, Colour>> shown;
};
// Records both the values it is given and, in the list the test passes in, its place among the
// other calls.
class FakeSoundListener : public ComponentOf<FakeSoundListener>, public SoundSettingsListener {
 public:
  explicit FakeSoundListener(std::vector<std::string>* calls) : calls_(calls) {}
  void ApplySoundSettings(const std::array<float, 4>& keyFrequency, std::int32_t waveStyle) override {
    frequency = keyFrequency;
    wave = waveStyle;
    calls_->push_back("sound");
  }
  std::array<float, 4> frequency{};
  // The reset passes 1, so a listener that was never called is told apart by its -1.
  std::int32_t wave = -1;

 private:
  std::vector<std::string>* calls_;
};
// LoadState carries no value, so this fake can record only that it was called and when in relation
// to the others.
class FakeDecayIndicator : public ComponentOf<FakeDecayIndicator>, public SoundDecayIndicator {
 public:
  explicit FakeDecayIndicator(std::vector<std::string>* calls) : calls_(calls) {}
  void LoadState() override { calls_->push_back("decay"); }

 private:
  std::vector<std::string>* calls_;
};
class FakeVibrationIndicator : public ComponentOf<FakeVibrationIndicator>, public VibrationIndicator {
 public:
  explicit FakeVibrationIndicator(std::vector<std::string>* calls) : calls_(calls) {}
  void LoadState() override { calls_->push_back("vibration"); }

 private:
  std::vector<std::string>* calls_;
};

// Keeps each value in the order told, which shows missed and repeated calls as well as wrong ones.
class FakeSymbols : public ComponentOf<FakeSymbols>, public ButtonSymbolsView {
 public:
  void ShowButtonSymbols(bool shown) override { told.push_back(shown); }
  std::vector<bool> told;
};

// Symbols show or go at once wherever they are drawn, on a screen that is open or not.
TEST_F(PlayerPreferencesTest, TheButtonSymbolsSettingTellsEveryViewAtOnce) {
  auto& shown = scene.AddRoot("board").Add<FakeSymbols>();
  Element& hidden = scene.AddRoot("colours");
  auto& notShown = hidden.Add<FakeSymbols>();
  // Unlike the button colours, which reach active objects only, this setting must also reach views
  // on hidden screens.
  hidden.SetActive(false);
  prefs->SetButtonSymbols(true);
  prefs->SetButtonSymbols(false);
  EXPECT_EQ(shown.told, (std::vector<bool>{true, false}));
  EXPECT_EQ(notShown.told, shown.told);
  // The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(Store().GetInt("ButtonSymbols", -1), 0);
}

class FakeBoard : public ComponentOf<FakeBoard>, public GameButtonColours {
 public:
  void ApplyButtonColour(int key, const Colour& colour) override { shown.emplace_back(key, colour); }
  std::vector<std::pair<int, Colour>> shown;
};

TEST_F(PlayerPreferencesTest, EveryStoredButtonColourReachesTheActiveBoardAsItReadsBack) {
  Element& hidden = scene.AddRoot("hiddenBoard");
  // Hidden before the reset, this board must receive nothing; the active one below is the control.
  hidden.SetActive(false);
  auto& inactiveBoard = hidden.Add<FakeBoard>();
  auto& board = scene.AddRoot("board").Add<FakeBoard>();

  prefs->SetButton_2_Color({0.5f, 0.05f, 1.0f, 0.0f});  // quantised and opaque, as a restart would show it
  prefs->ResetColors();
  // The first entry comes from the single setter and the next four from the reset, in key order.
  // Each colour arrives as it reads back from the store: 0.5, 0.05 and 1.0 become 128, 13 and 255,
  // and the alpha of 0 becomes opaque.
  const std::vector<std::pair<int, Colour>> expected = {{2, Bytes(128, 13, 255)},
                                                        {0, Bytes(237, 102, 13)},
                                                        {1, Bytes(13, 64, 176)},
                                                        {2, Bytes(222, 5, 28)},
                                                        {3, Bytes(237, 219, 18)}};
  EXPECT_EQ(board.shown, expected);
  EXPECT_TRUE(inactiveBoard.shown.empty());
}

TEST_F(PlayerPreferencesTest, ResetColorsStoresTheResetColoursAndShowsThemQuantised) {
  Element& hidden = scene.AddRoot("hiddenColours");
  hidden.SetActive(false);
  auto& inactiveView = hidden.Add<FakeColourView>();
  auto& view = scene.AddRoot("colourScreen").Add<FakeColourView>();

  prefs->ResetColors();
  // One call for each button, in ascending order. These are the reset colours, which differ from
  // the first-run ones an empty store gives.
  const std::vector<std::pair<int, Colour>> expected = {
      {0, Bytes(237, 102, 13)}, {1, Bytes(13, 64, 176)}, {2, Bytes(222, 5, 28)}, {3, Bytes(237, 219, 18)}};
  EXPECT_EQ(view.shown, expected);
  EXPECT_TRUE(inactiveView.shown.empty());
  EXPECT_EQ(prefs->Button_0_Color(), Bytes(237, 102, 13));
  // The same four colours as hex text: 237, 102 and 13 are ED, 66 and 0D. Only the first entry
  // names std::pair; the others take their type from it.
  for (const auto& [key, text] : {std::pair{"Button_0_Color", "ED660D"},
                                  {"Button_1_Color", "0D40B0"},
                                  {"Button_2_Color", "DE051C"},
                                  {"Button_3_Color", "EDDB12"}}) {
    EXPECT_EQ(Store().GetText(key, ""), text);
  }

  view.GetElement().SetActive(false);
  // Overwritten on purpose, so that finding ED660D again proves that the second reset wrote it.
  Store().SetText("Button_0_Color", "000000");
  prefs->ResetColors();  // nothing active to refresh: still stores
  EXPECT_EQ(Store().GetText("Button_0_Color", ""), "ED660D");
}

TEST_F(PlayerPreferencesTest, ResetSoundsStoresTheDefaultsAndRefreshesTheLiveSoundState) {
  std::vector<std::string> calls;
  auto& listener = scene.AddRoot("game").Add<FakeSoundListener>(&calls);
  // Vibration is added before decay, yet decay is expected to be refreshed first, so the order
  // checked below cannot come from the order in the scene.
  scene.AddRoot("vibration").Add<FakeVibrationIndicator>(&calls);
  scene.AddRoot("decay").Add<FakeDecayIndicator>(&calls);
  // This tone equals none of the four defaults, and the three settings after it are also moved off
  // theirs, so each value has to be changed back by the reset.
  for (int key = 0; key < 4; ++key)
    prefs->SetButton_Frequency(key, 0.01f);
  prefs->SetSoundWaveStyle(3);
  prefs->SetSoundDecay(true);
  prefs->SetVibrationEnabled(false);

  prefs->ResetSounds();
  EXPECT_EQ(listener.frequency, (std::array<float, 4>{0.00138591f, 0.00082407f, 0.0022f, 0.00164814f}));
  EXPECT_EQ(listener.wave, 1);
  // Three calls in all, although seven setters ran before the reset: those setters tell nobody,
  // and the reset tells each object once.
  EXPECT_EQ(calls, (std::vector<std::string>{"sound", "decay", "vibration"}));
  EXPECT_FALSE(prefs->SoundDecay());
  EXPECT_TRUE(prefs->VibrationEnabled());
  // Read straight from the store with -1 as the fallback, which shows that the reset writes the
  // defaults out instead of removing the keys.
  EXPECT_EQ(Store().GetInt("SoundDecay", -1), 0);
  EXPECT_EQ(Store().GetInt("VibrationEnabled", -1), 1);
  EXPECT_EQ(Store().GetInt("SoundWaveStyle", -1), 1);
  EXPECT_EQ(Store().GetFloat("Button_2_Frequency", -1.0f), 0.0022f);
}

// No listener or indicator is in this scene, so the reset must cope with finding none and still
// write the wave style back from 3 to 1.
TEST_F(PlayerPreferencesTest, ResetSoundsWithNothingActiveOnlyStores) {
  prefs->SetSoundWaveStyle(3);
  prefs->ResetSounds();
  EXPECT_EQ(Store().GetInt("SoundWaveStyle", -1), 1);
}

}  // namespace
}  // namespace vorlune

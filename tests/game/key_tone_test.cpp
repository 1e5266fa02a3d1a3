// Key tones, vibration and the welcome jingle as the game controller sounds them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "game_fixture.h"
#include "sound/tone_synth.h"

namespace vorlune {
namespace {

using testing::GameFixture;

class KeyTones : public GameFixture {
 protected:
  KeyTones() : GameFixture(1000.0) {}
  // Runs a jingle from now and returns its lines from the trace, relative times included.
  void Jingle(const char* keys, float spacing, float shortPause, float longPause) {
    from = scene.Time();
    scene.Sequences().Start(gm->PlayWelcomeSound(keys, spacing, shortPause, longPause), gm);
    Wait(3.0);
  }
  double Lit(int key) {
    for (const auto& l : LinesSince(from, "show buttonShade[" + std::to_string(key) + "]"))
      return TimeOf(l) - from;
    return -1.0;
  }
  double from = 0.0;
};

TEST_F(KeyTones, TheJingleReadsDigitsAsNotesAndMarksAsRests) {
  Boot();
  Wait(1.0);
  Jingle("1_2", 0.1f, 0.2f, 0.5f);
  EXPECT_NEAR(Lit(1), 0.0, 1e-6);
  EXPECT_NEAR(Lit(2), 0.65, 0.0015);
  Jingle("1.2", 0.1f, 0.2f, 0.5f);
  EXPECT_NEAR(Lit(2), 0.35, 0.0015);
  const auto tones = Lines(" tone ").size();
  Jingle("_.", 0.1f, 0.2f, 0.5f);
  EXPECT_EQ(Lines(" tone ").size(), tones);
  Jingle("9x", 0.1f, 0.2f, 0.5f);  // not a key: key 0
  EXPECT_EQ(LinesSince(from, "show buttonShade[0]").size(), 2u);
}

TEST_F(KeyTones, EveryPressPlaysItsKeysFullToneAndVibratesOnlyWhenSwitchedOn) {
  hp.UntracedStore().SetInt("VibrationEnabled", 0);
  Boot();
  Wait(1.0);
  Press(0);
  Wait(0.05);
  Press(1);
  Wait(0.05);
  const auto& played = hp.played;
  ASSERT_GE(played.size(), 2u);
  EXPECT_EQ(played[played.size() - 2]->samples.size(), 6539u);
  EXPECT_EQ(played.back()->samples.size(), 6577u);
  EXPECT_NE(played[played.size() - 2], played.back());
  EXPECT_TRUE(Lines("vibrate").empty());
  hp.UntracedStore().SetInt("VibrationEnabled", 1);  // read on every tone
  Press(2);
  Wait(0.01);
  EXPECT_EQ(Lines("vibrate 30").size(), 1u);
}

// A key's clip is rendered once and played again until its half-cycle, the tone length, the wave or the
// decay switch changes; every clip played holds the samples a fresh render of the current settings gives.
TEST_F(KeyTones, AKeysClipIsKeptUntilWhatItIsRenderedFromChanges) {
  Boot();
  Wait(1.0);
  const auto sound = [this](int key) {
    gm->PlayKey(key);
    return hp.played.back();
  };
  const auto fresh = [this](int key) {
    const bool decay = hp.UntracedStore().GetInt("SoundDecay", 0) == 1;
    return RenderTone(VolumeCurve(gm->keySoundLength, decay),
                      HalfCycleCurve(gm->keyFrequency[static_cast<std::size_t>(key)], gm->keySoundLength),
                      gm->waveStyle, 44100);
  };
  auto kept = sound(0);
  auto other = sound(1);
  EXPECT_EQ(kept->samples, fresh(0));
  EXPECT_EQ(sound(0), kept);

  const struct {
    const char* what;
    std::function<void()> change;
    bool everyKey;  // the change is key 1's too
  } changes[] = {
      {"half-cycle", [this] { gm->keyFrequency[0] *= 1.25f; }, false},
      {"wave", [this] { gm->waveStyle = (gm->waveStyle + 1) % 4; }, true},
      {"decay on", [this] { hp.UntracedStore().SetInt("SoundDecay", 1); }, true},
      {"length", [this] { gm->keySoundLength = 0.2f; }, true},
      {"decay off", [this] { hp.UntracedStore().SetInt("SoundDecay", 0); }, true},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    c.change();
    const auto renewed = sound(0);
    EXPECT_NE(renewed, kept);
    EXPECT_EQ(renewed->samples, fresh(0));
    EXPECT_NE(renewed->samples, kept->samples);
    EXPECT_EQ(sound(0), renewed);
    kept = renewed;
    const auto other1 = sound(1);
    EXPECT_EQ(other1 != other, c.everyKey);
    EXPECT_EQ(other1->samples, fresh(1));
    other = other1;
  }
}

TEST_F(KeyTones, TheStoredSoundSettingsShapeTheTone) {
  hp.UntracedStore().SetInt("SoundWaveStyle", 2);           // sawtooth
  hp.UntracedStore().SetFloat("Button_2_Frequency", 0.5f);  // far too long for a tone: sounds nothing
  Boot();
  Wait(1.0);
  Press(2);
  Press(3);
  Wait(0.01);
  EXPECT_EQ(Lines(" tone 2 0 2").size(), 2u);  // the jingle's note and the press
  const auto& tone3 = *hp.played.back();
  EXPECT_EQ(tone3.samples.size(), 6541u);
  EXPECT_LT(tone3.samples[10], 0.0f);
  EXPECT_GT(tone3.samples[10], -1.0f);
}

// A stored style outside 0 to 3 sounds as sine; a stored half-cycle below the synthesiser's shortest (down to
// minus infinity) sounds at the shortest; NaN and infinity give no pitch and sound the first-run one.
struct StoredTone {
  const char* name;
  std::int32_t style;
  float halfCycle;
  int wave;         // sounded
  float soundedAt;  // half-cycle
};
void PrintTo(const StoredTone& t, std::ostream* out) {
  *out << "style " << t.style << ", half-cycle " << t.halfCycle;
}
class KeyTonesFromTheStore : public GameFixture, public ::testing::WithParamInterface<StoredTone> {
 protected:
  KeyTonesFromTheStore() : GameFixture(1000.0) {}
};
constexpr float kInf = std::numeric_limits<float>::infinity();
const StoredTone kStoredTones[] = {
    {"StyleAboveTheLast", 7, 0.002f, 0, 0.002f},
    {"NegativeStyle", -3, 0.002f, 0, 0.002f},
    {"NegativeHalfCycle", 2, -1.0f, 2, kMinHalfCycle_sec},
    {"ZeroHalfCycle", 1, 0.0f, 1, kMinHalfCycle_sec},
    {"MinusInfiniteHalfCycle", 1, -kInf, 1, kMinHalfCycle_sec},
    {"HalfCycleBelowTheShortest", 1, 0.00005f, 1, kMinHalfCycle_sec},
    {"InfiniteHalfCycle", 1, kInf, 1, PlayerPreferences::kDefaultFrequency[0]},
    {"NaNHalfCycle", 1, std::numeric_limits<float>::quiet_NaN(), 1, PlayerPreferences::kDefaultFrequency[0]},
    {"NoiseAsStored", 3, 0.0022f, 3, 0.0022f},
};

TEST_P(KeyTonesFromTheStore, StoredToneValuesOutsideTheirRangeSoundAsTheEdgeRulesSay) {
  const StoredTone& c = GetParam();
  hp.UntracedStore().SetInt("SoundWaveStyle", c.style);
  hp.UntracedStore().SetFloat("Button_0_Frequency", c.halfCycle);
  Boot();
  Wait(1.0);
  Press(0);
  Wait(0.01);
  const auto tones = Lines(" tone 0 ");
  ASSERT_FALSE(tones.empty());
  EXPECT_TRUE(tones.back().ends_with(" " + std::to_string(c.wave))) << tones.back();
  EXPECT_EQ(hp.played.back()->samples,
            RenderTone(VolumeCurve(0.15f, false), HalfCycleCurve(c.soundedAt, 0.15f), c.wave, 44100));
  // Said once on the console, unless the stored values are ones the game plays as they stand.
  const bool asStored = c.style >= 0 && c.style <= 3 && c.halfCycle > 0.0f && c.halfCycle <= 1.0f;
  EXPECT_EQ(Lines(" console error ").size(), asStored ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(, KeyTonesFromTheStore, ::testing::ValuesIn(kStoredTones),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vorlune

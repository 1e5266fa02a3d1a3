// Key tones, vibration and the welcome jingle as the game controller sounds them.
#include <gtest/gtest.h>

#include <functional>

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

}  // namespace
}  // namespace vorlune

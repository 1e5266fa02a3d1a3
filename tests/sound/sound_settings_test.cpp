#include "sound/sound_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {
namespace {

class FakeUnlocker : public ComponentOf<FakeUnlocker>, public AchievementUnlocker {
 public:
  void UnlockAchievement(Achievement achievement) override { requests.push_back(achievement); }
  std::vector<Achievement> requests;
};

// A sound screen: the four tone sliders, the wave-style slider and the two on/off settings, editing live
// tone settings that stand in for the game controller's.
class SoundSettingsTest : public ::testing::Test {
 protected:
  SoundSettingsTest() : scene(hp.Services(), 1), observer(hp.trace) {
    hp.Attach(scene);
    scene.SetObserver(&observer);
    prefs = &scene.AddRoot("PlayerPreferences").Add<PlayerPreferences>();
    unlocker = &scene.AddRoot("GPSManager").Add<FakeUnlocker>();
    screen = &scene.AddRoot("screen_Sound");
    for (int idx = 0; idx <= 4; ++idx) {
      Element& e = screen->AddChild("slider" + std::to_string(idx));
      auto& slider = idx < 4 ? e.Add<Slider>(11.5f, 5000.0f, false) : e.Add<Slider>(0.0f, 3.0f, true);
      auto& tone = e.Add<DebugTone>();
      tone.thisSlider = &slider;
      tone.thisText = &e.Add<TextLabel>();
      tone.tHeard = &e.AddChild("heard").Add<TextLabel>();
      tone.thisKeyIdx = idx;
      tone.thisGM = {&keyFrequency, &waveStyle, [this](int key) { played.push_back(key); }, {}};
      if (idx < 4) {
        slider.SetTravel(Slider::Travel::LogarithmicFromMax);
        tone.thisGM.keyImage[static_cast<std::size_t>(idx)] = &keyFace[static_cast<std::size_t>(idx)];
        tone.swatch = &e.AddChild("swatch").Add<Image>();
      } else {
        tone.waveName = [](int style) {
          const std::array<const char*, 4> names{"sine", "square", "sawtooth", "noise"};
          return std::string(names.at(static_cast<std::size_t>(style)));
        };
      }
      slider.onValueChanged = [&tone](float) { tone.ValueChange(); };
      slider.onReleased = [&tone] { tone.Released(); };
      tones.push_back(&tone);
    }
    decay = &Setting<SoundDecayScript>("decay");
    vibration = &Setting<VibrationScript>("vibration");
    screen->SetActive(false);
    scene.Load();
  }

  template <typename Script>
  Script& Setting(const std::string& name) {
    Element& e = screen->AddChild(name);
    auto& script = e.Add<Script>();
    script.goState = {&e.AddChild(name + "Off"), &e.AddChild(name + "On")};
    return script;
  }
  void ShowScreen() {
    screen->SetActive(true);
    hp.trace.Clear();
  }
  const std::string& Text(int idx) const { return tones[static_cast<std::size_t>(idx)]->thisText->GetText(); }
  const std::string& Heard(int idx) const { return tones[static_cast<std::size_t>(idx)]->tHeard->GetText(); }
  Slider& SliderOf(int idx) const { return *tones[static_cast<std::size_t>(idx)]->thisSlider; }
  // Which indicator shows: "off", "on", or "both"/"none" when the pair disagrees.
  template <typename Script>
  static std::string Shown(const Script& s) {
    const bool off = s.goState[0]->ActiveSelf(), on = s.goState[1]->ActiveSelf();
    return off && !on ? "off" : on && !off ? "on" : off ? "both" : "none";
  }
  KeyValueStore& Store() { return hp.Store(); }

  HeadlessPlatform hp;
  Scene scene;
  TraceObserver observer;
  PlayerPreferences* prefs = nullptr;
  FakeUnlocker* unlocker = nullptr;
  Element* screen = nullptr;
  std::vector<DebugTone*> tones;
  SoundDecayScript* decay = nullptr;
  VibrationScript* vibration = nullptr;
  std::array<float, 4> keyFrequency = PlayerPreferences::kDefaultFrequency;
  int waveStyle = 1;
  std::vector<int> played;  // keys whose tone the sliders asked for
  std::array<Image, 4> keyFace{Image(Colour{1, 0, 0, 1}), Image(Colour{0, 1, 0, 1}),
                               Image(Colour{0, 0, 1, 1}), Image(Colour{1, 1, 0, 1})};
};

TEST_F(SoundSettingsTest, OpeningShowsTheLiveValuesAndStoresNothing) {
  ShowScreen();
  // The first-run half-cycles x 100000, and the wave's number; beside them the pitches, 1 / (2 x half-cycle):
  // 360.77, 606.74, 227.27, 303.37 Hz, and the wave's name.
  const std::array<const char*, 5> readings{"138.591", "82.407", "220", "164.814", "1"};
  const std::array<const char*, 5> heard{"361 Hz", "607 Hz", "227 Hz", "303 Hz", "square"};
  for (int idx = 0; idx <= 4; ++idx) {
    EXPECT_EQ(Text(idx), readings[static_cast<std::size_t>(idx)]);
    EXPECT_EQ(Heard(idx), heard[static_cast<std::size_t>(idx)]);
  }
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_EQ(tones[k]->swatch->GetColour(), keyFace[k].GetColour()) << k;
  EXPECT_EQ(Shown(*decay), "off");
  EXPECT_EQ(Shown(*vibration), "on");
  EXPECT_TRUE(hp.trace.Matching(" store ").empty());
  EXPECT_TRUE(unlocker->requests.empty());
  EXPECT_TRUE(played.empty());
}

TEST_F(SoundSettingsTest, AValueOutsideTheSliderRangeShowsAsTheSliderHoldsIt) {
  keyFrequency[0] = 0.5f;  // a reading of 50000, above the slider's range
  waveStyle = 7;
  ShowScreen();
  EXPECT_EQ(Text(0), "5000");  // the slider's most: 0.05 s a half-cycle
  EXPECT_EQ(Heard(0), "10 Hz");
  EXPECT_EQ(Text(4), "3");
  EXPECT_EQ(Heard(4), "noise");
  EXPECT_EQ(keyFrequency[0], 0.5f);  // nothing applied on activation
}

TEST_F(SoundSettingsTest, MovingASliderAppliesShowsAndStoresTheValue) {
  ShowScreen();
  SliderOf(2).SetValue(440.0f);
  EXPECT_EQ(keyFrequency[2], 0.0044f);
  EXPECT_EQ(Text(2), "440");
  EXPECT_EQ(Heard(2), "114 Hz");  // 1 / (2 x 0.0044 s) = 113.64 Hz
  EXPECT_EQ(Store().GetFloat("Button_2_Frequency", 0.0f), 0.0044f);
  EXPECT_EQ(keyFrequency[1], PlayerPreferences::kDefaultFrequency[1]);

  SliderOf(4).SetValue(3.0f);
  EXPECT_EQ(waveStyle, 3);
  EXPECT_EQ(Text(4), "3");
  EXPECT_EQ(Heard(4), "noise");
  EXPECT_EQ(Store().GetInt("SoundWaveStyle", -1), 3);
  SliderOf(4).SetValue(1.6f);  // whole numbers only
  EXPECT_EQ(waveStyle, 2);

  // Every move asks for the achievement; the facade decides whether to show its pop-up.
  EXPECT_EQ(unlocker->requests, std::vector<Achievement>(3, Achievement::achievement_sound_freak));
}

TEST_F(SoundSettingsTest, SwitchesStoreTheirFlagAndTheIndicatorsFollowAtTheNextLoad) {
  ShowScreen();
  decay->SetSoundDecay(true);
  vibration->SetVibration(false);
  EXPECT_EQ(Store().GetInt("SoundDecay", -1), 1);
  EXPECT_EQ(Store().GetInt("VibrationEnabled", -1), 0);
  EXPECT_EQ(unlocker->requests,
            std::vector<Achievement>{Achievement::achievement_sound_freak});  // decay only
  EXPECT_EQ(Shown(*decay), "off");
  EXPECT_EQ(Shown(*vibration), "on");

  screen->SetActive(false);
  screen->SetActive(true);
  EXPECT_EQ(Shown(*decay), "on");
  EXPECT_EQ(Shown(*vibration), "off");
}

TEST_F(SoundSettingsTest, AResetWhileTheScreenIsHiddenIsStoredAndShownNextTime) {
  ShowScreen();
  decay->SetSoundDecay(true);
  vibration->SetVibration(false);
  screen->SetActive(false);
  prefs->ResetSounds();
  EXPECT_EQ(Store().GetInt("SoundDecay", -1), 0);
  EXPECT_EQ(Store().GetInt("VibrationEnabled", -1), 1);
  EXPECT_EQ(Store().GetFloat("Button_3_Frequency", 0.0f), 0.00164814f);
  ShowScreen();
  EXPECT_EQ(Shown(*decay), "off");
  EXPECT_EQ(Shown(*vibration), "on");

  // While shown, the reset refreshes the indicators at once.
  decay->SetSoundDecay(true);
  decay->LoadState();
  EXPECT_EQ(Shown(*decay), "on");
  prefs->ResetSounds();
  EXPECT_EQ(Shown(*decay), "off");
}

TEST_F(SoundSettingsTest, LettingGoOfASliderPlaysItsKeyOnce) {
  ShowScreen();
  // A finger takes the key-2 slider, moves it twice and lets go: one tone, with the new setting.
  SliderOf(2).Hold();
  SliderOf(2).SetValue(300.0f);
  SliderOf(2).SetValue(440.0f);
  EXPECT_TRUE(played.empty());
  SliderOf(2).LetGo();
  EXPECT_EQ(played, std::vector<int>{2});
  // The wave-style slider plays key 0 in the chosen shape; a tap that moves nothing still plays it.
  SliderOf(4).Hold();
  SliderOf(4).LetGo();
  EXPECT_EQ(played, (std::vector<int>{2, 0}));
  // Two fingers on one slider: the tone plays when the last lets go; a let-go without a hold plays nothing.
  SliderOf(1).Hold();
  SliderOf(1).Hold();
  SliderOf(1).LetGo();
  SliderOf(1).LetGo();
  SliderOf(1).LetGo();
  EXPECT_EQ(played, (std::vector<int>{2, 0, 1}));
  // A disabled slider cannot be taken, so letting go plays nothing either.
  SliderOf(3).SetInteractable(false);
  SliderOf(3).Hold();
  SliderOf(3).LetGo();
  EXPECT_EQ(played, (std::vector<int>{2, 0, 1}));
}

TEST(DebugToneText, ReadsThePitchInWholeHertz) {
  EXPECT_EQ(DebugTone::PitchText(0.00138591f), "361 Hz");
  EXPECT_EQ(DebugTone::PitchText(0.000115f), "4348 Hz");  // the synthesiser's shortest half-cycle
  EXPECT_EQ(DebugTone::PitchText(0.05f), "10 Hz");
  EXPECT_EQ(DebugTone::PitchText(0.0f), "- Hz");  // no pitch: never a division by zero
  EXPECT_EQ(DebugTone::PitchText(-1.0f), "- Hz");
}

}  // namespace
}  // namespace vorlune

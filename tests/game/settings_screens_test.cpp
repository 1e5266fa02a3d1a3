// The sound and colours screens as the layout builds them, with the game controller they edit.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "i18n/text_keys.h"
#include "platform/colour_picker.h"
#include "prefs/player_preferences.h"
#include "sound/tone_synth.h"

namespace vorlune::testing {
namespace {

// Boot is left to each test, so that one of them can set the backend's sign-in result before the
// game starts.
class SettingsScreensTest : public GameFixture {
 protected:
  // Switching the element on is followed by one step, so whatever the screen does on its first
  // frame is done before a test reads it.
  void Open(const std::string& screen) {
    Named(screen).SetActive(true);
    scene.Step(dt);
  }
  Slider& SliderNamed(const std::string& name) { return *Named(name).Get<Slider>(); }
  std::string TextOf(const std::string& name) { return Named(name).Get<TextLabel>()->GetText(); }
  // Invokes the control directly, with no touch and no double-tap delay, then steps once so that
  // the result can be read at the next line.
  void Call(const std::string& name) {
    Named(name).Get<Control>()->Invoke();
    scene.Step(dt);
  }
};

TEST_F(SettingsScreensTest, ToneSlidersEditTheControllersNextTone) {
  Boot();
  Wait(1.0);  // past the welcome jingle
  Open("screen_Sound");
  // A reading is the half-cycle in units of 10 microseconds: 138.591 / 100000 = 0.00138591 s, and
  // 1 / (2 * 0.00138591) gives the 361 Hz shown beside it.
  EXPECT_EQ(TextOf("txtTone[0]"), "138.591");
  EXPECT_EQ(TextOf("txtTonePitch[0]"), "361 Hz");
  EXPECT_EQ(TextOf("txtWaveStyle"), "1");
  EXPECT_EQ(TextOf("txtWaveName"), "Square");

  // 440 is a reading and not a pitch: it means a half-cycle of 0.0044 s, about 114 Hz. No step
  // follows the two edits, so PlayKey must find them already in the controller.
  SliderNamed("sldTone[2]").SetValue(440.0f);
  SliderNamed("sldWaveStyle").SetValue(3.0f);
  const double before = scene.Time();
  gm->PlayKey(2);
  // 0.0044 s half-cycles over 0.15 s: 34 planned, the clip ends after the 33rd.
  const auto tones = LinesSince(before, " tone ");
  // The line holds the key, the sample count and the wave style: 33 half-cycles * 0.0044 s * 44100
  // = 6403 samples, cut down to a whole number.
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NE(tones[0].find(" tone 2 6403 3"), std::string::npos) << tones[0];
}

TEST_F(SettingsScreensTest, EachToneSliderShowsItsButtonAndSoundsItsKeyWhenLetGo) {
  Boot();
  Wait(1.0);
  // This colour goes straight to the button's image and not into the preferences, so swatch 1 can
  // match it only by copying the live button.
  gm->gameButtons[1]->Get<Image>()->SetColour(Colour{0.2f, 0.4f, 0.6f, 1.0f});
  Open("screen_Sound");
  for (int k = 0; k < 4; ++k) {
    const std::string i = "[" + std::to_string(k) + "]";
    EXPECT_EQ(Named("toneSwatch" + i).Get<Image>()->GetColour(),
              gm->gameButtons[static_cast<std::size_t>(k)]->Get<Image>()->GetColour())
        << k;
    EXPECT_EQ(SliderNamed("sldTone" + i).GetTravel(), Slider::Travel::LogarithmicFromMax) << k;
  }
  Slider& tone = SliderNamed("sldTone[1]");
  double before = scene.Time();
  tone.Hold();
  tone.SetValue(150.0f);
  // Holding keeps the slider quiet while its value moves. The one tone expected below therefore
  // comes from LetGo.
  EXPECT_TRUE(LinesSince(before, " tone ").empty());  // not while held
  tone.LetGo();
  auto tones = LinesSince(before, " tone ");
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NE(tones[0].find(" tone 1 "), std::string::npos) << tones[0];
  Slider& wave = SliderNamed("sldWaveStyle");
  // LinesSince includes lines stamped at the mark itself. Without this wait the clock would still
  // stand at the first tone's time, and that tone would be counted with the wave slider's.
  Wait(0.1);
  before = scene.Time();
  wave.Hold();
  wave.SetValue(0.0f);
  wave.LetGo();
  tones = LinesSince(before, " tone ");
  ASSERT_EQ(tones.size(), 1u);
  // The wave style belongs to no single key, so its slider sounds key 0 as the sample.
  EXPECT_NE(tones[0].find(" tone 0 "), std::string::npos) << tones[0];
  EXPECT_EQ(TextOf("txtWaveStyle"), "0");
  EXPECT_EQ(TextOf("txtWaveName"), "Sine");
}

TEST_F(SettingsScreensTest, ToneRangeKeepsEveryToneAtLeastTwoHalfCyclesLong) {
  Boot();
  const Slider& slider = SliderNamed("sldTone[0]");
  EXPECT_FALSE(slider.WholeNumbers());
  // The same scale of 100000 applies at the slider's end: the lowest reading is exactly the
  // shortest half-cycle the synthesiser's constant names.
  EXPECT_FLOAT_EQ(slider.Min() / 100000.0f, kMinHalfCycle_sec);
  for (const float reading : {slider.Min(), slider.Max()}) {
    const float halfCycle = reading / 100000.0f;
    const auto samples = RenderTone(VolumeCurve(gm->keySoundLength, false),
                                    HalfCycleCurve(halfCycle, gm->keySoundLength), 1, 44100);
    // The bound is two half-cycles in samples, less 2 for rounding. At a reading of 440 it would
    // be 2 * 0.0044 * 44100 - 2, about 386 samples.
    EXPECT_GE(static_cast<float>(samples.size()), 2.0f * halfCycle * 44100.0f - 2.0f) << reading;
  }
}

TEST_F(SettingsScreensTest, SoundFreakPopUpComesOnceAndVibrationOffIsSilent) {
  backends.gameServices.signInStatus = SignInStatus::Success;
  Boot();
  Wait(1.0);
  Open("screen_Sound");
  SliderNamed("sldTone[0]").SetValue(100.0f);
  SliderNamed("sldTone[1]").SetValue(100.0f);
  Call("soundDecay_On");
  EXPECT_EQ(Lines("report-progress CgkI8fX2t4wZEAIQBQ").size(), 4u);  // and once more as the flag is stored
  // Progress may be reported repeatedly, but the panel must appear a single time.
  EXPECT_EQ(Lines("show AchievementPanel#").size(), 1u);
  EXPECT_EQ(Lines("show goDecayState[1]").size(), 1u);  // the control shows the stored choice

  Call("vibration_Off");
  const double before = scene.Time();
  gm->PlayKey(1);
  // Only the vibration is switched off: the key must still sound.
  EXPECT_EQ(LinesSince(before, " tone 1 ").size(), 1u);
  EXPECT_TRUE(LinesSince(before, "vibrate").empty());
}

TEST_F(SettingsScreensTest, ResetSoundsPutsTheShownSlidersBackToo) {
  Boot();
  Open("screen_Sound");
  SliderNamed("sldTone[3]").SetValue(1000.0f);
  SliderNamed("sldWaveStyle").SetValue(0.0f);
  Call("btnResetSounds");
  // The screen is not reopened after the reset, so the open sliders and captions must follow it by
  // themselves, together with the controller's own values below.
  EXPECT_EQ(TextOf("txtTone[3]"), "164.814");
  EXPECT_EQ(TextOf("txtTonePitch[3]"), "303 Hz");
  EXPECT_EQ(TextOf("txtWaveStyle"), "1");
  EXPECT_EQ(TextOf("txtWaveName"), "Square");
  EXPECT_EQ(gm->keyFrequency[3], 0.00164814f);
  EXPECT_EQ(gm->waveStyle, 1);
}

TEST_F(SettingsScreensTest, ColoursScreenChoosesPalettesAndShowsAResetMadeWhileHidden) {
  Boot();
  Open("screen_Colors");
  Call("palette[1]");  // the colour-blind friendly one
  // The store keeps six digits, without alpha, while the images are compared with eight.
  EXPECT_EQ(hp.Store().GetText("Button_0_Color", ""), "0072B2");
  EXPECT_EQ(hp.Store().GetText("Button_1_Color", ""), "E69F00");
  EXPECT_TRUE(Lines("CgkI8fX2t4wZEAIQCQ").empty());

  Named("screen_Colors").SetActive(false);
  // The reset goes to the preferences and not through the screen's button, so the hidden screen
  // learns of it only by reading the colours again when it is shown.
  PlayerPreferences::Instance->ResetColors();
  Open("screen_Colors");
  EXPECT_EQ(ToHexRgba(Named("colorButtons[0]").Get<Image>()->GetColour()), "ED660DFF");

  Call("colorButtons[3]");
  const auto* picker = scene.FirstActive<ColourPicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->IsOpen());
  EXPECT_EQ(TextOf("txtColourTitle"), "Button 3 color");
  EXPECT_TRUE(Named("alphaControl").ActiveSelf());
}

TEST_F(SettingsScreensTest, TheColourDialogIsTitledByTheButtonsIndexAlikeInEveryLanguage) {
  Boot();
  Open("screen_Colors");
  auto* picker = scene.FirstActive<ColourPicker>();
  ASSERT_NE(picker, nullptr);
  for (int language = 1; language <= 6; ++language) {
    gm->ChangeGameLanguage(language);
    for (int k = 0; k < 4; ++k) {
      Call("colorButtons[" + std::to_string(k) + "]");
      // The title keeps its English words and the zero-based index in all six languages. Each
      // dialog is cancelled before the next opens, and 6 languages * 4 buttons make the 24 console
      // lines counted at the end.
      EXPECT_EQ(TextOf("txtColourTitle"), "Button " + std::to_string(k) + " color") << language;
      picker->Cancel();
    }
  }
  // The console line stays as it was.
  EXPECT_EQ(Lines("console info \"You chose color ").size(), 24u);
}

// The game buttons' colours, as RRGGBBAA.
std::vector<std::string> BoardColours(GameFixture& f, Scene& scene) {
  (void)f;
  // Reads the images in the scene, which is what the player sees, and not the controller's
  // keyColor or the store.
  std::vector<std::string> out;
  for (int k = 0; k < 4; ++k)
    out.push_back(
        ToHexRgba(scene.FindByName("gameButtons[" + std::to_string(k) + "]")->Get<Image>()->GetColour()));
  return out;
}

TEST_F(SettingsScreensTest, EveryColourChoiceIsOnTheBoardWhenThePlayerIsBack) {
  Boot();
  Wait(1.0);
  const auto board = [this] { return BoardColours(*this, scene); };
  gm->MenuButtonPressed();
  Open("screen_Colors");
  Call("palette[1]");
  EXPECT_EQ(board(), (std::vector<std::string>{"0072B2FF", "E69F00FF", "56B4E9FF", "F0E442FF"}));

  Call("colorButtons[2]");
  // The channels become 0.2 * 255 = 51 = 33, 102 = 66 and 153 = 99 in hex. The alpha of 0 must not
  // reach the board, or the button would vanish.
  scene.FirstActive<ColourPicker>()->Edit({0.2f, 0.4f, 0.6f, 0.0f});
  scene.FirstActive<ColourPicker>()->Done();
  EXPECT_EQ(board()[2], "336699FF");  // as stored: opaque

  Call("btnResetColors");
  Named("screen_Colors").SetActive(false);
  gm->CloseMenuButtonPressed();
  scene.Step(dt);
  EXPECT_EQ(board(), (std::vector<std::string>{"ED660DFF", "0D40B0FF", "DE051CFF", "EDDB12FF"}));
  EXPECT_EQ(gm->keyColor[0], PlayerPreferences::Instance->Button_Color(0));

  // A started game and its first playback show them too.
  StartAGame();
  ASSERT_TRUE(WaitForAwaitedKey());
  EXPECT_EQ(board()[1], "0D40B0FF");
}

TEST_F(SettingsScreensTest, AColourChosenDuringAShiftGameTakesItsPlaceWhenTheButtonsGoBack) {
  Boot();
  gm->gameMode = GameManager::Shift;
  StartAGame();
  PlayRound();  // the colours move after the round
  ASSERT_TRUE(WaitForAwaitedKey());
  // Taken once a key is awaited again, when the shift after the round is over and the colours
  // stand still.
  const auto moved = BoardColours(*this, scene);
  Open("screen_Colors");
  Call("palette[1]");
  EXPECT_EQ(BoardColours(*this, scene), moved);  // the running game keeps its moved colours
  Named("screen_Colors").SetActive(false);

  Press(WrongKey());  // a wrong key ends the game
  Wait(0.1);
  ASSERT_TRUE(gm->gameOver);
  // Losing puts the buttons back in their home order with the newly chosen palette, not with the
  // colours the game started with.
  EXPECT_EQ(BoardColours(*this, scene),
            (std::vector<std::string>{"0072B2FF", "E69F00FF", "56B4E9FF", "F0E442FF"}));
}

TEST_F(SettingsScreensTest, DecayVibrationLanguageAndModeNeedNoRestart) {
  Boot();
  Wait(1.0);
  Open("screen_Sound");
  Call("vibration_Off");
  double before = scene.Time();
  gm->PlayKey(0);
  EXPECT_TRUE(LinesSince(before, "vibrate").empty());
  Call("vibration_On");
  // The mark is taken anew after the control's step, so the count of one belongs to the PlayKey
  // that follows.
  before = scene.Time();
  gm->PlayKey(0);
  EXPECT_EQ(LinesSince(before, "vibrate").size(), 1u);

  // Decay shapes the very next tone.
  gm->PlayKey(0);
  // A copy is needed, because the next PlayKey replaces the controller's curve. The two are
  // compared at 90% of the tone, 0.135 s into 0.15 s, where a fading volume has moved away from a
  // steady one.
  const Curve plain = gm->volumeCurve;
  Call("soundDecay_On");
  gm->PlayKey(0);
  EXPECT_NE(gm->volumeCurve.Evaluate(gm->keySoundLength * 0.9f), plain.Evaluate(gm->keySoundLength * 0.9f));
  Named("screen_Sound").SetActive(false);

  gm->ChangeGameLanguage(3);
  EXPECT_EQ(TextOf("txtStart"), "Inizia");
  Named("modeChoice[4]").Get<Toggle>()->SetOn(true);
  EXPECT_EQ(gm->gameMode, GameManager::Reverse);
}

}  // namespace
}  // namespace vorlune::testing

/*
 * Checks how the colours screen previews, stores and restores four button colours, through the
 * picker dialog and through a palette. The fixture builds one scene with the preferences, an
 * unlocker, the buttons, the swatches and the dialog, and leaves the screen hidden. Each test
 * starts with ShowScreen, then acts on the manager, the picker or the palette. The outcome is
 * compared in up to three places: the button images, which may carry alpha, the store text, which
 * does not, and the trace lines.
 */
#include "prefs/colour_customisation.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/colour_picker.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {
namespace {

// Divides each channel by 255, so Bytes(51, 102, 153) is 0.2, 0.4, 0.6 and opaque unless an alpha
// is given.
Colour Bytes(int r, int g, int b, int a = 255) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          static_cast<float>(a) / 255.0f};
}

// Stands in for the game-services facade.
class FakeUnlocker : public ComponentOf<FakeUnlocker>, public AchievementUnlocker {
 public:
  // Repeats are kept, so a test can count how often the unlock was asked for.
  void UnlockAchievement(Achievement achievement) override { requests.push_back(achievement); }
  std::vector<Achievement> requests;
};

// A colours screen: four buttons, a palette of red, green, blue and yellow, and the dialog.
class ColourCustomisationTest : public ::testing::Test {
 protected:
  ColourCustomisationTest() : scene(hp.Services(), 1), observer(hp.trace) {
    hp.Attach(scene);
    scene.SetObserver(&observer);
    scene.AddRoot("PlayerPreferences").Add<PlayerPreferences>();
    // Nothing here registers the unlocker with the preferences; being a component in the scene is
    // enough for the colours screen's requests to reach it.
    unlocker = &scene.AddRoot("GPSManager").Add<FakeUnlocker>();
    screen = &scene.AddRoot("screen_Colors");
    manager = &screen->Add<ColorManager>();
    for (std::size_t k = 0; k < 4; ++k) {
      Element& button = screen->AddChild("colorButtons[" + std::to_string(k) + "]");
      // This grey equals none of the colours expected below, so a button that was never recoloured
      // fails its check.
      button.Add<Image>(Colour{0.5f, 0.5f, 0.5f, 1.0f});
      manager->gameButtons[k] = &button;
    }
    Element& palette = screen->AddChild("palette[0]");
    preset = &palette.Add<ColorsPreset>();
    // The order matters: swatch k colours button k, which the palette test checks key by key.
    const std::array<Colour, 4> swatches{Bytes(255, 0, 0), Bytes(0, 255, 0), Bytes(0, 0, 255),
                                         Bytes(255, 255, 0)};
    for (std::size_t k = 0; k < 4; ++k) {
      Element& swatch = palette.AddChild("swatch[" + std::to_string(k) + "]");
      swatch.Add<Image>(swatches[k]);
      preset->gameButtons[k] = &swatch;
    }
    Element& host = screen->AddChild("colourPicker");
    picker = &host.Add<ColourPicker>();
    // The dialog is a child of the picker's element, so it can start hidden while the picker
    // itself stays active.
    picker->dialog = &host.AddChild("colourDialog");
    picker->title = &picker->dialog->Add<TextLabel>();
    picker->dialog->SetActive(false);
    screen->SetActive(false);
    scene.Load();
  }

  // The trace is cleared after the screen opens, so the counts in the tests leave out whatever
  // setting up and opening wrote.
  void ShowScreen() {
    screen->SetActive(true);
    hp.trace.Clear();
  }
  Colour ButtonColour(int k) const {
    return manager->gameButtons[static_cast<std::size_t>(k)]->Get<Image>()->GetColour();
  }
  KeyValueStore& Store() { return hp.Store(); }

  // Members are built in this order: the scene needs the platform's services and the observer its
  // trace. Destruction runs the other way, so the scene goes before the platform.
  HeadlessPlatform hp;
  Scene scene;
  TraceObserver observer;
  FakeUnlocker* unlocker = nullptr;
  Element* screen = nullptr;
  ColorManager* manager = nullptr;
  ColorsPreset* preset = nullptr;
  ColourPicker* picker = nullptr;
};

TEST_F(ColourCustomisationTest, TheScreenShowsTheStoredColoursEachTimeItOpens) {
  ShowScreen();
  EXPECT_EQ(ButtonColour(0), PlayerPreferences::kFirstRunColor[0]);
  EXPECT_EQ(ButtonColour(3), PlayerPreferences::kFirstRunColor[3]);

  // A reset while the screen is hidden stores the colours and is seen the next time it opens.
  screen->SetActive(false);
  PlayerPreferences::Instance->ResetColors();
  EXPECT_EQ(Store().GetText("Button_2_Color", ""), "DE051C");
  // Still the first-run red: a hidden screen keeps its old image until it is opened again.
  EXPECT_EQ(ButtonColour(2), PlayerPreferences::kFirstRunColor[2]);
  ShowScreen();
  EXPECT_EQ(ButtonColour(2), Bytes(222, 5, 28));

  // While it is shown, the reset recolours it at once.
  Store().SetText("Button_0_Color", "000000");
  PlayerPreferences::Instance->ResetColors();
  EXPECT_EQ(ButtonColour(0), Bytes(237, 102, 13));
}

TEST_F(ColourCustomisationTest, ChoosingAColourPreviewsItWithAlphaLogsItAndStoresItOpaque) {
  ShowScreen();
  manager->ChangeColor(2);
  EXPECT_EQ(picker->title->GetText(), "Button 2 color");  // the index, counted from 0
  EXPECT_EQ(ButtonColour(2), Bytes(255, 0, 0));           // its own colour, at 8 bits
  EXPECT_EQ(unlocker->requests, std::vector<Achievement>{Achievement::achievement_color_freak});

  picker->Edit(Bytes(51, 102, 153, 128));
  EXPECT_EQ(ButtonColour(2), Bytes(51, 102, 153, 128));
  picker->Done();
  EXPECT_EQ(ButtonColour(2), Bytes(51, 102, 153, 128));
  // The logged text is RRGGBBAA: 51, 102, 153 and 128 are 33, 66, 99 and 80 in hex. The stored
  // text drops the last pair.
  EXPECT_EQ(hp.trace.Matching("console info"),
            std::vector<std::string>{"0.000 console info \"You chose color 33669980\""});
  EXPECT_EQ(Store().GetText("Button_2_Color", ""), "336699");
  EXPECT_EQ(PlayerPreferences::Instance->Button_2_Color(), Bytes(51, 102, 153));
  EXPECT_EQ(unlocker->requests.size(), 3u);  // opening, the edit, done: each change asks again
}

TEST_F(ColourCustomisationTest, CancellingRestoresAndStoresTheStartingColour) {
  ShowScreen();
  manager->ChangeColor(1);
  picker->Edit(Bytes(1, 2, 3, 40));
  // 40/255 is about 0.16, under the floor, so the preview is raised to the floor while the dialog
  // is still open.
  EXPECT_EQ(ButtonColour(1), Bytes(1, 2, 3, 40).WithAlpha(PlayerPreferences::kMinButtonAlpha));
  picker->Cancel();
  EXPECT_EQ(ButtonColour(1), Bytes(0, 255, 0));
  // The key was absent before, so cancelling writes the first-run green rather than leaving the
  // store alone.
  EXPECT_EQ(Store().GetText("Button_1_Color", ""), "00FF00");
  EXPECT_EQ(hp.trace.Matching("You chose color").size(), 1u);
  EXPECT_FALSE(picker->IsOpen());
}

TEST_F(ColourCustomisationTest, TheDialogIsTitledByTheButtonsIndexCountedFromZero) {
  ShowScreen();
  for (int k = 0; k < 4; ++k) {
    manager->ChangeColor(k);
    EXPECT_EQ(picker->title->GetText(), "Button " + std::to_string(k) + " color");
    // The dialog must be closed before the next turn, because ChangeColor on an open dialog only
    // finishes the running edit.
    picker->Done();
  }
}

TEST_F(ColourCustomisationTest, NoOpacityHidesAButtonBelowAQuarter) {
  ShowScreen();
  const float floor = PlayerPreferences::kMinButtonAlpha;
  struct Case {
    int alpha;
    float shown;
  };
  // The floor falls between 63 and 64: 63/255 is about 0.247 and is raised, 64/255 is about 0.251
  // and is shown as it is.
  for (const Case c : {Case{0, floor}, Case{1, floor}, Case{63, floor}, Case{64, 64.0f / 255.0f},
                       Case{128, 128.0f / 255.0f}, Case{255, 1.0f}}) {
    manager->ChangeColor(0);
    picker->Edit(Bytes(200, 10, 10, c.alpha));
    EXPECT_EQ(ButtonColour(0), Bytes(200, 10, 10).WithAlpha(c.shown)) << "alpha " << c.alpha;
    picker->Done();
    EXPECT_EQ(Store().GetText("Button_0_Color", ""), "C80A0A");
  }
  // A palette's swatch shows no fainter either.
  preset->gameButtons[1]->Get<Image>()->SetColour(Bytes(0, 0, 0, 0));
  preset->ChageColor();
  EXPECT_EQ(ButtonColour(1), Bytes(0, 0, 0).WithAlpha(floor));
}

TEST_F(ColourCustomisationTest, AnotherButtonWhileTheDialogIsOpenFinishesTheEditForItsOwnButton) {
  ShowScreen();
  manager->ChangeColor(1);
  picker->Edit(Bytes(10, 20, 30));
  manager->ChangeColor(3);  // finishes button 1's edit; opens nothing
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_EQ(Store().GetText("Button_1_Color", ""), "0A141E");
  EXPECT_FALSE(Store().Has("Button_3_Color"));
  EXPECT_EQ(ButtonColour(3), PlayerPreferences::kFirstRunColor[3]);
  // The index moves on although no dialog opened for button 3, yet the finished edit was stored
  // under button 1.
  EXPECT_EQ(manager->thisButtonIdx, 3);
}

TEST_F(ColourCustomisationTest, WithoutTheDialogOnlyTheErrorLineIsLeft) {
  ShowScreen();
  // An inactive picker cannot be reached. The index is still updated, but nothing is stored and no
  // achievement is asked for.
  picker->GetElement().SetActive(false);
  manager->ChangeColor(3);
  EXPECT_EQ(manager->thisButtonIdx, 3);
  EXPECT_EQ(hp.trace.Matching("console error").size(), 1u);
  EXPECT_TRUE(hp.trace.Matching(" store ").empty());
  EXPECT_TRUE(unlocker->requests.empty());

  manager->ChangeColor(7);  // not a button: logged, nothing else
  EXPECT_EQ(manager->thisButtonIdx, 3);
  EXPECT_EQ(hp.trace.Matching("console error").size(), 2u);
}

TEST_F(ColourCustomisationTest, APaletteStoresAndShowsFourColoursWithoutAnAchievement) {
  ShowScreen();
  preset->ChageColor();
  const std::array<const char*, 4> stored{"FF0000", "00FF00", "0000FF", "FFFF00"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Store().GetText(PlayerPreferences::kButtonColor[static_cast<std::size_t>(k)], ""),
              stored[static_cast<std::size_t>(k)]);
  }
  EXPECT_EQ(ButtonColour(3), Bytes(255, 255, 0));
  EXPECT_TRUE(unlocker->requests.empty());

  // Without an active colour screen the palette only says so.
  screen->SetActive(false);
  // This differs from the palette's FF0000, so finding it unchanged proves that nothing was
  // written.
  Store().SetText("Button_0_Color", "123456");
  preset->ChageColor();
  EXPECT_EQ(Store().GetText("Button_0_Color", ""), "123456");
  EXPECT_EQ(hp.trace.Matching("console error").size(), 1u);
}

}  // namespace
}  // namespace vorlune

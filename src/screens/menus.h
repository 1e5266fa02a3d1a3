// Small components of the menu screens: the mode toggles, the menu's diagnostics line, the high-score screen,
// the version label and the About screen's marker.
#pragma once

#include <array>
#include <vector>

#include "platform/components.h"
#include "platform/element.h"

namespace vorlune {

// Switches on the toggle of the stored game mode when its screen opens (it switches none off).
class LoadModeSelection : public ComponentOf<LoadModeSelection> {
 public:
  std::vector<Toggle*> tglModes;

 protected:
  void OnEnable() override;
};

// Notes on the diagnostics log that its screen was shown, and shows the install control only where the
// platform offers to install the game.
class MenuScreen : public ComponentOf<MenuScreen> {
 public:
  Element* btnInstall = nullptr;

  void ResetStatus() {}
  // Makes the platform's offer; the control goes, as the offer is made once.
  void InstallGame();

 protected:
  void OnEnable() override;
};

// The ten records, each followed by the word for rounds, read each time the screen opens.
class HighScoreScreen : public ComponentOf<HighScoreScreen> {
 public:
  TextLabel* tClassicHS = nullptr;
  TextLabel* tChallengeHS_1 = nullptr;
  TextLabel* tChallengeHS_2 = nullptr;
  TextLabel* tChallengeHS_3 = nullptr;
  TextLabel* tChallengeHS_4 = nullptr;
  TextLabel* tShiftHS_CW = nullptr;
  TextLabel* tShiftHS_CCW = nullptr;
  TextLabel* tShiftHS_R = nullptr;
  TextLabel* tReverseHS = nullptr;
  TextLabel* tSpeedHS = nullptr;

 protected:
  void OnEnable() override;
};

// Writes "v" and the application's version into its own element's label whenever it is shown.
class GetVersion : public ComponentOf<GetVersion> {
 protected:
  void OnEnable() override;
};

// Writes the folder that holds the store into its own element's label whenever it is shown ("-" while the
// store is kept in memory).
class DataFolderLabel : public ComponentOf<DataFolderLabel> {
 protected:
  void OnEnable() override;
};

// Marks the About screen.
class Screen_About : public ComponentOf<Screen_About> {};

}  // namespace vorlune

// The diagnostics screen of the debug mode: the stored preferences, the diagnostics log, and resets of the
// locally stored achievement states and of the played-mode flags. It reloads its labels each time it is
// shown and does not refresh while shown.
#pragma once

#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/components.h"
#include "platform/element.h"

namespace vorlune {

class DebugScreen : public ComponentOf<DebugScreen> {
 public:
  static constexpr std::size_t kPrefCount = 14;

  // Configured by the layout: one label per preference, in the order of loadVariables.
  std::vector<TextLabel*> tPrefValues;
  TextLabel* tDebugLog = nullptr;
  // Scrolls the log inside its box (may be none): at its maximum (its top) the log shows from its newest
  // line.
  Slider* sldDebugLog = nullptr;

  // Fills the 14 preference labels and the log label, the log scrolled to its start.
  void loadVariables();
  // Every achievement's local state becomes locked; nothing is sent to the game services.
  void ResetAchievements();
  // PlayedMode_0 to PlayedMode_5 become false.
  void ResetGameModesPlayed();

  // The texts the labels show: "RGBA(r, g, b, a)" with three decimals, "True" / "False", and a number in
  // general format (DecimalText: the shortest form that reads back the same; a whole number without a point).
  static std::string ColourText(const Colour& c);
  static std::string BoolText(bool value) { return value ? "True" : "False"; }

 protected:
  void OnEnable() override;
};

}  // namespace vorlune

#include "screens/extras_screens.h"

#include <array>
#include <string>

#include "game/game_manager.h"
#include "i18n/text_keys.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "prefs/service_ids.h"
#include "screens/clips.h"
#include "screens/decorations.h"
#include "screens/diagnostics.h"
#include "screens/layout_parts.h"
#include "screens/navigation.h"
#include "services/gps_manager.h"

namespace vorlune {

using namespace layout;

namespace {

// Start colours on the hue circle, each at the start of the stage its corner begins with (5, 4, 0, 2).
const std::vector<Colour> kFlowStart{Colour{1, 1, 0, 1}, Colour{0, 1, 0, 1}, Colour{1, 0, 0, 1},
                                     Colour{0, 0, 1, 1}};

}  // namespace

void AddColourFlow(TextLabel& label, float pulseMin, float pulseMax, float pulseSpeed) {
  Element& e = label.GetElement();
  auto& flow = e.Add<ColorsFlow>();
  flow.thisLabel = &label;
  flow.startColor = kFlowStart;
  flow.lowest = kFlowLowest;
  // Shown as a gradient from the start on, so the first frame already has it.
  label.SetGradient(TextLabel::Gradient{flow.Shown(kFlowStart[0]), flow.Shown(kFlowStart[1]),
                                        flow.Shown(kFlowStart[2]), flow.Shown(kFlowStart[3])});
  if (pulseSpeed != 0.0f) {
    auto& pulse = e.Add<AnimateText>();
    pulse.scale_Min = pulseMin;
    pulse.scale_Max = pulseMax;
    pulse.speed = pulseSpeed;
  }
}

Element& BuildAchievementsScreen(Element& parent, GameManager& /*gm*/) {
  Element& screen = Screen(parent, "screen_Achievements", text_keys::kAchievements);
  // One row a line, and the two service controls side by side under them; a landscape page sets the rows in
  // two columns.
  for (std::size_t a = 0; a < kAchievementCount; ++a) {
    const int i = static_cast<int>(a);
    AchievementItem& row =
        BuildAchievementRow(screen, Indexed("achievementItem", i), static_cast<Achievement>(a));
    row.GetElement().position = {0, -656.0f + 98.0f * static_cast<float>(i), 0};
  }
  CaptionButton(
      screen, "btnShowAchievements", {-255, 640, 0}, {490, 110}, text_keys::kServiceAchievements,
      "ShowAchievements",
      [] {
        if (GPSManager::Instance != nullptr) GPSManager::Instance->ShowAchievements();
      },
      kSmallFont);
  CaptionButton(
      screen, "btnShowLeaderboards", {255, 640, 0}, {490, 110}, text_keys::kLeaderboards, "ShowLeaderboards",
      [] {
        if (GPSManager::Instance != nullptr) GPSManager::Instance->ShowLeaderboards();
      },
      kSmallFont);
  return screen;
}

// The diagnostics screen is a tool, not a page to read: its store rows and log are set in the least size a
// text is drawn at (in portrait; a landscape page that shrinks them less keeps them at that size on the
// screen) so that all of them fit on one screen.
constexpr float kDiagnosticsFont = 38.0f;

Element& BuildDiagnosticsScreen(Element& parent, GameManager& gm) {
  Element& screen = Screen(parent, "screen_Diagnostics", text_keys::kDiagnostics);
  auto& debug = screen.Add<DebugScreen>();

  // One row per preference: its store key, and its value as the screen writes it.
  const std::array<std::string_view, DebugScreen::kPrefCount> names{
      PlayerPreferences::kTotalGamesPlayed,   PlayerPreferences::kButtonColor[0],
      PlayerPreferences::kButtonColor[1],     PlayerPreferences::kButtonColor[2],
      PlayerPreferences::kButtonColor[3],     PlayerPreferences::kButtonFrequency[0],
      PlayerPreferences::kButtonFrequency[1], PlayerPreferences::kButtonFrequency[2],
      PlayerPreferences::kButtonFrequency[3], PlayerPreferences::kSoundWaveStyle,
      PlayerPreferences::kSoundDecay,         PlayerPreferences::kGameMode,
      PlayerPreferences::kGameLanguage,       PlayerPreferences::kVibrationEnabled};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int row = static_cast<int>(i);
    const float y = -695.0f + 48.0f * static_cast<float>(row);
    TextLabel& name =
        Label(screen, Indexed("txtPrefName", row), {-330, y, 0}, kDiagnosticsFont, std::string(names[i]));
    name.SetColour(kDim);
    name.GetElement().size = {400, 46};
    TextLabel& value = Label(screen, Indexed("tPrefValues", row), {205, y, 0}, kDiagnosticsFont);
    value.GetElement().size = {650, 46};
    debug.tPrefValues.push_back(&value);
  }
  // The log scrolls inside its box, by the upright slider beside it (its top shows the newest lines).
  Element& logBox = Box(screen, "debugLogBox", {-35, 190, 0}, {760, 300});
  logBox.Add<Image>(kBackground);
  debug.tDebugLog = &Label(logBox, "tDebugLog", {}, kDiagnosticsFont);
  debug.tDebugLog->GetElement().size = {730, 280};
  debug.tDebugLog->SetScroll(0.0f);
  TextLabel* log = debug.tDebugLog;
  debug.sldDebugLog = &SliderControl(
      screen, "sldDebugLog", {390, 190, 0}, 0.0f, 1.0f, [] {}, false);
  debug.sldDebugLog->GetElement().size = {60, 300};
  debug.sldDebugLog->SetValueWithoutNotify(1.0f);
  debug.sldDebugLog->onValueChanged = [log](float top) { log->SetScroll(1.0f - top); };

  // Two rows of two, narrow enough for a landscape page to set them beside the rows at the rows' size; the
  // captions are long in some languages, and take two lines.
  DebugScreen* self = &debug;
  constexpr Vec2 kSize{430, 120};
  CaptionButton(
      screen, "btnReload", {-225, 440, 0}, kSize, text_keys::kReload, "loadVariables",
      [self] { self->loadVariables(); }, kDiagnosticsFont);
  CaptionButton(
      screen, "btnDebugModeOff", {225, 440, 0}, kSize, text_keys::kDebugModeOff, "DebugModeOff",
      [&gm] { gm.DebugModeOff(); }, kDiagnosticsFont);
  CaptionButton(
      screen, "btnResetAchievements", {-225, 580, 0}, kSize, text_keys::kResetAchievements,
      "ResetAchievements", [self] { self->ResetAchievements(); }, kDiagnosticsFont);
  CaptionButton(
      screen, "btnResetGameModesPlayed", {225, 580, 0}, kSize, text_keys::kResetModesPlayed,
      "ResetGameModesPlayed", [self] { self->ResetGameModesPlayed(); }, kDiagnosticsFont);
  return screen;
}

void BuildCelebrationBadges(Element& screen, GameManager& gm) {
  // Below the board, where nothing takes a touch, so a growing badge never catches a key press.
  Element& spawn = Box(screen, "CelebrateBadge_SpawnParent", {0, 760, 0}, {400, 400});
  gm.CelebrateBadge_SpawnParent = &spawn;
  Scene& scene = screen.GetScene();

  struct Badge {
    const char* name;
    const char* text;
    Element** field;
    float speed;
    int flourish;
  };
  // Each grows for 1.7 to 2 seconds, long enough to read, while its colour walks only the bright part of
  // the circle (yellow, red, magenta), on which the dark number stays plain.
  const Badge badges[] = {{"CelebrateBadge_10", "10", &gm.CelebrateBadge_10, 0.6f, 0},
                          {"CelebrateBadge_14", "14", &gm.CelebrateBadge_14, 0.55f, 1},
                          {"CelebrateBadge_84", "84", &gm.CelebrateBadge_84, 0.5f, 2}};
  for (const Badge& b : badges) {
    Element& badge = Box(spawn, b.name, {}, {200, 200});
    // Yellow: where the walk's first stage (green falling) begins; at the usual pace it reaches red after one
    // second and magenta after two.
    Image& disc = badge.Add<Image>(Colour{1, 1, 0, 1}, Image::Shape::Circle);
    auto& ring = badge.Add<ColorsFlowImage>();
    ring.thisImage = &disc;
    ring.startColor = {Colour{1, 1, 0, 1}};
    ring.speed = 1.0f;
    auto& celebrate = badge.Add<CelebrateMilestone>();
    celebrate.milestoneType = 1;
    celebrate.speed = b.speed;
    celebrate.scale_Max = 2.0f;
    celebrate.acCelebrate = scene.AddClip(CelebrateClip(b.flourish));
    celebrate.asAudioSource = &badge.Add<AudioOutput>();
    TextLabel& number = Label(badge, "txtBadge", {}, kDisplayFont, b.text);
    number.SetColour(kBackground);
    number.GetElement().size = {200, 200};
    badge.SetActive(false);
    *b.field = &badge;
  }
}

void BuildDebugBadge(Element& screen, GameManager& gm) {
  Element& badge = Box(screen, "debugBadge", {-380, -870, 0}, {300, 90});
  badge.Add<Image>(Colour{0.75f, 0.12f, 0.12f, 1.0f}, Image::Shape::RoundedRectangle);
  Caption(badge, "txtDebugBadge", {}, kSmallFont, text_keys::kDebugMode).GetElement().size = badge.size;
  badge.SetActive(false);
  gm.debugModeGO.push_back(&badge);
}

void BuildCodeEntry(Element& screen, GameManager& gm) {
  // Invisible: ten touch areas in a row with nothing drawn, not even while pressed, so a player never sees
  // them and does not tap them by chance.
  for (int d = 0; d < 10; ++d) {
    Element& e =
        Box(screen, Indexed("btnCode", d), {-450.0f + 100.0f * static_cast<float>(d), 560, 0}, {96, 96});
    e.Add<Control>(
        "DebugModeEnabler", [&gm, d] { gm.DebugModeEnabler(d); }, std::function<void()>{}, std::to_string(d));
    // Hidden from the arrow keys too: a focus ring would show it.
    if (auto* layer = screen.Get<ScreenLayer>()) layer->unfocusable.push_back(&e);
  }
}

}  // namespace vorlune

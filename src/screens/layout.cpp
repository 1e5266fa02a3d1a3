// The screen layout. One function per screen; every element is named after the field that references it.
//
// Coordinates: logical units of the 1080 x 1920 portrait screen, each element's position is its centre
// relative to its parent's centre, y down. The four game buttons sit around the centre control: 0 top left, 1
// top right, 3 bottom right, 2 bottom left, so that 0 -> 1 -> 3 -> 2 runs clockwise.
#include "screens/layout.h"

#include <string>

#include "game/game_manager.h"
#include "game/keypress_manager.h"
#include "game/start_message.h"
#include "i18n/game_dictionary.h"
#include "platform/components.h"
#include "prefs/player_preferences.h"
#include "screens/clips.h"
#include "services/ad_manager.h"
#include "services/analytics.h"
#include "services/gps_manager.h"

namespace vorlune {

namespace {

constexpr Colour kBackground{0.07f, 0.07f, 0.10f, 1.0f};
constexpr Colour kPanel{0.12f, 0.12f, 0.17f, 0.97f};
constexpr Colour kCentre{0.16f, 0.16f, 0.20f, 1.0f};
constexpr Colour kText{0.95f, 0.95f, 0.97f, 1.0f};
constexpr Colour kShade{1.0f, 1.0f, 1.0f, 0.55f};
constexpr Colour kControl{0.25f, 0.25f, 0.32f, 1.0f};

constexpr float kButtonSize = 470.0f;  // each quarter of the board
constexpr float kButtonOffset = 245.0f;
constexpr float kCentreSize = 330.0f;

std::string Indexed(const char* field, int i) {
  return std::string(field) + "[" + std::to_string(i) + "]";
}

Element& Box(Element& parent, std::string name, Vec3 position, Vec2 size) {
  Element& e = parent.AddChild(std::move(name));
  e.position = position;
  e.size = size;
  return e;
}

TextLabel& Label(Element& parent, std::string name, Vec3 position, float fontSize, std::string text = {}) {
  Element& e = Box(parent, std::move(name), position, {1000.0f, fontSize * 1.4f});
  return e.Add<TextLabel>(std::move(text), fontSize, kText);
}

// A labelled touch control bound to an operation.
Element& Button(Element& parent, std::string name, Vec3 position, Vec2 size, const std::string& caption,
                std::string operation, std::function<void()> onPress) {
  Element& e = Box(parent, std::move(name), position, size);
  e.Add<Image>(kControl, Image::Shape::RoundedRectangle);
  e.Add<Control>(std::move(operation), std::move(onPress));
  Label(e, e.Name() + "_caption", {}, 56.0f, caption).GetElement().size = size;
  return e;
}

GPSManager& BuildSingletons(Scene& scene, const ServiceBackends& backends) {
  scene.AddRoot("PlayerPreferences").Add<PlayerPreferences>();
  scene.AddRoot("GameDictionary").Add<GameDictionary>();
  auto& gps = scene.AddRoot("GPSManager").Add<GPSManager>();
  gps.backend = &backends.gameServices;
  return gps;
}

// Drawn above every screen: the achievement pop-ups and the advertisement's cover.
void BuildOverlays(Scene& scene, GameManager& gm, GPSManager& gps, const ServiceBackends& backends) {
  Element& overlay = scene.AddRoot("overlay");
  overlay.size = {kScreenWidth, kScreenHeight};

  Element& popups = Box(overlay, "localAchievementParent", {}, {kScreenWidth, kScreenHeight});
  gps.localAchievementParent = &popups;
  gps.localAchievementTemplate = &BuildAchievementPopupTemplate(overlay, 0.0f, -700.0f);

  Element& cover = Box(overlay, "displayObject", {}, {kScreenWidth, kScreenHeight});
  cover.Add<Image>(Colour{0, 0, 0, 0.85f});
  cover.SetActive(false);

  Element& services = scene.AddRoot("services");
  auto& ads = services.Add<AdManager>();
  ads.backend = &backends.ads;
  ads.displayObject = &cover;
  ads.gamesPlayedReachedSetpoint = &GameManager::GamesPlayedReachedSetpoint;
  auto& firebase = services.Add<FirebaseInit>();
  firebase.backend = &backends.analytics;
  gm.analytics = &firebase;
}

void BuildMenuPanel(Element& screen, GameManager& gm) {
  Element& panel = Box(screen, "panel_Menu", {}, {kScreenWidth, kScreenHeight});
  panel.Add<Image>(kPanel);
  Label(panel, "txtMenuTitle", {0, -760, 0}, 96.0f, "Vorlune");
  Button(panel, "btnCloseMenu", {0, 620, 0}, {600, 150}, "Close", "CloseMenuButtonPressed",
         [&gm] { gm.CloseMenuButtonPressed(); });
  Button(panel, "btnQuit", {0, 800, 0}, {600, 150}, "Quit", "QuitGame", [&gm] { gm.QuitGame(); });
  gm.panel_Menu = &panel;
  panel.SetActive(false);
}

GameManager& BuildGameScreen(Scene& scene) {
  Element& screen = scene.AddRoot("gameScreen");
  screen.size = {kScreenWidth, kScreenHeight};
  screen.Add<Image>(kBackground);
  auto& gm = screen.Add<GameManager>();
  auto& keys = screen.Add<KeypressManager>();
  gm.asAudioSource = &screen.Add<AudioOutput>();
  gm.acWonRound = scene.AddClip(WonRoundClip());
  gm.acLostRound = scene.AddClip(LostRoundClip());
  gm.acClock_TIC = scene.AddClip(ClockTicClip());
  gm.acClock_TOC = scene.AddClip(ClockTocClip());

  Label(screen, "txtTitle", {0, -800, 0}, 110.0f, "Vorlune");

  // The countdown.
  Element& countdown = Box(screen, "startMessage", {0, -560, 0}, {1000, 200});
  auto& message = countdown.Add<StartMessage>();
  message.tMessage = &countdown.Add<TextLabel>("", 120.0f, kText);
  message.messages = {"3", "2", "1"};
  message.speed = 4.0f;  // 0.5 -> 2.5 in half a second per message
  message.useAlpha = false;
  gm.startMessage = &countdown;

  // The board: four buttons and their shades.
  Element& board = Box(screen, "board", {0, 60, 0}, {1000, 1000});
  const std::array<Vec3, 4> at{Vec3{-kButtonOffset, -kButtonOffset, 0},
                               Vec3{kButtonOffset, -kButtonOffset, 0}, Vec3{-kButtonOffset, kButtonOffset, 0},
                               Vec3{kButtonOffset, kButtonOffset, 0}};
  const std::array<Image::Shape, 4> shape{Image::Shape::QuarterTopLeft, Image::Shape::QuarterTopRight,
                                          Image::Shape::QuarterBottomLeft, Image::Shape::QuarterBottomRight};
  const std::array<void (KeypressManager::*)(), 4> press{
      &KeypressManager::Button_0_Status, &KeypressManager::Button_1_Status, &KeypressManager::Button_2_Status,
      &KeypressManager::Button_3_Status};
  for (int k = 0; k < 4; ++k) {
    const auto i = static_cast<std::size_t>(k);
    Element& button = Box(board, Indexed("gameButtons", k), at[i], {kButtonSize, kButtonSize});
    button.Add<Image>(PlayerPreferences::kFirstRunColor[i], shape[i]);
    button.Add<Control>("Button_" + std::to_string(k) + "_Status", [&keys, fn = press[i]] { (keys.*fn)(); });
    Element& shade = Box(button, Indexed("buttonShade", k), {}, {kButtonSize, kButtonSize});
    shade.Add<Image>(kShade, shape[i]);
    shade.SetActive(false);
    gm.gameButtons[i] = &button;
    gm.buttonShade[i] = &shade;
  }

  // The centre control: a tap (and its release) goes to the input dispatcher.
  Element& centre = Box(board, "centerControl", {}, {kCentreSize, kCentreSize});
  centre.Add<Image>(kCentre, Image::Shape::Circle);
  centre.Add<Control>(
      "Button_Center_Status", [&keys] { keys.Button_Center_Status(true); },
      [&keys] { keys.Button_Center_Status(false); });

  Element& start = Box(centre, "centerButton", {}, {kCentreSize, kCentreSize});
  Label(start, "txtStart", {}, 72.0f, "Start");
  gm.centerButton = &start;

  Element& playing = Box(centre, "center_Game", {}, {kCentreSize, kCentreSize});
  gm.tGameMode = &Label(playing, "tGameMode", {0, -100, 0}, 36.0f);
  Element& plain = Box(playing, Indexed("centerPlayData", 0), {}, {kCentreSize, kCentreSize});
  gm.tIterationNumber.push_back(&Label(plain, Indexed("tIterationNumber", 0), {0, 10, 0}, 110.0f, "0"));
  Element& challenge = Box(playing, Indexed("centerPlayData", 1), {}, {kCentreSize, kCentreSize});
  gm.tIterationNumber.push_back(&Label(challenge, Indexed("tIterationNumber", 1), {0, 0, 0}, 96.0f, "0"));
  gm.tPlayerTurn = &Label(challenge, "tPlayerTurn", {0, 90, 0}, 36.0f);
  Element& tune = Box(playing, Indexed("centerPlayData", 2), {}, {kCentreSize, kCentreSize});
  Button(tune, "btnEndTune", {0, 40, 0}, {220, 110}, "Stop", "EndTuneMode", [&gm] { gm.EndTuneMode(); });
  gm.centerPlayData = {&plain, &challenge, &tune};
  gm.center_Game = &playing;
  playing.SetActive(false);

  gm.tLastScore = &Label(screen, "tLastScore", {0, 720, 0}, 64.0f);
  // The menu also opens by a double tap of the centre control.
  Button(screen, "btnMenu", {440, -860, 0}, {150, 120}, "...", "MenuButtonPressed",
         [&gm] { gm.MenuButtonPressed(); });

  BuildMenuPanel(screen, gm);
  return gm;
}

}  // namespace

void BuildLayout(Scene& scene, const ServiceBackends& backends) {
  GPSManager& gps = BuildSingletons(scene, backends);
  GameManager& gm = BuildGameScreen(scene);
  BuildOverlays(scene, gm, gps, backends);
}

}  // namespace vorlune

// The screen layout. One function per screen; every element is named after the field that references it.
//
// Coordinates: logical units of the 1080 x 1920 portrait screen, each element's position is its centre
// relative to its parent's centre, y down. The four game buttons sit around the centre control: 0 top left, 1
// top right, 3 bottom right, 2 bottom left, so that 0 -> 1 -> 3 -> 2 runs clockwise.
#include "screens/layout.h"

#include <optional>
#include <string>

#include "game/game_manager.h"
#include "game/game_over_card.h"
#include "game/keypress_manager.h"
#include "game/start_message.h"
#include "i18n/game_dictionary.h"
#include "i18n/text_keys.h"
#include "i18n/translatable_text.h"
#include "platform/components.h"
#include "platform/screen_geometry.h"
#include "prefs/key_symbols.h"
#include "prefs/player_preferences.h"
#include "screens/clips.h"
#include "screens/extras_screens.h"
#include "screens/layout_parts.h"
#include "screens/menus.h"
#include "screens/navigation.h"
#include "screens/resting_place.h"
#include "screens/settings_screens.h"
#include "services/ad_manager.h"
#include "services/analytics.h"
#include "services/gps_manager.h"

namespace vorlune {

namespace {

using namespace layout;

constexpr float kButtonSize = 470.0f;  // each quarter of the board
constexpr float kButtonOffset = 245.0f;
constexpr float kCentreSize = 330.0f;
constexpr float kSymbolSize = 150.0f;  // the symbols on the buttons, at each button's centre
// Inside the round centre control the texts are set apart from the type scale: the lines around the round
// number in a size that leaves the edge clear, and Start as the board's one big caption.
constexpr float kCentreFont = 36.0f;
constexpr float kStartFont = 72.0f;

GPSManager& BuildSingletons(Scene& scene, const ServiceBackends& backends, const std::string& resourceRoot) {
  scene.AddRoot("PlayerPreferences").Add<PlayerPreferences>();
  scene.AddRoot("GameDictionary").Add<GameDictionary>().resourceRoot = resourceRoot;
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
  // Preferably at the top of the screen, where the screens keep their titles: the free place nearest to it.
  gps.localAchievementTemplate =
      &BuildAchievementPopupTemplate(overlay, 0.0f, -785.0f, &GameManager::GameLanguageChanged);
  gps.restingPlace = [&scene, &popups](const Element& popup,
                                       Vec3 preferred) -> std::optional<GPSManager::RestingPlace> {
    // The pop-ups' parent covers the screen, in either orientation: its size is the screen's.
    const Vec2 screen = popups.size;
    const ScreenBox parent = BoxOnScreen(popups, screen);
    const auto place = FreePlaceFor(scene, screen, popup.size, popups,
                                    {parent.centre.x + preferred.x, parent.centre.y + preferred.y});
    if (!place) return std::nullopt;
    // In from beyond the screen's right edge.
    return GPSManager::RestingPlace{{place->x - parent.centre.x, place->y - parent.centre.y, preferred.z},
                                    screen.x - parent.centre.x + popup.size.x};
  };

  Element& cover = Box(overlay, "displayObject", {}, {kScreenWidth, kScreenHeight});
  cover.Add<Image>(Colour{0, 0, 0, 0.96f});  // nothing of the game reads through it
  cover.Add<ScreenLayer>();  // keys reach nothing under it, and the back key does not take it down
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

constexpr Colour kModeOff = kDim;
constexpr Colour kModeOn{1.0f, 0.85f, 0.25f, 1.0f};

Element& BuildHighScores(Element& parent) {
  Element& screen = Screen(parent, "screen_HighScores", text_keys::kHighScores);
  auto& scores = screen.Add<HighScoreScreen>();
  struct Row {
    const char* modeKey;
    const char* variant;  // shown after the mode's name
    TextLabel** field;
    const char* name;
  };
  const Row rows[] = {{"P.M1", "", &scores.tClassicHS, "tClassicHS"},
                      {"P.M2", "1", &scores.tChallengeHS_1, "tChallengeHS_1"},
                      {"P.M2", "2", &scores.tChallengeHS_2, "tChallengeHS_2"},
                      {"P.M2", "3", &scores.tChallengeHS_3, "tChallengeHS_3"},
                      {"P.M2", "4", &scores.tChallengeHS_4, "tChallengeHS_4"},
                      {"P.M4", "Shift.CW", &scores.tShiftHS_CW, "tShiftHS_CW"},
                      {"P.M4", "Shift.CCW", &scores.tShiftHS_CCW, "tShiftHS_CCW"},
                      {"P.M4", "Shift.R", &scores.tShiftHS_R, "tShiftHS_R"},
                      {"P.M5", "", &scores.tReverseHS, "tReverseHS"},
                      {"P.M6", "", &scores.tSpeedHS, "tSpeedHS"}};
  float y = kFirstRowY;
  for (const Row& row : rows) {
    Caption(screen, std::string(row.name) + "_mode", {-320, y, 0}, kBodyFont, row.modeKey).GetElement().size =
        {380, 70};
    const std::string variant = row.variant;
    if (variant.size() == 1) {
      Label(screen, std::string(row.name) + "_players", {70, y, 0}, kBodyFont, variant).GetElement().size = {
          80, 70};
    } else if (!variant.empty()) {
      // Two lines where a direction's name needs them.
      Caption(screen, std::string(row.name) + "_direction", {80, y, 0}, kSmallFont, variant)
          .GetElement()
          .size = {410, 100};
    }
    *row.field = &Label(screen, row.name, {400, y, 0}, kBodyFont);
    (*row.field)->GetElement().size = {230, 70};
    y += kRowStep;
  }
  return screen;
}

Element& BuildAbout(Element& parent, GameManager& gm) {
  Element& screen = Screen(parent, "screen_About", text_keys::kAbout);
  screen.Add<Screen_About>();
  Label(screen, "txtAboutName", {0, -420, 0}, kDisplayFont, "Vorlune");
  Label(screen, "txtVersion", {0, -300, 0}, kHeadingFont).GetElement().Add<GetVersion>();
  Caption(screen, "txtAboutText", {0, -60, 0}, kBodyFont, text_keys::kAboutText).GetElement().size = {960,
                                                                                                      360};
  // Where the store lives, for a player who wants to back it up: only in the debug mode.
  Element& data = Box(screen, "goDataFolder", {0, 300, 0}, {960, 200});
  Caption(data, "txtDataFolderHeading", {0, -50, 0}, kSmallFont, text_keys::kDataFolder, kDim)
      .GetElement()
      .size = {960, 70};
  TextLabel& folder = Label(data, "txtDataFolder", {0, 40, 0}, kSmallFont);
  folder.GetElement().size = {960, 100};
  folder.GetElement().Add<DataFolderLabel>();
  data.SetActive(false);
  gm.debugModeGO.push_back(&data);
  BuildCodeEntry(screen, gm);
  return screen;
}

// Over the menu (and everything else) once Quit is tapped: the question and its answers, clear of the place
// where Quit was, so that a second tap there lands on neither. The back key and the focus answer no.
void BuildQuitQuestion(Element& screen, GameManager& gm) {
  Element& question = Box(screen, "panel_QuitQuestion", {}, {kScreenWidth, kScreenHeight});
  question.Add<Image>(Colour{0, 0, 0, 0.75f});
  Element& box = Box(question, "quitQuestionBox", {0, -150, 0}, {860, 520});
  box.Add<Image>(kPanel, Image::Shape::RoundedRectangle);
  Caption(box, "txtQuitQuestion", {0, -110, 0}, kTitleFont, text_keys::kQuitQuestion).GetElement().size = {
      800, 200};
  CaptionButton(box, "btnQuitYes", {-210, 120, 0}, {360, 130}, text_keys::kYes, "QuitGame",
                [&gm] { gm.QuitGame(); });
  Element& no = CaptionButton(box, "btnQuitNo", {210, 120, 0}, {360, 130}, text_keys::kNo, "CancelQuitGame",
                              [&gm] { gm.CancelQuitGame(); });
  auto& layer = question.Add<ScreenLayer>();
  layer.back = no.Get<Control>();
  layer.initialFocus = &no;
  gm.goQuitQuestion = &question;
  question.SetActive(false);
}

void BuildMenuPanel(Element& screen, GameManager& gm) {
  Element& panel = Box(screen, "panel_Menu", {}, {kScreenWidth, kScreenHeight});
  panel.Add<Image>(kPanel);
  auto& menu = panel.Add<MenuScreen>();
  gm.panel_Menu = &panel;
  Label(panel, "txtMenuTitle", {0, -840, 0}, kTitleFont, "Vorlune");

  // The mode: a six-position slider, and the six names (tap one to choose it).
  Caption(panel, "txtGameModeHeading", {0, -742, 0}, kHeadingFont, text_keys::kGameMode);
  gm.sldGameMode =
      &SliderControl(panel, "sldGameMode", {0, -642, 0}, 0, 5, [&gm] { gm.ChangeGameMode_New(); });
  auto& modeGroup = panel.Add<ToggleGroup>();
  auto& modes = panel.Add<LoadModeSelection>();
  for (int m = 0; m < 6; ++m) {
    const int column = m % 3, row = m / 3;
    const Vec3 at{-330.0f + 330.0f * static_cast<float>(column), -514.0f + 127.0f * static_cast<float>(row),
                  0};
    Element& choice = Box(panel, Indexed("modeChoice", m), at, {320, 76});
    Toggle& toggle = choice.Add<Toggle>();
    modeGroup.Add(toggle);
    Slider* slider = gm.sldGameMode;
    toggle.onValueChanged = [slider, m](bool on) {
      if (on) slider->SetValue(static_cast<float>(m));
    };
    modes.tglModes.push_back(&toggle);
    gm.tglGameMode.push_back(&toggle);
    const std::string key = "P.M" + std::to_string(m + 1);
    gm.txtGameMode_Off.push_back(
        &Caption(choice, Indexed("txtGameMode_Off", m), {}, kSmallFont, key, kModeOff).GetElement());
    gm.txtGameMode_On.push_back(
        &Caption(choice, Indexed("txtGameMode_On", m), {}, kBodyFont, key, kModeOn).GetElement());
  }
  // Between the mode names and the option slider, four lines.
  gm.txtModeDescription = &Label(panel, "txtModeDescription", {0, -222, 0}, kSmallFont);
  gm.txtModeDescription->GetElement().size = {1000, 200};

  // The options: one area visible at a time.
  Element& notice = Box(panel, "txtModeOptions_None", {0, -56, 0}, {960, 80});
  notice.Add<TextLabel>("", kBodyFont, kModeOff);
  gm.txtModeOptions_None = &notice;
  gm.sldPlayers = &SliderControl(panel, "sldPlayers", {0, -56, 0}, 1, 4, [&gm] { gm.ChangePlayers(); });
  gm.txtPlayers = &Label(gm.sldPlayers->GetElement(), "txtPlayers", {0, 90, 0}, kBodyFont);
  gm.sldShift = &SliderControl(panel, "sldShift", {0, -56, 0}, 1, 3, [&gm] { gm.ChangeShiftMode(); });
  gm.txtShiftMode = &Label(gm.sldShift->GetElement(), "txtShiftMode", {0, 90, 0}, kBodyFont);
  gm.sldPlayers->GetElement().SetActive(false);
  gm.sldShift->GetElement().SetActive(false);

  // The languages: six toggles, each naming its language in that language.
  Caption(panel, "txtLanguageHeading", {0, 106, 0}, kHeadingFont, text_keys::kLanguage);
  auto& languageGroup = panel.Add<ToggleGroup>();
  for (int id = 1; id <= 6; ++id) {
    const int i = id - 1;
    // The toggle's own plate (as tall as a finger) is its only background, as with the mode choices, and the
    // rows are as far apart as theirs.
    const int column = i % 3, row = i / 3;
    const Vec3 at{-330.0f + 330.0f * static_cast<float>(column), 205.0f + 127.0f * static_cast<float>(row),
                  0};
    Element& e = Box(panel, Indexed("tglGameLanguage", i), at, {310, 96});
    Toggle& toggle = e.Add<Toggle>();
    toggle.operation = "ChangeGameLanguage";
    toggle.argument = std::to_string(id);
    languageGroup.Add(toggle);
    toggle.onValueChanged = [&gm, id](bool on) {
      if (on) gm.ChangeGameLanguage(id);
    };
    gm.tglGameLanguage.push_back(&toggle);
    gm.txtGameLanguage.push_back(&Caption(e, Indexed("txtGameLanguage", i), {}, kBodyFont,
                                          text_keys::kLanguageNames[static_cast<std::size_t>(i)],
                                          gm.cUnselected));
  }
  panel.Add<Screen_Language>().tglGameLanguage = &gm.tglGameLanguage;

  // The screens that the panel opens and Quit, in two full rows of three. Quit lies away from where every
  // screen has its Close control (a second tap on Close finds the menu's Close there), and asks first.
  struct Opener {
    const char* name;
    std::string_view key;
    const char* operation;
    Element* screen;
  };
  const Opener openers[] = {
      {"btnSound", text_keys::kSound, "ShowSound", &BuildSoundScreen(screen, gm)},
      {"btnColors", text_keys::kColours, "ShowColors", &BuildColoursScreen(screen, gm)},
      {"btnAchievements", text_keys::kAchievements, "ShowAchievementsScreen",
       &BuildAchievementsScreen(screen, gm)},
      {"btnHighScores", text_keys::kHighScores, "ShowHighScores", &BuildHighScores(screen)},
      {"btnAbout", text_keys::kAbout, "ShowAbout", &BuildAbout(screen, gm)},
  };
  const auto grid = [](int i) {
    const int column = i % 3, row = i / 3;
    return Vec3{-350.0f + 350.0f * static_cast<float>(column), 455.0f + 120.0f * static_cast<float>(row), 0};
  };
  int slot = 0;
  for (const Opener& o : openers) {
    Element* target = o.screen;
    CaptionButton(
        panel, o.name, grid(slot++), {340, 116}, o.key, o.operation, [target] { target->SetActive(true); },
        kBodyFont);
  }
  CaptionButton(
      panel, "btnQuit", grid(slot++), {340, 116}, text_keys::kQuit, "AskQuitGame",
      [&gm] { gm.AskQuitGame(); }, kBodyFont);
  // A row of its own under them, in the middle, only where the platform offers to install the game (a
  // browser).
  menu.btnInstall = &CaptionButton(
      panel, "btnInstall", {0, grid(slot).y, 0}, {340, 116}, text_keys::kInstall, "InstallGame",
      [&menu] { menu.InstallGame(); }, kBodyFont);
  menu.btnInstall->SetActive(false);
  // Top right, beside the title, only in the debug mode.
  Element* diagnostics = &BuildDiagnosticsScreen(screen, gm);
  Element& btnDiagnostics = CaptionButton(
      panel, "btnDiagnostics", {370, -855, 0}, {320, 120}, text_keys::kDiagnostics, "ShowDiagnostics",
      [diagnostics] { diagnostics->SetActive(true); }, kSmallFont);
  btnDiagnostics.SetActive(false);
  gm.debugModeGO.push_back(&btnDiagnostics);
  // Where every screen has its Close.
  Element& close = CaptionButton(panel, "btnCloseMenu", {0, kCloseY, 0}, kCloseSize, text_keys::kClose,
                                 "CloseMenuButtonPressed", [&gm] { gm.CloseMenuButtonPressed(); });
  panel.Add<ScreenLayer>().back = close.Get<Control>();
  // Top left, beside the title, only while a game runs.
  gm.goEndGame = &CaptionButton(
      panel, "btnEndGame", {-370, -855, 0}, {320, 120}, text_keys::kEndGame, "EndGame",
      [&gm] { gm.EndGame(); }, kSmallFont);
  gm.goEndGame->SetActive(false);
  BuildQuitQuestion(screen, gm);
  panel.SetActive(false);
}

// Over the board once a game has ended: its lines above and below the centre control, which stays on top
// with Start. The game buttons under it still take their presses (the first one puts the card away, see
// GameManager::ButtonPressed); a tap on the card where no button lies under it is a tap of the centre
// control.
void BuildGameOverCard(Element& board, GameManager& gm, KeypressManager& keys) {
  Element& e = Box(board, "gameOverCard", {}, {960, 960});
  e.Add<Image>(kPanel, Image::Shape::RoundedRectangle);
  e.Add<Control>(
       "Button_Center_Status", [&keys] { keys.Button_Center_Status(true); },
       [&keys] { keys.Button_Center_Status(false); }, "card", Control::ActsOn::Press)
      .yieldsToControlsBelow = true;
  PressedLook(e);
  auto& card = e.Add<GameOverCard>();
  const auto line = [&e](const char* name, float y, float fontSize, Colour colour) {
    TextLabel& label = Label(e, name, {0, y, 0}, fontSize);
    label.SetColour(colour);
    label.GetElement().size = {900, fontSize * 1.4f};
    return &label;
  };
  card.tCardTitle = line("tCardTitle", -385, kHeadingFont, kText);
  card.tCardScore = line("tCardScore", -260, kTitleFont, kText);
  card.tCardRecord = line("tCardRecord", 215, kHeadingFont, Colour{1.0f, 0.85f, 0.25f, 1.0f});
  card.tCardBest = line("tCardBest", 285, kBodyFont, kText);
  card.tCardExpected = line("tCardExpected", 352, kSmallFont, kText);
  Caption(e, "txtPlayAgain", {0, 425, 0}, kSmallFont, text_keys::kPlayAgain, kDim).GetElement().size = {900,
                                                                                                        54};
  gm.gameOverCard = &card;
  e.SetActive(false);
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

  AddColourFlow(Label(screen, "txtTitle", {0, -800, 0}, kDisplayFont, "Vorlune"), 0.95f, 1.05f, 0.1f);
  BuildDebugBadge(screen, gm);

  // The countdown.
  Element& countdown = Box(screen, "startMessage", {0, -560, 0}, {1000, 200});
  auto& message = countdown.Add<StartMessage>();
  message.tMessage = &countdown.Add<TextLabel>("", 120.0f, kText);
  message.messages = {"3", "2", "1"};
  message.speed = 4.0f;  // 0.5 -> 2.5 in half a second per message
  message.useAlpha = false;
  AddColourFlow(*message.tMessage);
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
  auto& symbols = board.Add<KeySymbols>();
  gm.keySymbols = &symbols;
  for (int k = 0; k < 4; ++k) {
    const auto i = static_cast<std::size_t>(k);
    Element& button = Box(board, Indexed("gameButtons", k), at[i], {kButtonSize, kButtonSize});
    button.Add<Image>(PlayerPreferences::kFirstRunColor[i], shape[i]);
    // A game button sounds as it is pressed.
    button.Add<Control>(
        "Button_" + std::to_string(k) + "_Status", [&keys, fn = press[i]] { (keys.*fn)(); }, Callback<>{}, "",
        Control::ActsOn::Press);
    symbols.symbols[i].push_back(&Symbol(button, kSymbolSize));
    // Held and flashed alike: both show the button's lit look, each on its own element, so that a flash
    // ending under a finger leaves the button lit.
    Element& pressed = PressedLook(button);
    Element& shade = LitFace(button, Indexed("buttonShade", k));
    symbols.symbols[i].push_back(&Symbol(pressed, kSymbolSize));
    symbols.symbols[i].push_back(&Symbol(shade, kSymbolSize));
    gm.gameButtons[i] = &button;
    gm.buttonShade[i] = &shade;
  }

  BuildGameOverCard(board, gm, keys);

  // The centre control: a tap (and its release) goes to the input dispatcher.
  Element& centre = Box(board, "centerControl", {}, {kCentreSize, kCentreSize});
  centre.Add<Image>(kCentre, Image::Shape::Circle);
  auto& centreControl = centre.Add<Control>(
      "Button_Center_Status", [&keys] { keys.Button_Center_Status(true); },
      [&keys] { keys.Button_Center_Status(false); }, "", Control::ActsOn::Press);
  // A single tap is reported half a second after it: the control looks pressed until then.
  centreControl.leastPressedLook_sec = KeypressManager::doubleClickTime;
  PressedLook(centre);

  Element& start = Box(centre, "centerButton", {}, {kCentreSize, kCentreSize});
  // One line inside the round edge.
  Caption(start, "txtStart", {}, kStartFont, text_keys::kStart).GetElement().size = {290, 90};
  gm.centerButton = &start;

  Element& playing = Box(centre, "center_Game", {}, {kCentreSize, kCentreSize});
  Element& plain = Box(playing, Indexed("centerPlayData", 0), {}, {kCentreSize, kCentreSize});
  gm.tIterationNumber.push_back(&Label(plain, Indexed("tIterationNumber", 0), {0, 10, 0}, kDisplayFont, "0"));
  gm.tIterationNumber.back()->GetElement().size.x = 280;
  Element& challenge = Box(playing, Indexed("centerPlayData", 1), {}, {kCentreSize, kCentreSize});
  gm.tIterationNumber.push_back(
      &Label(challenge, Indexed("tIterationNumber", 1), {0, 0, 0}, kTitleFont, "0"));
  gm.tIterationNumber.back()->GetElement().size.x = 300;
  gm.tPlayerTurn = &Label(challenge, "tPlayerTurn", {0, 90, 0}, kCentreFont);
  gm.tPlayerTurn->GetElement().size = {236, 50};
  Element& tune = Box(playing, Indexed("centerPlayData", 2), {}, {kCentreSize, kCentreSize});
  Element& endTune = CaptionButton(tune, "btnEndTune", {0, 40, 0}, {240, 110}, text_keys::kStop,
                                   "EndTuneMode", [&gm] { gm.EndTuneMode(); });
  gm.centerPlayData = {&plain, &challenge, &tune};
  gm.center_Game = &playing;
  playing.SetActive(false);

  // Under the board while a game runs (the round control has room for its number only, in every language).
  gm.tGameMode = &Label(screen, "tGameMode", {0, 630, 0}, kBodyFont);
  gm.tGameMode->GetElement().size = {1000, 62};
  gm.tGameMode->GetElement().SetActive(false);
  gm.tLastScore = &Label(screen, "tLastScore", {0, 720, 0}, kHeadingFont);
  // Between the title and the board, where the countdown was: what the Challenge players do now.
  gm.tTurnHint = &Label(screen, "tTurnHint", {0, -560, 0}, kHeadingFont);
  gm.tTurnHint->GetElement().size = {1000, 150};
  BuildCelebrationBadges(screen, gm);
  // The menu also opens by a double tap of the centre control, and by the back key.
  Element& menu = Button(screen, "btnMenu", {440, -860, 0}, {150, 120}, "...", "MenuButtonPressed",
                         [&gm] { gm.MenuButtonPressed(); });
  screen.Add<ScreenLayer>().back = menu.Get<Control>();

  BuildMenuPanel(screen, gm);

  // The keys: the board's while it is on top, the focus's on the other screens.
  auto& navigator = screen.Add<KeyNavigator>();
  navigator.board = screen.Get<ScreenLayer>();
  for (std::size_t k = 0; k < 4; ++k)
    navigator.gameButtons[k] = gm.gameButtons[k]->Get<Control>();
  navigator.centre = {endTune.Get<Control>(), &centreControl};
  return gm;
}

// Where the service has no screens of its own, the game's achievements screen and high scores stand in.
void HandOverOwnScreens(Scene& scene, const ServiceBackends& backends) {
  Element* achievements = scene.FindByName("screen_Achievements");
  Element* highScores = scene.FindByName("screen_HighScores");
  backends.gameServices.SetOwnScreens(
      {[achievements] { achievements->SetActive(true); }, [highScores] { highScores->SetActive(true); }});
}

}  // namespace

void BuildLayout(Scene& scene, const ServiceBackends& backends, const std::string& resourceRoot) {
  GPSManager& gps = BuildSingletons(scene, backends, resourceRoot);
  GameManager& gm = BuildGameScreen(scene);
  BuildOverlays(scene, gm, gps, backends);
  HandOverOwnScreens(scene, backends);
}

void BuildLayout(Scene& scene, const ServiceBackends& backends,
                 std::vector<std::pair<std::string, std::string>> sheets) {
  GPSManager& gps = BuildSingletons(scene, backends, {});
  // Given before the first look-up, which the screens below make.
  if (Element* root = scene.FindByName("GameDictionary"))
    root->Get<GameDictionary>()->givenSheets = std::move(sheets);
  GameManager& gm = BuildGameScreen(scene);
  BuildOverlays(scene, gm, gps, backends);
  HandOverOwnScreens(scene, backends);
}

}  // namespace vorlune

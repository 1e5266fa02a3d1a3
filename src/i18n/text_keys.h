// Localisation keys. The game's code forms some keys itself (`GameKeys`); the screen layout gives the fixed
// captions of its labels by the constants below. Every key here has a text in each of the six languages in
// resources/Localization (a test checks that).
#pragma once

#include <array>
#include <string_view>

namespace vorlune::text_keys {

// Captions of the screens.
inline constexpr std::string_view kStart = "Menu.Start";  // the centre start button
inline constexpr std::string_view kStop = "Menu.Stop";    // ends Tune play
inline constexpr std::string_view kClose = "Menu.Close";
inline constexpr std::string_view kQuit = "Menu.Quit";
inline constexpr std::string_view kInstall = "Menu.Install";  // installs the game, where the platform can
inline constexpr std::string_view kQuitQuestion = "Menu.QuitQuestion";  // asked before the game quits
inline constexpr std::string_view kYes = "Menu.Yes";
inline constexpr std::string_view kNo = "Menu.No";
inline constexpr std::string_view kMenu = "Menu.Menu";
inline constexpr std::string_view kHighScores = "Menu.HighScores";
inline constexpr std::string_view kAbout = "Menu.About";
inline constexpr std::string_view kSound = "Menu.Sound";
inline constexpr std::string_view kColours = "Menu.Colours";
inline constexpr std::string_view kAchievements = "Menu.Achievements";
inline constexpr std::string_view kDiagnostics = "Menu.Diagnostics";
inline constexpr std::string_view kLanguage = "Menu.Language";
inline constexpr std::string_view kGameMode = "Menu.GameMode";
inline constexpr std::string_view kPlayers = "Menu.Players";                // heading of the players option
inline constexpr std::string_view kShiftDirection = "Menu.ShiftDirection";  // heading of the shift option
inline constexpr std::string_view kGo = "Countdown.Go";                     // the countdown's last word
inline constexpr std::string_view kEndGame = "EndGame";  // the menu's control that ends a running game
inline constexpr std::string_view kPlayAgain = "Card.PlayAgain";  // the game-over card's last line
inline constexpr std::string_view kButtonTones = "Sound.Tones";
inline constexpr std::string_view kWaveShape = "Sound.Wave";
inline constexpr std::string_view kToneDecay = "Sound.Decay";
inline constexpr std::string_view kVibration = "Sound.Vibration";
inline constexpr std::string_view kResetSounds = "Sound.Reset";
inline constexpr std::string_view kResetColours = "Colours.Reset";
inline constexpr std::string_view kAboutText = "About.Text";
inline constexpr std::string_view kDataFolder = "About.DataFolder";  // the heading over the store's folder
// The sound and colour settings screens.
inline constexpr std::string_view kSettingOff = "Settings.Off";
inline constexpr std::string_view kSettingOn = "Settings.On";
inline constexpr std::string_view kColourHint = "Settings.ColourHint";  // above the recolourable buttons
inline constexpr std::string_view kPalettes = "Settings.Palettes";
inline constexpr std::string_view kButtonSymbols = "Settings.Symbols";  // the setting of the buttons' symbols
inline constexpr std::string_view kPalette0 = "Settings.Palette0";  // the palettes' names, by palette index
inline constexpr std::string_view kPalette1 = "Settings.Palette1";
inline constexpr std::string_view kPalette2 = "Settings.Palette2";
inline constexpr std::string_view kPalette3 = "Settings.Palette3";
inline constexpr std::array<std::string_view, 4> kPaletteNames = {kPalette0, kPalette1, kPalette2, kPalette3};
inline constexpr std::string_view kHue = "Settings.Hue";  // the colour picker's sliders and controls
inline constexpr std::string_view kSaturation = "Settings.Saturation";
inline constexpr std::string_view kBrightness = "Settings.Brightness";
inline constexpr std::string_view kOpacity = "Settings.Opacity";
inline constexpr std::string_view kDone = "Settings.Done";
inline constexpr std::string_view kCancel = "Settings.Cancel";
// Open the game services' own screens.
inline constexpr std::string_view kServiceAchievements = "Extras.ServiceAchievements";
inline constexpr std::string_view kLeaderboards = "Extras.Leaderboards";
inline constexpr std::string_view kDebugMode = "Extras.DebugMode";  // the game screen's badge
inline constexpr std::string_view kDebugModeOff = "Extras.DebugModeOff";
inline constexpr std::string_view kReload = "Extras.Reload";
inline constexpr std::string_view kResetAchievements = "Extras.ResetAchievements";
inline constexpr std::string_view kResetModesPlayed = "Extras.ResetModesPlayed";
// The wave shapes' names, by wave style 0 to 3 (sine, square, sawtooth, noise).
inline constexpr std::array<std::string_view, 4> kWaveNames = {"Sound.Wave0", "Sound.Wave1", "Sound.Wave2",
                                                               "Sound.Wave3"};
// Each language's name as it writes it, by language id 1 to 6 (the same text in every column).
inline constexpr std::array<std::string_view, 6> kLanguageNames = {"Lang.1", "Lang.2", "Lang.3",
                                                                   "Lang.4", "Lang.5", "Lang.6"};

inline constexpr std::array<std::string_view, 52> kCaptions = {kStart,
                                                               kStop,
                                                               kClose,
                                                               kQuit,
                                                               kInstall,
                                                               kQuitQuestion,
                                                               kYes,
                                                               kNo,
                                                               kMenu,
                                                               kHighScores,
                                                               kAbout,
                                                               kSound,
                                                               kColours,
                                                               kAchievements,
                                                               kLanguage,
                                                               kGameMode,
                                                               kPlayers,
                                                               kShiftDirection,
                                                               kGo,
                                                               kButtonTones,
                                                               kWaveShape,
                                                               kToneDecay,
                                                               kVibration,
                                                               kResetSounds,
                                                               kResetColours,
                                                               kAboutText,
                                                               kDataFolder,
                                                               kDiagnostics,
                                                               kSettingOff,
                                                               kSettingOn,
                                                               kColourHint,
                                                               kPalettes,
                                                               kButtonSymbols,
                                                               kPalette0,
                                                               kPalette1,
                                                               kPalette2,
                                                               kPalette3,
                                                               kHue,
                                                               kSaturation,
                                                               kBrightness,
                                                               kOpacity,
                                                               kDone,
                                                               kCancel,
                                                               kServiceAchievements,
                                                               kLeaderboards,
                                                               kDebugMode,
                                                               kDebugModeOff,
                                                               kReload,
                                                               kResetAchievements,
                                                               kResetModesPlayed,
                                                               kEndGame,
                                                               kPlayAgain};

// Keys that the game's code asks for (besides the achievements' identifier + ".L1" / ".L2").
inline constexpr std::array<std::string_view, 24> kGameKeys = {
    "P.GameMode", "P.M1",    "P.M2",      "P.M3",      "P.M4",    "P.M5",     "P.M6",      "TurnPlayer",
    "TurnCPU",    "NewHS",   "LastScore", "PlayerCPU", "Players", "Shift.CW", "Shift.CCW", "Shift.R",
    "NoOptions",  "Mode.D1", "Mode.D2",   "Mode.D3",   "Mode.D4", "Mode.D5",  "Mode.D6",   "Iterations"};

// Keys of the game-over card, the singular after a count and the Challenge turn hints (texts with "{0}"
// take a name or a number there).
inline constexpr std::array<std::string_view, 15> kCardAndHintKeys = {
    "Iterations.One", "Card.GameOver",  "Card.TimeUp",   "Card.PlayerLost", "Card.Ended",
    "Card.Best",      "Card.NewRecord", "Card.Expected", "Card.Key0",       "Card.Key1",
    "Card.Key2",      "Card.Key3",      "Hint.Repeat",   "Hint.Add",        "Hint.Computer"};

}  // namespace vorlune::text_keys

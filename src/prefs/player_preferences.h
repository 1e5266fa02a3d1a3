// PlayerPreferences: the one owner of the stored preferences and records, the achievement flags, the
// debug-mode flag and the in-memory diagnostics log. A component singleton: the first instance publishes
// itself in `Instance` when it is created and survives scene loads; a later copy removes its own element.
//
// Every property reads and writes the platform store (`GetScene().Services().store`) directly; there is no
// cache, so a write through any path is seen at once by every reader. Bools are stored as 1 / 0 and read true
// only for a stored 1. Colours are stored as six uppercase hex digits RRGGBB (alpha dropped, read back
// opaque).
//
// Reads are defensive: a stored number outside the range the game can use (a mode that is no mode, a
// language without sheets, a negative counter, a tone parameter that is not a finite positive number) reads
// as its first-run value, and the console says so once per key. The stored value stays as it is until the
// game writes the key again.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>

#include "platform/colour.h"
#include "platform/element.h"
#include "platform/services.h"
#include "prefs/service_ids.h"

namespace vorlune {

// Live objects that PlayerPreferences refreshes after a reset. Each is looked up as the first active
// component of its kind; when none is active the refresh is skipped.

// The colour-customisation screen: shows the colour of one key on its button.
class ButtonColourView {
 public:
  virtual ~ButtonColourView() = default;
  virtual void ShowButtonColour(int key, const Colour& colour) = 0;
};

// The game board: shows a key's colour on its game button. Told of every stored button colour (read back as
// the store keeps it), so a colour chosen on a settings screen is on the board when the player gets back to
// it.
class GameButtonColours {
 public:
  virtual ~GameButtonColours() = default;
  virtual void ApplyButtonColour(int key, const Colour& colour) = 0;
};

// The game controller: takes the tone parameters of the four keys and the wave style as read back from the
// store.
class SoundSettingsListener {
 public:
  virtual ~SoundSettingsListener() = default;
  virtual void ApplySoundSettings(const std::array<float, 4>& keyFrequency, std::int32_t waveStyle) = 0;
};

// The on/off indicators of the sound settings: reload their shown state from the store.
class SoundDecayIndicator {
 public:
  virtual ~SoundDecayIndicator() = default;
  virtual void LoadState() = 0;
};
class VibrationIndicator {
 public:
  virtual ~VibrationIndicator() = default;
  virtual void LoadState() = 0;
};

// Symbols on the buttons: shown or hidden at once when the ButtonSymbols setting changes. Every view is told,
// shown or not.
class ButtonSymbolsView {
 public:
  virtual ~ButtonSymbolsView() = default;
  virtual void ShowButtonSymbols(bool shown) = 0;
};

// The game-services facade: reports an achievement as unlocked. Registered with SetAchievementUnlocker.
class AchievementUnlocker {
 public:
  virtual ~AchievementUnlocker() = default;
  virtual void UnlockAchievement(Achievement achievement) = 0;
};

class PlayerPreferences : public ComponentOf<PlayerPreferences> {
 public:
  // Store keys.
  static constexpr std::string_view kFirstGameplayTick = "FirstGameplayTick";
  static constexpr std::string_view kTotalGamesPlayed = "TotalGamesPlayed";
  static constexpr std::array<std::string_view, 4> kButtonColor = {"Button_0_Color", "Button_1_Color",
                                                                   "Button_2_Color", "Button_3_Color"};
  static constexpr std::array<std::string_view, 4> kButtonFrequency = {
      "Button_0_Frequency", "Button_1_Frequency", "Button_2_Frequency", "Button_3_Frequency"};
  static constexpr std::string_view kSoundWaveStyle = "SoundWaveStyle";
  static constexpr std::string_view kSoundDecay = "SoundDecay";
  static constexpr std::string_view kGameMode = "GameMode";
  static constexpr std::string_view kGameLanguage = "GameLanguage";
  static constexpr std::string_view kVibrationEnabled = "VibrationEnabled";
  static constexpr std::string_view kButtonSymbols = "ButtonSymbols";
  static constexpr std::string_view kDebugModeCode = "DebugModeCode";
  static constexpr std::string_view kDefaultDebugModeCode = "8064";
  static constexpr std::string_view kHighScore_Classic = "HighScore_Classic";
  static constexpr std::array<std::string_view, 4> kHighScore_Challenge = {
      "HighScore_Challenge_1", "HighScore_Challenge_2", "HighScore_Challenge_3", "HighScore_Challenge_4"};
  static constexpr std::array<std::string_view, 3> kHighScore_Shift = {
      "HighScore_Shift_CW", "HighScore_Shift_CCW", "HighScore_Shift_R"};
  static constexpr std::string_view kHighScore_Reverse = "HighScore_Reverse";
  static constexpr std::string_view kHighScore_Speed = "HighScore_Speed";
  static constexpr std::array<std::string_view, 6> kPlayedMode = {
      "PlayedMode_0", "PlayedMode_1", "PlayedMode_2", "PlayedMode_3", "PlayedMode_4", "PlayedMode_5"};

  // Every key above and each achievement's flag, with the kind of value stored under it: what the store
  // carries over from a file it cannot use as it stands. The high scores and the played-mode and achievement
  // flags are records: only ever raised by the game, so a store brought together from several copies keeps
  // each at its highest.
  static KeyValueStore::Schema StoredKeys();

  // First-run values (what a read returns from an empty store).
  static constexpr std::array<Colour, 4> kFirstRunColor = {
      Colour{1.0f, 0.92156863f, 0.015686275f, 1.0f}, Colour{0.0f, 1.0f, 0.0f, 1.0f},
      Colour{1.0f, 0.0f, 0.0f, 1.0f}, Colour{0.0f, 0.0f, 1.0f, 1.0f}};
  static constexpr std::array<float, 4> kDefaultFrequency = {0.00138591f, 0.00082407f, 0.0022f, 0.00164814f};
  static constexpr std::int32_t kDefaultWaveStyle = 1;
  static constexpr std::int32_t kDefaultGameLanguage = 1;
  static constexpr std::int32_t kDefaultGameMode = 0;

  // The stored numbers the game can use; any other reads as the first-run value.
  static constexpr std::int32_t kGameModeCount = 6;       // 0 Classic .. 5 Speed
  static constexpr std::int32_t kLanguageCount = 6;       // identifiers 1 .. 6
  static constexpr std::int32_t kWaveStyleCount = 4;      // 0 sine .. 3 noise
  static constexpr std::int32_t kOtherWaveStyle = 0;      // what any other stored style reads as: sine
  static constexpr float kMaxFrequency_sec = 1.0f;        // a tone parameter lies in (0, 1] seconds
  static constexpr std::size_t kDebugLogCapacity = 1000;  // the log keeps its newest lines
  // What ResetColors stores (alpha 1).
  static constexpr std::array<Colour, 4> kResetColor = {
      Colour{0.93f, 0.4f, 0.05f, 1.0f}, Colour{0.05f, 0.25f, 0.69f, 1.0f}, Colour{0.87f, 0.02f, 0.11f, 1.0f},
      Colour{0.93f, 0.86f, 0.07f, 1.0f}};
  static constexpr std::string_view kDebugLogInitial = "Debug Log Events";
  // The least opacity a button is shown with: a colour's alpha below it would all but hide the button.
  static constexpr float kMinButtonAlpha = 0.25f;

  // The live instance, or null before the first one is created and after it is gone.
  static PlayerPreferences* Instance;

  PlayerPreferences() = default;
  PlayerPreferences(const PlayerPreferences&) = default;
  ~PlayerPreferences() override;

  bool FirstGameplayTick() const;
  void SetFirstGameplayTick(bool value);
  std::int32_t TotalGamesPlayed() const;
  void SetTotalGamesPlayed(std::int32_t value);

  // Key 0..3. The colour reads back opaque (alpha is not stored); a stored text that carries an alpha below
  // kMinButtonAlpha is reported once on the console and read opaque too. A setter also tells the board.
  Colour Button_Color(int key) const;
  void SetButton_Color(int key, const Colour& colour);
  Colour Button_0_Color() const { return Button_Color(0); }
  Colour Button_1_Color() const { return Button_Color(1); }
  Colour Button_2_Color() const { return Button_Color(2); }
  Colour Button_3_Color() const { return Button_Color(3); }
  void SetButton_0_Color(const Colour& c) { SetButton_Color(0, c); }
  void SetButton_1_Color(const Colour& c) { SetButton_Color(1, c); }
  void SetButton_2_Color(const Colour& c) { SetButton_Color(2, c); }
  void SetButton_3_Color(const Colour& c) { SetButton_Color(3, c); }

  // Key 0..3: the tone parameter, seconds per half-cycle. One shorter than the synthesiser's shortest (zero,
  // negative, minus infinity) reads as stored and sounds at the shortest; a NaN, or one longer than
  // kMaxFrequency_sec, reads as the first-run value. Either is said once on the console.
  float Button_Frequency(int key) const;
  void SetButton_Frequency(int key, float value);
  float Button_0_Frequency() const { return Button_Frequency(0); }
  float Button_1_Frequency() const { return Button_Frequency(1); }
  float Button_2_Frequency() const { return Button_Frequency(2); }
  float Button_3_Frequency() const { return Button_Frequency(3); }
  void SetButton_0_Frequency(float v) { SetButton_Frequency(0, v); }
  void SetButton_1_Frequency(float v) { SetButton_Frequency(1, v); }
  void SetButton_2_Frequency(float v) { SetButton_Frequency(2, v); }
  void SetButton_3_Frequency(float v) { SetButton_Frequency(3, v); }

  // A stored style outside 0..3 reads as kOtherWaveStyle (sine), said once on the console.
  std::int32_t SoundWaveStyle() const;
  void SetSoundWaveStyle(std::int32_t value);
  bool SoundDecay() const;
  void SetSoundDecay(bool value);
  std::int32_t GameMode() const;
  void SetGameMode(std::int32_t value);
  std::int32_t GameLanguage() const;
  void SetGameLanguage(std::int32_t value);
  bool VibrationEnabled() const;
  void SetVibrationEnabled(bool value);
  // A symbol on every game button besides its colour; off on the first run. The setter tells every
  // ButtonSymbolsView.
  bool ButtonSymbols() const;
  void SetButtonSymbols(bool value);
  // The code that switches the debug mode on: a setting, "8064" unless the store says otherwise.
  std::string DebugModeCode() const;

  // Records: a setter writes only when the new score is strictly greater than the stored one.
  std::int32_t HighScore_Classic() const;
  void SetHighScore_Classic(std::int32_t score);
  std::int32_t HighScore_Challenge(int players) const;  // players 1..4
  void SetHighScore_Challenge(int players, std::int32_t score);
  std::int32_t HighScore_Challenge_1() const { return HighScore_Challenge(1); }
  std::int32_t HighScore_Challenge_2() const { return HighScore_Challenge(2); }
  std::int32_t HighScore_Challenge_3() const { return HighScore_Challenge(3); }
  std::int32_t HighScore_Challenge_4() const { return HighScore_Challenge(4); }
  void SetHighScore_Challenge_1(std::int32_t s) { SetHighScore_Challenge(1, s); }
  void SetHighScore_Challenge_2(std::int32_t s) { SetHighScore_Challenge(2, s); }
  void SetHighScore_Challenge_3(std::int32_t s) { SetHighScore_Challenge(3, s); }
  void SetHighScore_Challenge_4(std::int32_t s) { SetHighScore_Challenge(4, s); }
  std::int32_t HighScore_Shift(int shiftMode) const;  // shift mode 1 clockwise, 2 counter-clockwise, 3 random
  void SetHighScore_Shift(int shiftMode, std::int32_t score);
  std::int32_t HighScore_Shift_CW() const { return HighScore_Shift(1); }
  std::int32_t HighScore_Shift_CCW() const { return HighScore_Shift(2); }
  std::int32_t HighScore_Shift_R() const { return HighScore_Shift(3); }
  void SetHighScore_Shift_CW(std::int32_t s) { SetHighScore_Shift(1, s); }
  void SetHighScore_Shift_CCW(std::int32_t s) { SetHighScore_Shift(2, s); }
  void SetHighScore_Shift_R(std::int32_t s) { SetHighScore_Shift(3, s); }
  std::int32_t HighScore_Reverse() const;
  void SetHighScore_Reverse(std::int32_t score);
  std::int32_t HighScore_Speed() const;
  void SetHighScore_Speed(std::int32_t score);

  // Mode 0..5.
  bool PlayedMode(int mode) const;
  void SetPlayedMode(int mode, bool value);
  bool PlayedMode_0() const { return PlayedMode(0); }
  bool PlayedMode_1() const { return PlayedMode(1); }
  bool PlayedMode_2() const { return PlayedMode(2); }
  bool PlayedMode_3() const { return PlayedMode(3); }
  bool PlayedMode_4() const { return PlayedMode(4); }
  bool PlayedMode_5() const { return PlayedMode(5); }
  void SetPlayedMode_0(bool v) { SetPlayedMode(0, v); }
  void SetPlayedMode_1(bool v) { SetPlayedMode(1, v); }
  void SetPlayedMode_2(bool v) { SetPlayedMode(2, v); }
  void SetPlayedMode_3(bool v) { SetPlayedMode(3, v); }
  void SetPlayedMode_4(bool v) { SetPlayedMode(4, v); }
  void SetPlayedMode_5(bool v) { SetPlayedMode(5, v); }

  // The achievement's flag, stored under its game-services identifier.
  bool GetAchievementState(Achievement thisAchievement) const;
  // Stores the flag; when true, also asks the registered unlocker (if any) to unlock the achievement.
  void SetAchievementState(Achievement thisAchievement, bool thisValue);
  // The game-services facade registers itself here (and null before it goes away).
  void SetAchievementUnlocker(AchievementUnlocker* unlocker) { unlocker_ = unlocker; }

  // The writes made while the result lives land together, all or none: a game's end (its counter, records
  // and flags) is never half stored.
  KeyValueStore::Batch WritesTogether() const { return KeyValueStore::Batch(Store()); }

  // The diagnostics log: newest line first, each followed by a line feed, "Debug Log Events" at the bottom.
  std::string DebugLogEvents() const;
  void DebugLogEvent(std::string_view newLine);

  // Store the reset colours / sound settings, then refresh the live objects that show them.
  void ResetColors();
  void ResetSounds();

  // Debug mode, not stored.
  bool debugModeEnabled = false;

 protected:
  void Awake() override;

 private:
  KeyValueStore& Store() const;
  bool GetBool(std::string_view key, bool fallback) const;
  void SetBool(std::string_view key, bool value);
  // The integer under the key, or the fallback when it is absent or outside [lo, hi].
  std::int32_t GetInRange(std::string_view key, std::int32_t fallback, std::int32_t lo,
                          std::int32_t hi = std::numeric_limits<std::int32_t>::max()) const;
  // Says once per key that a stored value is not used, and what is used instead.
  void ReportUnusable(std::string_view key, const std::string& stored, const std::string& used) const;
  // The key has been written: a bad value found there later is reported again.
  void Written(std::string_view key) { reportedKeys_.erase(std::string(key)); }
  std::int32_t GetRecord(std::string_view key) const;
  void SetRecord(std::string_view key, std::int32_t score);

  std::deque<std::string> logLines_;  // oldest first, at most kDebugLogCapacity
  // Keys whose stored value has been reported as unusable (once, until the key is written again).
  mutable std::set<std::string, std::less<>> reportedKeys_;
  AchievementUnlocker* unlocker_ = nullptr;
};

}  // namespace vorlune

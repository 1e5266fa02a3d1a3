/*
 * Turns the game's settings, records and achievement flags into typed properties over the
 * platform's key-value store. A getter reads the store each time, checks what it finds and
 * substitutes a usable value where needed; complaints go to the console through a set of already
 * reported keys. Setters for numbers, colours and records take their key out of that set, so a
 * later bad value is reported afresh. Some setters and the two resets write first and then pass
 * the value read back to live scene objects. The diagnostics log is separate and lives only in
 * memory.
 */
#include "prefs/player_preferences.h"

#include <cassert>
#include <cstddef>
#include <cstdio>

#include "platform/scene.h"
#include "platform/services.h"

namespace vorlune {

PlayerPreferences* PlayerPreferences::Instance = nullptr;

namespace {
// Stops a debug build on a bad index; where NDEBUG removes the assert, the false result lets
// callers return a neutral value or skip the write.
bool ValidIndex(int i, std::size_t count) {
  const bool valid = i >= 0 && static_cast<std::size_t>(i) < count;
  assert(valid && "preference index out of range");
  return valid;
}
}  // namespace

PlayerPreferences::~PlayerPreferences() {
  // A duplicate removed by Awake is destroyed too, and without this test it would clear the
  // pointer to the instance still in use.
  if (Instance == this) Instance = nullptr;
}

void PlayerPreferences::Awake() {
  // The early return keeps a duplicate from taking over Instance or marking its element to survive
  // loads. The instance already published passes the test, so running this again on it does no
  // harm.
  if (Instance != nullptr && Instance != this) {
    GetScene().Remove(GetElement());
    return;
  }
  Instance = this;
  GetElement().KeepAcrossLoads();
}

// A new preference needs an entry here as well as its key constant, since the schema is built by
// hand from these lists.
KeyValueStore::Schema PlayerPreferences::StoredKeys() {
  using Kind = KeyValueStore::Kind;
  KeyValueStore::Schema keys;
  // Adds single keys without setting the record mark, which is why the three single high scores go
  // through addAll as a temporary array instead.
  const auto add = [&](Kind kind, auto... names) {
    (keys.push_back(KeyValueStore::StoredKey{std::string(names), kind}), ...);
  };
  const auto addAll = [&](Kind kind, const auto& names, bool record = false) {
    for (std::string_view name : names)
      keys.push_back(KeyValueStore::StoredKey{std::string(name), kind, record});
  };
  // Flags are whole numbers, 1 or 0.
  add(Kind::Int, kFirstGameplayTick, kTotalGamesPlayed, kSoundWaveStyle, kSoundDecay, kGameMode,
      kGameLanguage, kVibrationEnabled, kButtonSymbols);
  addAll(Kind::Int, std::array{kHighScore_Classic, kHighScore_Reverse, kHighScore_Speed}, true);
  addAll(Kind::Int, kHighScore_Challenge, true);
  addAll(Kind::Int, kHighScore_Shift, true);
  addAll(Kind::Int, kPlayedMode, true);
  addAll(Kind::Int, kAchievementIds, true);
  addAll(Kind::Text, kButtonColor);
  add(Kind::Text, kDebugModeCode);
  addAll(Kind::Float, kButtonFrequency);
  return keys;
}

// Returns a writable store even from a const object, which the const WritesTogether relies on to
// open a batch.
KeyValueStore& PlayerPreferences::Store() const {
  return GetScene().Services().store;
}

void PlayerPreferences::ReportUnusable(std::string_view key, const std::string& stored,
                                       const std::string& used) const {
  // The insertion is both test and mark: it fails when the key is already in the set, so a getter
  // called repeatedly prints one message. The set is mutable because the getters are const.
  if (!reportedKeys_.emplace(key).second) return;
  GetScene().Services().console.Error(std::string(key) + ": the stored value " + stored +
                                      " is not one the game can use; it plays with " + used +
                                      " and leaves the stored value as it is");
}

// Both bounds are inclusive. The fallback also stands in for an absent key and passes through the
// same test, so it must lie within the bounds or a missing key would be reported as a bad value.
std::int32_t PlayerPreferences::GetInRange(std::string_view key, std::int32_t fallback, std::int32_t lo,
                                           std::int32_t hi) const {
  const std::int32_t stored = Store().GetInt(key, fallback);
  if (stored >= lo && stored <= hi) return stored;
  ReportUnusable(key, std::to_string(stored), std::to_string(fallback));
  return fallback;
}

// Any stored number but 1 is false, whatever the fallback: with a fallback of true, an absent key
// reads true but a stored 2 reads false. Nothing is reported here, so SetBool has no report to
// clear.
bool PlayerPreferences::GetBool(std::string_view key, bool fallback) const {
  return Store().GetInt(key, fallback ? 1 : 0) == 1;
}
void PlayerPreferences::SetBool(std::string_view key, bool value) {
  Store().SetInt(key, value ? 1 : 0);
}

std::int32_t PlayerPreferences::GetRecord(std::string_view key) const {
  // With the upper bound left at its default, only negative values are refused.
  return GetInRange(key, 0, 0);
}
void PlayerPreferences::SetRecord(std::string_view key, std::int32_t score) {
  // Compares with the checked value, not the raw one: over a stored -5, which reads as 0, a score
  // of 1 is written and a score of 0 is not.
  if (score > GetRecord(key)) {
    Store().SetInt(key, score);
    Written(key);
  }
}

bool PlayerPreferences::FirstGameplayTick() const {
  return GetBool(kFirstGameplayTick, false);
}
void PlayerPreferences::SetFirstGameplayTick(bool value) {
  SetBool(kFirstGameplayTick, value);
}
std::int32_t PlayerPreferences::TotalGamesPlayed() const {
  return GetInRange(kTotalGamesPlayed, 0, 0);
}
void PlayerPreferences::SetTotalGamesPlayed(std::int32_t value) {
  Store().SetInt(kTotalGamesPlayed, value);
  Written(kTotalGamesPlayed);
}

Colour PlayerPreferences::Button_Color(int key) const {
  if (!ValidIndex(key, kButtonColor.size())) return Colour{};
  const auto k = static_cast<std::size_t>(key);
  const std::string fallback = ToHexRgb(kFirstRunColor[k]);
  const std::string stored = Store().GetText(kButtonColor[k], fallback);
  Colour colour;
  // The game writes only six hex digits here. Anything else that does not parse reads as the key's first-run
  // colour.
  if (!ParseHtmlColour("#" + stored, colour)) {
    // Overwrites whatever the failed parse left in the colour. For key 1 the fallback text is
    // 00FF00.
    ParseHtmlColour("#" + fallback, colour);
    ReportUnusable(kButtonColor[k], '"' + stored + '"', fallback);
  } else if (colour.a < kMinButtonAlpha && reportedKeys_.emplace(kButtonColor[k]).second) {
    // Left in the store as it is: the button shows the colour opaque, as every stored colour reads.
    GetScene().Services().console.Error(std::string(kButtonColor[k]) + ": the stored colour " + stored +
                                        " is nearly transparent; the button shows it opaque");
  }
  // Must come after the alpha test above, which needs the parsed opacity.
  colour.a = 1.0f;  // alpha is not stored
  return colour;
}
void PlayerPreferences::SetButton_Color(int key, const Colour& colour) {
  if (!ValidIndex(key, kButtonColor.size())) return;
  const auto k = static_cast<std::size_t>(key);
  // Storing reduces each channel to eight bits, so the board is given the colour read back, not
  // the argument: a red of 0.93 becomes 237/255, about 0.929.
  Store().SetText(kButtonColor[k], ToHexRgb(colour));
  Written(kButtonColor[k]);
  if (auto* board = GetScene().FirstActive<GameButtonColours>())
    board->ApplyButtonColour(key, Button_Color(key));
}

float PlayerPreferences::Button_Frequency(int key) const {
  if (!ValidIndex(key, kButtonFrequency.size())) return 0.0f;
  const auto k = static_cast<std::size_t>(key);
  const float stored = Store().GetFloat(kButtonFrequency[k], kDefaultFrequency[k]);
  char text[32];
  // Nine significant digits are enough to tell any two floats apart, so the message shows the
  // stored value exactly enough to recognise it.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(stored));
  // Too short a half-cycle, down to minus infinity, is read as it is: the tone sounds at the shortest one the
  // synthesiser makes. A NaN or a length beyond kMaxFrequency_sec (up to infinity) gives no pitch at all and
  // reads as the first-run value. Written as "not (inside)" so that a NaN fails it.
  if (!(stored <= kMaxFrequency_sec)) {
    char used[32];
    std::snprintf(used, sizeof used, "%.9g", static_cast<double>(kDefaultFrequency[k]));
    ReportUnusable(kButtonFrequency[k], text, used);
    return kDefaultFrequency[k];
  }
  // NaN has already returned above, so this catches zero, negatives and minus infinity. They are
  // reported but still returned unchanged: -1 comes back as -1, while 2 would have come back as
  // the key's default.
  if (!(stored > 0.0f)) ReportUnusable(kButtonFrequency[k], text, "the shortest half-cycle");
  return stored;
}
void PlayerPreferences::SetButton_Frequency(int key, float value) {
  if (!ValidIndex(key, kButtonFrequency.size())) return;
  const auto k = static_cast<std::size_t>(key);
  Store().SetFloat(kButtonFrequency[k], value);
  Written(kButtonFrequency[k]);
}

// Does not use GetInRange because two different substitutes are needed: an absent key reads as
// style 1, but a stored 4 or -1 reads as style 0.
std::int32_t PlayerPreferences::SoundWaveStyle() const {
  const std::int32_t stored = Store().GetInt(kSoundWaveStyle, kDefaultWaveStyle);
  if (stored >= 0 && stored < kWaveStyleCount) return stored;
  // A style the synthesiser does not know sounds as sine.
  ReportUnusable(kSoundWaveStyle, std::to_string(stored), std::to_string(kOtherWaveStyle) + " (sine)");
  return kOtherWaveStyle;
}
void PlayerPreferences::SetSoundWaveStyle(std::int32_t value) {
  Store().SetInt(kSoundWaveStyle, value);
  Written(kSoundWaveStyle);
}
bool PlayerPreferences::SoundDecay() const {
  return GetBool(kSoundDecay, false);
}
void PlayerPreferences::SetSoundDecay(bool value) {
  SetBool(kSoundDecay, value);
}
std::int32_t PlayerPreferences::GameMode() const {
  // The upper bound is inclusive, hence the count less one: modes 0 to 5.
  return GetInRange(kGameMode, kDefaultGameMode, 0, kGameModeCount - 1);
}
void PlayerPreferences::SetGameMode(std::int32_t value) {
  Store().SetInt(kGameMode, value);
  Written(kGameMode);
}
std::int32_t PlayerPreferences::GameLanguage() const {
  // Languages count from 1, so the count itself is the last valid one; a stored 0 or 7 reads as 1.
  return GetInRange(kGameLanguage, kDefaultGameLanguage, 1, kLanguageCount);
}
void PlayerPreferences::SetGameLanguage(std::int32_t value) {
  Store().SetInt(kGameLanguage, value);
  Written(kGameLanguage);
}
bool PlayerPreferences::VibrationEnabled() const {
  return GetBool(kVibrationEnabled, true);
}
void PlayerPreferences::SetVibrationEnabled(bool value) {
  SetBool(kVibrationEnabled, value);
}
bool PlayerPreferences::ButtonSymbols() const {
  return GetBool(kButtonSymbols, false);
}
void PlayerPreferences::SetButtonSymbols(bool value) {
  SetBool(kButtonSymbols, value);
  const bool shown = ButtonSymbols();
  for (ButtonSymbolsView* view : GetScene().AllOfKind<ButtonSymbolsView>())
    view->ShowButtonSymbols(shown);
}
// The empty test is needed because a search for a non-digit finds nothing in an empty text, which
// would then pass as all digits. No setter here writes this key, so a bad code is reported once in
// the life of the instance.
std::string PlayerPreferences::DebugModeCode() const {
  std::string code = Store().GetText(kDebugModeCode, kDefaultDebugModeCode);
  // A code no press of the digit controls can enter would shut the debug mode out for good.
  const bool digits = !code.empty() && code.find_first_not_of("0123456789") == std::string::npos;
  if (digits) return code;
  ReportUnusable(kDebugModeCode, '"' + code + '"', std::string(kDefaultDebugModeCode));
  return std::string(kDefaultDebugModeCode);
}

std::int32_t PlayerPreferences::HighScore_Classic() const {
  return GetRecord(kHighScore_Classic);
}
void PlayerPreferences::SetHighScore_Classic(std::int32_t score) {
  SetRecord(kHighScore_Classic, score);
}
std::int32_t PlayerPreferences::HighScore_Challenge(int players) const {
  // Players count from 1 and the key array from 0, so 4 players use index 3, and 0 players give
  // -1, which is refused.
  if (!ValidIndex(players - 1, kHighScore_Challenge.size())) return 0;
  return GetRecord(kHighScore_Challenge[static_cast<std::size_t>(players - 1)]);
}
void PlayerPreferences::SetHighScore_Challenge(int players, std::int32_t score) {
  if (!ValidIndex(players - 1, kHighScore_Challenge.size())) return;
  SetRecord(kHighScore_Challenge[static_cast<std::size_t>(players - 1)], score);
}
std::int32_t PlayerPreferences::HighScore_Shift(int shiftMode) const {
  // Shift modes also count from 1: mode 1 uses index 0, the CW key.
  if (!ValidIndex(shiftMode - 1, kHighScore_Shift.size())) return 0;
  return GetRecord(kHighScore_Shift[static_cast<std::size_t>(shiftMode - 1)]);
}
void PlayerPreferences::SetHighScore_Shift(int shiftMode, std::int32_t score) {
  if (!ValidIndex(shiftMode - 1, kHighScore_Shift.size())) return;
  SetRecord(kHighScore_Shift[static_cast<std::size_t>(shiftMode - 1)], score);
}
std::int32_t PlayerPreferences::HighScore_Reverse() const {
  return GetRecord(kHighScore_Reverse);
}
void PlayerPreferences::SetHighScore_Reverse(std::int32_t score) {
  SetRecord(kHighScore_Reverse, score);
}
std::int32_t PlayerPreferences::HighScore_Speed() const {
  return GetRecord(kHighScore_Speed);
}
void PlayerPreferences::SetHighScore_Speed(std::int32_t score) {
  SetRecord(kHighScore_Speed, score);
}

bool PlayerPreferences::PlayedMode(int mode) const {
  // Modes count from 0 here, so the number is the index as it stands.
  if (!ValidIndex(mode, kPlayedMode.size())) return false;
  return GetBool(kPlayedMode[static_cast<std::size_t>(mode)], false);
}
void PlayerPreferences::SetPlayedMode(int mode, bool value) {
  if (!ValidIndex(mode, kPlayedMode.size())) return;
  SetBool(kPlayedMode[static_cast<std::size_t>(mode)], value);
}

bool PlayerPreferences::GetAchievementState(Achievement thisAchievement) const {
  const std::string_view id = AchievementId(thisAchievement);
  // A value outside the identifier table has no key, so it reads as locked without touching the
  // store.
  if (id.empty()) return false;
  return GetBool(id, false);
}

void PlayerPreferences::SetAchievementState(Achievement thisAchievement, bool thisValue) {
  const std::string_view id = AchievementId(thisAchievement);
  if (id.empty()) return;
  SetBool(id, thisValue);
  // The flag is stored before the unlocker is called, and is kept even when none is registered.
  // The earlier state is not checked, so setting true again calls the unlocker again; setting
  // false never does.
  if (thisValue && unlocker_ != nullptr) unlocker_->UnlockAchievement(thisAchievement);
}

std::string PlayerPreferences::DebugLogEvents() const {
  // Adds up the exact final length so the text is allocated once. Logging "a" and then "bc" gives
  // 16 + 2 + 3 = 21 characters: "bc", "a" and the closing title, with a line feed after each of
  // the first two.
  std::size_t size = kDebugLogInitial.size();
  for (const auto& line : logLines_)
    size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (auto it = logLines_.rbegin(); it != logLines_.rend(); ++it) {
    text += *it;
    text += '\n';
  }
  text += kDebugLogInitial;
  return text;
}

void PlayerPreferences::DebugLogEvent(std::string_view newLine) {
  logLines_.emplace_back(newLine);
  // Each call adds one line, so dropping one is enough to hold the limit: the 1001st line pushes
  // out the oldest.
  if (logLines_.size() > kDebugLogCapacity) logLines_.pop_front();
  if (auto* o = GetScene().Observer()) o->OnDiagnostic(newLine);
}

void PlayerPreferences::ResetColors() {
  // Each call also updates the board, so only the customisation view is left to refresh below.
  // These colours are a separate set from the first-run ones.
  for (int key = 0; key < 4; ++key)
    SetButton_Color(key, kResetColor[static_cast<std::size_t>(key)]);
  if (auto* view = GetScene().FirstActive<ButtonColourView>()) {
    for (int key = 0; key < 4; ++key)
      view->ShowButtonColour(key, Button_Color(key));
  }
}

void PlayerPreferences::ResetSounds() {
  // Unlike the colours, the sound settings go back to what an empty store would give. All writes
  // come before the refreshes because the listener is given values read back and the indicators
  // reload from the store.
  for (int key = 0; key < 4; ++key)
    SetButton_Frequency(key, kDefaultFrequency[static_cast<std::size_t>(key)]);
  SetSoundWaveStyle(kDefaultWaveStyle);
  SetSoundDecay(false);
  SetVibrationEnabled(true);

  if (auto* listener = GetScene().FirstActive<SoundSettingsListener>()) {
    listener->ApplySoundSettings(
        {Button_Frequency(0), Button_Frequency(1), Button_Frequency(2), Button_Frequency(3)},
        SoundWaveStyle());
  }
  if (auto* decay = GetScene().FirstActive<SoundDecayIndicator>()) decay->LoadState();
  if (auto* vibration = GetScene().FirstActive<VibrationIndicator>()) vibration->LoadState();
}

}  // namespace vorlune

/*
 * Connects the localisation table to the scene: it keeps one live instance, feeds it the sheets
 * and writes texts in the current language into the tagged labels. Start, the translation sweep
 * and the look-ups all load the sheets on demand, so whichever comes first does the reading.
 * Faults gathered by the table are drained to the console after a load and after a look-up.
 */
#include "i18n/game_dictionary.h"

#include <cassert>

#include "i18n/translatable_text.h"
#include "platform/components.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {

static_assert(GameDictionary::kLanguageCount == PlayerPreferences::kLanguageCount,
              "the preferences accept the languages the dictionary has");

// Asks the live preferences first and reads the raw store only when there are none, so the answer
// does not depend on that component existing yet.
std::int32_t GameDictionary::StoredLanguage(const Scene& scene) {
  if (PlayerPreferences::Instance != nullptr) return PlayerPreferences::Instance->GameLanguage();
  return scene.Services().store.GetInt(PlayerPreferences::kGameLanguage,
                                       PlayerPreferences::kDefaultGameLanguage);
}

GameDictionary::~GameDictionary() {
  // A duplicate that is destroyed must leave the pointer to the live dictionary alone.
  if (Instance == this) Instance = nullptr;
}

void GameDictionary::Awake() {
  if (Instance != nullptr && Instance != this) {
    GetScene().Remove(GetElement());
    return;
  }
  Instance = this;
  GetElement().KeepAcrossLoads();
}

void GameDictionary::Start() {
  if (Instance != this) return;  // a duplicate on its way out
  LoadSheets();
  const std::int32_t language = StoredLanguage(GetScene());
  // This only reports: LanguageName already maps a bad id to English, so the start goes on.
  if (!IsLanguageId(language)) {
    GetScene().Services().console.Error("GameLanguage " + std::to_string(language) +
                                        " is not a language id (1 to 6); the texts are shown in English");
  }
  table_.SelectLanguage(LanguageName(language));
  ReplaceAllText(language);
}

void GameDictionary::ReplaceAllText(std::int32_t thisLanguageID) {
  // Load before selecting: a first load makes English current and would undo the selection.
  LoadSheets();
  table_.SelectLanguage(LanguageName(thisLanguageID));
  translatableTexts = GetScene().FindActiveByTag(kTranslatableTag);
  for (Element* element : translatableTexts) {
    const auto* text = element->Get<TranslatableText>();
    auto* label = element->Get<TextLabel>();
    // The layout gives every tagged element both; an element without them is left alone.
    assert(text != nullptr && label != nullptr);
    if (text == nullptr || label == nullptr) continue;
    if (std::optional<std::string> localized = TryGetLocalizedText(text->textKey)) {
      label->SetText(std::move(*localized));
    }
  }
}

std::optional<std::string> GameDictionary::TryGetLocalizedText(std::string_view thisItemKey) {
  LoadSheets();  // a look-up before Start loads them
  const std::string* text = table_.LookUp(thisItemKey);
  ReportFaults();
  if (text == nullptr) return std::nullopt;
  return *text;
}

std::string GameDictionary::GetLocalizedText(std::string_view thisItemKey) {
  return TryGetLocalizedText(thisItemKey).value_or(std::string());
}

std::string GameDictionary::GetCountedText(std::string_view thisItemKey, long long count) {
  // Whether the current language puts the singular after this count.
  const bool singular = table_.CurrentLanguage() == "French" ? count == 0 || count == 1 : count == 1;
  if (singular) {
    // A key without a ".One" form falls through to its own text, so the sheets need the singular
    // only where it differs.
    if (std::optional<std::string> one = TryGetLocalizedText(std::string(thisItemKey) + ".One")) return *one;
  }
  return GetLocalizedText(thisItemKey);
}

std::string WithArgument(std::string text, std::string_view argument) {
  static constexpr std::string_view kPlace = "{0}";
  // The search resumes behind the inserted argument, so an argument that itself contains "{0}" is
  // not expanded again and the loop ends. With "{0} of {0}" and "12", the second search starts at
  // 2 and finds the mark at 6.
  for (std::size_t at = text.find(kPlace); at != std::string::npos;
       at = text.find(kPlace, at + argument.size())) {
    text.replace(at, kPlace.size(), argument);
  }
  return text;
}

// The sheets are read once per run, even when they held nothing, so each fault is reported once.
void GameDictionary::LoadSheets() {
  if (table_.LoadAttempted()) return;
  if (!givenSheets.empty()) {
    table_.LoadGiven(kResourcePath, std::move(givenSheets));
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    givenSheets.clear();
  } else {
    table_.SetResourceRoot(resourceRoot);
    table_.Load(kResourcePath);
  }
  ReportFaults();
}

void GameDictionary::ReportFaults() {
  // TakeFaults empties the table's list, so a fault is not logged again by the next look-up.
  for (const SheetFault& fault : table_.TakeFaults()) {
    GetScene().Services().console.Error("Localisation: " + fault.Describe());
  }
}

}  // namespace vorlune

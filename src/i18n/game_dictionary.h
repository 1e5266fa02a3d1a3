// The game dictionary: the one way from a localisation key to a text in the current language.
//
// A component singleton: the first one publishes itself in `Instance` when it is created and survives scene
// loads; a later one removes its own element. At scene start it loads the sheets under
// <resourceRoot>/Localization, selects the stored language (`GameLanguage`) and translates every active
// element tagged "Translatable". Faults in the sheets go to the console log, one line each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/localization_table.h"
#include "platform/element.h"

namespace vorlune {

class Scene;

class GameDictionary : public ComponentOf<GameDictionary> {
 public:
  // The live dictionary, published as soon as it is created; a later duplicate removes its own element.
  static inline GameDictionary* Instance = nullptr;

  static constexpr std::string_view kResourcePath = LocalizationTable::kDefaultResourcePath;
  static constexpr std::string_view kTranslatableTag = "Translatable";
  // Language names in the sheets, by language id 1 to 6.
  static constexpr std::array<std::string_view, 6> kLanguageNames = {"English", "Spanish", "Italian",
                                                                     "French",  "Irish",   "Filipino"};
  static constexpr int kLanguageCount = static_cast<int>(kLanguageNames.size());

  static bool IsLanguageId(std::int32_t id) { return id >= 1 && id <= kLanguageCount; }
  // The sheet name of a language id; "English" for any id outside 1 to 6.
  static std::string_view LanguageName(std::int32_t id) {
    return kLanguageNames[IsLanguageId(id) ? static_cast<std::size_t>(id - 1) : 0];
  }
  // The stored `GameLanguage` (1 when none is stored), as it is stored: no range test.
  static std::int32_t StoredLanguage(const Scene& scene);

  GameDictionary() = default;
  GameDictionary(const GameDictionary&) = default;
  ~GameDictionary() override;

  // The folder that holds "Localization/"; set by the layout (an empty root means the current folder).
  std::string resourceRoot;
  // Sheets (file name, text) a front end without files hands over before the scene starts; when there are
  // any, they are loaded instead of the files under resourceRoot.
  std::vector<std::pair<std::string, std::string>> givenSheets;
  // The elements found by the most recent translation sweep.
  std::vector<Element*> translatableTexts;

  // Makes the language of the id current ("English" outside 1 to 6) and translates every active element
  // tagged "Translatable"; a label whose key has no text keeps the text it has.
  void ReplaceAllText(std::int32_t thisLanguageID);
  // The key's text in the current language, or nothing when the language or the key is missing or the
  // sheets could not be read. Never fails. Before the scene starts, the first look-up loads the sheets and
  // makes "English" current.
  std::optional<std::string> TryGetLocalizedText(std::string_view thisItemKey);
  // As TryGetLocalizedText, with nothing given as the empty text (for callers that join texts).
  std::string GetLocalizedText(std::string_view thisItemKey);
  // The text of a word that follows a count ("1 round", "2 rounds"): the key's singular form, the key with
  // ".One" appended, when the current language uses it for the count (French for 0 and 1, the others for 1
  // only), else the key's own text, which is the plural.
  std::string GetCountedText(std::string_view thisItemKey, long long count);

  const LocalizationTable& Table() const { return table_; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  void LoadSheets();
  void ReportFaults();

  LocalizationTable table_;
};

// The key's text in the current language from the live dictionary; empty when there is none.
inline std::string Localized(std::string_view key) {
  return GameDictionary::Instance != nullptr ? GameDictionary::Instance->GetLocalizedText(key)
                                             : std::string();
}

// The count, a blank and the word that follows it in the current language ("1 round", "5 rounds").
inline std::string LocalizedCount(long long count, std::string_view key) {
  return std::to_string(count) + " " +
         (GameDictionary::Instance != nullptr ? GameDictionary::Instance->GetCountedText(key, count)
                                              : std::string());
}

// A text with every "{0}" in it replaced by the argument (the sheets' way to place a name or a number
// inside a sentence, where each language puts it).
std::string WithArgument(std::string text, std::string_view argument);

}  // namespace vorlune

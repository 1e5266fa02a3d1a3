#include "i18n/translatable_text.h"

#include <cassert>
#include <cstdint>

#include "i18n/game_dictionary.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {

namespace {

// Switches on the toggle of the stored language. A stored value outside 1 to 6 shows English, as the
// dictionary does, without notifying: the toggle's handler would store 1 over the stored value. (The
// preferences read such a value as English, so whether it is really stored is asked of the store.)
void SwitchOnStoredLanguage(const Scene& scene, const std::vector<Toggle*>& toggles) {
  const std::int32_t language = GameDictionary::StoredLanguage(scene);
  const bool known = GameDictionary::IsLanguageId(language) &&
                     GameDictionary::IsLanguageId(scene.Services().store.GetInt(
                         PlayerPreferences::kGameLanguage, PlayerPreferences::kDefaultGameLanguage));
  const auto index = static_cast<std::size_t>(known ? language - 1 : 0);
  if (index >= toggles.size() || toggles[index] == nullptr) return;
  if (known) {
    toggles[index]->SetOn(true);
  } else {
    toggles[index]->SetOnWithoutNotify(true);
  }
}

}  // namespace

void TranslatableText::Awake() {
  // The sweep finds the element by its tag and sets its label.
  assert(GetElement().tag == GameDictionary::kTranslatableTag && GetElement().Get<TextLabel>() != nullptr);
}

void TranslatableText::OnEnable() {
  if (languageChanged != nullptr)
    languageChanged->Subscribe(Delegate<>::Bind<&TranslatableText::TranslateText>(this));
  if (translateAllOnLoad) TranslateText();
}

void TranslatableText::OnDisable() {
  if (languageChanged != nullptr) {
    languageChanged->Unsubscribe(Delegate<>::Bind<&TranslatableText::TranslateText>(this));
  }
}

void TranslatableText::TranslateText() {
  if (GameDictionary::Instance == nullptr) return;
  GameDictionary::Instance->ReplaceAllText(GameDictionary::StoredLanguage(GetScene()));
}

TranslatableText& MakeTranslatable(TextLabel& label, std::string textKey, StaticEvent<>* languageChanged,
                                   bool translateAllOnLoad) {
  Element& element = label.GetElement();
  element.tag = std::string(GameDictionary::kTranslatableTag);
  return element.Add<TranslatableText>(std::move(textKey), languageChanged, translateAllOnLoad);
}

void Screen_Language::OnEnable() {
  if (tglGameLanguage != nullptr) SwitchOnStoredLanguage(GetScene(), *tglGameLanguage);
}

void LoadLanguageSelection::OnEnable() {
  SwitchOnStoredLanguage(GetScene(), tglLanguage);
}

}  // namespace vorlune

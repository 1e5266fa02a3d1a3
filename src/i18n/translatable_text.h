// Texts that follow the language: TranslatableText marks a fixed label with its key; Screen_Language and
// LoadLanguageSelection switch on the toggle of the stored language when their screen opens.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/components.h"
#include "platform/element.h"
#include "platform/event.h"

namespace vorlune {

// On the element of a fixed text label tagged "Translatable" (see MakeTranslatable). While its element is
// active it is subscribed to the language-changed event; each call of TranslateText is a full translation
// sweep of the dictionary in the stored language.
class TranslatableText : public ComponentOf<TranslatableText> {
 public:
  TranslatableText() = default;
  explicit TranslatableText(std::string key, StaticEvent<>* changed = nullptr, bool translateAll = false)
      : textKey(std::move(key)), translateAllOnLoad(translateAll), languageChanged(changed) {}

  // The localisation key of the label.
  std::string textKey;
  // When true, a translation sweep runs each time the element becomes active.
  bool translateAllOnLoad = false;
  // The game controller's language-changed event (GameManager::GameLanguageChanged); wired by the layout.
  StaticEvent<>* languageChanged = nullptr;

  // Reads the stored language and has the dictionary translate every active tagged label into it.
  void TranslateText();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

// Tags the label's element "Translatable" and adds its TranslatableText.
TranslatableText& MakeTranslatable(TextLabel& label, std::string textKey, StaticEvent<>* languageChanged,
                                   bool translateAllOnLoad = false);

// Switches on the toggle of the stored language when its element becomes active. The toggles are the game
// controller's (GameManager::tglGameLanguage, in language-id order), wired by the layout.
class Screen_Language : public ComponentOf<Screen_Language> {
 public:
  std::vector<Toggle*>* tglGameLanguage = nullptr;

 protected:
  void OnEnable() override;
};

// A second set of language toggles: switches on the stored language's when its element becomes active.
class LoadLanguageSelection : public ComponentOf<LoadLanguageSelection> {
 public:
  // Six toggles in language-id order (index = id - 1).
  std::vector<Toggle*> tglLanguage;

 protected:
  void OnEnable() override;
};

}  // namespace vorlune

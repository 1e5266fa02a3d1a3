// The language choice: stored, announced to every translatable text, shown on the language toggles.
#include <cctype>
#include <string>

#include "game/game_manager.h"
#include "i18n/game_dictionary.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {

void GameManager::ChangeGameLanguage(int language) {
  PlayerPreferences::Instance->SetGameLanguage(language);
  if (GameLanguageChanged.HandlerCount() > 0) {
    Raise(GameLanguageChanged);
  } else if (GameDictionary::Instance != nullptr) {
    // No translatable label is shown (while a game runs with the menu closed, none is): one sweep still makes
    // the language current for the texts the controller writes below.
    GameDictionary::Instance->ReplaceAllText(language);
  }
  for (std::size_t i = 0; i < tglGameLanguage.size() && i < txtGameLanguage.size(); ++i) {
    txtGameLanguage[i]->SetColour(tglGameLanguage[i]->IsOn() ? cSelected : cUnselected);
  }
  // The texts that the controller writes itself follow the language too: the menu's, and the running
  // game's captions, the last score line and the card.
  RefreshMenu();
  RefreshGameTexts();
}

int GameManager::GetDeviceLanguage() const {
  const std::optional<std::string> code = GetScene().Services().app.DeviceLanguage();
  if (!code) {
    PlayerPreferences::Instance->DebugLogEvent("*Error getting device language.");
    return 1;
  }
  std::string lang;
  for (const char c : *code) {
    if (c == '_' || c == '-' || c == '.') break;
    lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (lang == "es") return 2;
  if (lang == "it") return 3;
  if (lang == "fr") return 4;
  return 1;  // English, and every language without sheets of its own
}

}  // namespace vorlune

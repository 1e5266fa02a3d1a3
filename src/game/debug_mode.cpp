// The hidden debug mode: a four-digit code entered one digit per press.
//
// The entry is compared with the code after every press, so any press that leaves it different switches the
// mode off again. It is cleared only once it has one press more than the code has characters: after a wrong
// first digit the player finishes five presses before a new attempt begins.
#include <string>

#include "game/game_manager.h"
#include "platform/scene.h"

namespace vorlune {

void GameManager::DebugModeEnabler(int thisKey) {
  PlayerPreferences* prefs = PlayerPreferences::Instance;
  if (prefs == nullptr) {
    GetScene().Services().console.Error("DebugModeEnabler: no PlayerPreferences");
    return;
  }
  const std::string masterCode = prefs->DebugModeCode();
  ++codeKey;
  enteredCode += std::to_string(thisKey);
  prefs->debugModeEnabled = enteredCode == masterCode;
  for (Element* e : debugModeGO)
    e->SetActive(prefs->debugModeEnabled);
  if (codeKey > static_cast<int>(masterCode.size())) {
    enteredCode.clear();
    codeKey = 0;
  }
}

void GameManager::DebugModeOff() {
  PlayerPreferences* prefs = PlayerPreferences::Instance;
  if (prefs == nullptr) {
    GetScene().Services().console.Error("DebugModeOff: no PlayerPreferences");
    return;
  }
  // The partial entry stays: the next presses go on with it.
  prefs->debugModeEnabled = false;
  for (Element* e : debugModeGO)
    e->SetActive(false);
}

}  // namespace vorlune

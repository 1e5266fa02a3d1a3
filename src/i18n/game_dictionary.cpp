#include "i18n/game_dictionary.h"

#include "platform/scene.h"

namespace vorlune {

GameDictionary::~GameDictionary() {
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

// The sheets are not read yet: every key answers with the empty text.
std::string GameDictionary::GetLocalizedText(std::string_view /*key*/) const {
  return {};
}

}  // namespace vorlune

// The game dictionary: the one way from a localisation key to a text in the current language.
#pragma once

#include <string>
#include <string_view>

#include "platform/element.h"

namespace vorlune {

class GameDictionary : public ComponentOf<GameDictionary> {
 public:
  // The live dictionary, published as soon as it is created; a later duplicate removes its own element.
  static inline GameDictionary* Instance = nullptr;

  ~GameDictionary() override;

  // The text of the key in the current language; empty when the key has none.
  std::string GetLocalizedText(std::string_view key) const;

 protected:
  void Awake() override;
};

}  // namespace vorlune

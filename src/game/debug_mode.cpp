// The hidden debug mode: a four-digit code entered one digit per press.
#include "game/game_manager.h"

namespace vorlune {

void GameManager::DebugModeEnabler(int /*thisKey*/) {}

void GameManager::DebugModeOff() {}

}  // namespace vorlune

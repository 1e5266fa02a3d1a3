/*
 * Turns a started game's mode into an event name, passes it to the analytics backend and mirrors
 * the outcome to the player preferences' diagnostics. FirebaseInit requests the dependency check
 * in Start and receives the answer through inbox_, which FixedUpdate drains; an Available answer
 * switches collection on and fills in the state that IsInitiated and App report.
 */
#include "services/analytics.h"

#include <cassert>

#include "platform/scene.h"
#include "prefs/player_preferences.h"

namespace vorlune {

namespace {
void LogDiagnostic(std::string_view line) {
  // Without a preferences instance the line is dropped, so logging an event does not depend on one
  // existing.
  if (PlayerPreferences::Instance != nullptr) PlayerPreferences::Instance->DebugLogEvent(line);
}
}  // namespace

// playersQty counts only in mode 1 and thisShiftMode only in modes 3 to 5: mode 4 with shift mode
// 2 gives "gameplay_Reverse_Mode_2" whatever the number of players.
std::string GameplayEventName(int gameMode, int playersQty, int thisShiftMode) {
  switch (gameMode) {
    case 0:
      return "gameplay_Classic";
    case 1:
      return "gameplay_Challenge_Players_" + std::to_string(playersQty);
    case 2:
      return "gameplay_Tune";
    case 3:
      return "gameplay_Shift_Mode_" + std::to_string(thisShiftMode);
    case 4:
      return "gameplay_Reverse_Mode_" + std::to_string(thisShiftMode);
    case 5:
      return "gameplay_Speed_Mode_" + std::to_string(thisShiftMode);
    default:
      return "gameplay_None";
  }
}

void LogGameplayEvent(AnalyticsBackend& analytics, int gameMode, int playersQty, int thisShiftMode) {
  const std::string name = GameplayEventName(gameMode, playersQty, thisShiftMode);
  if (analytics.LogEvent(name)) {
    LogDiagnostic("**Firebase LogEvent: " + name);
  } else {
    LogDiagnostic("**Firebase LogEvent Failed.");
    LogDiagnostic("**Event: " + name);
  }
}

void FirebaseInit::LogGameplayEvent(int gameMode, int playersQty, int thisShiftMode) {
  assert(backend != nullptr && "FirebaseInit needs its analytics backend");
  // The vorlune:: prefix is needed because the member of the same name hides the free function.
  // The null test still holds where NDEBUG removes the assert.
  if (backend != nullptr) vorlune::LogGameplayEvent(*backend, gameMode, playersQty, thisShiftMode);
}

void FirebaseInit::Start() {
  assert(backend != nullptr && "FirebaseInit needs its analytics backend");
  if (backend == nullptr) return;
  backend->CheckAndFixDependencies(
      inbox_.Wrap<DependencyStatus>([this](DependencyStatus status) { OnDependencies(status); }));
}

void FirebaseInit::FixedUpdate(float /*dt_sec*/) {
  inbox_.Drain();
}

void FirebaseInit::OnDependencies(DependencyStatus status) {
  if (status == DependencyStatus::Available) {
    backend->SetAnalyticsCollectionEnabled(true);
    app_ = backend->DefaultInstance();
    isInitiated_ = true;
    return;
  }
  GetScene().Services().console.Error("Could not resolve all Firebase dependencies: " +
                                      std::string(DependencyStatusName(status)));
}

}  // namespace vorlune

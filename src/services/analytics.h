// Analytics: FirebaseInit prepares the service when the scene starts; LogGameplayEvent reports each started
// game.
//
// The dependency answer may come on another thread; it is handed to the main thread (CallbackInbox) and
// handled there at once or at FirebaseInit's next fixed tick, so it touches nothing but FirebaseInit's own
// fields and the backend.
#pragma once

#include <string>
#include <string_view>

#include "platform/element.h"
#include "services/backends.h"
#include "services/callback_inbox.h"

namespace vorlune {

// The event name of a started game: "gameplay_" followed by the mode and its main option, e.g.
// "gameplay_Challenge_Players_3", "gameplay_Shift_Mode_1", "gameplay_None" for an unknown mode.
std::string GameplayEventName(int gameMode, int playersQty, int thisShiftMode);

// Logs the started game's event and writes the outcome to the diagnostics log: "**Firebase LogEvent: <name>",
// or
// "**Firebase LogEvent Failed." then "**Event: <name>". Never stops the caller.
void LogGameplayEvent(AnalyticsBackend& analytics, int gameMode, int playersQty, int thisShiftMode);

class FirebaseInit : public ComponentOf<FirebaseInit> {
 public:
  // Configured by the layout.
  AnalyticsBackend* backend = nullptr;

  // True once the service is available and collection is switched on.
  bool IsInitiated() const { return isInitiated_; }
  // The service's default application instance, once available.
  AnalyticsApp* App() const { return app_; }

  // LogGameplayEvent through this component's backend; the game start calls it whether or not the dependency
  // check has answered.
  void LogGameplayEvent(int gameMode, int playersQty, int thisShiftMode);

 protected:
  void Start() override;
  void FixedUpdate(float dt_sec) override;

 private:
  void OnDependencies(DependencyStatus status);

  bool isInitiated_ = false;
  AnalyticsApp* app_ = nullptr;
  CallbackInbox inbox_;
};

}  // namespace vorlune

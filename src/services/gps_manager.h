// The game-services facade and the game's own achievement pop-up and list rows.
//
// GPSManager signs the player in when it wakes, unlocks achievements (showing the local pop-up the first time
// each is earned on this device), posts record scores and opens the service's own screens. Pop-ups show one
// at a time: one asked for while another is on screen waits its turn (the flag is stored and the service told
// at once all the same) and comes in once the one before has gone. Every outcome is written to the
// diagnostics log (PlayerPreferences::DebugLogEvent); nothing reaches the player but the pop-up. Service
// answers are handled on the main thread, at once when they come on it, else at the next fixed tick.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/components.h"
#include "platform/element.h"
#include "prefs/player_preferences.h"
#include "prefs/service_ids.h"
#include "services/backends.h"
#include "services/callback_inbox.h"

namespace vorlune {

class GPSManager : public ComponentOf<GPSManager>, public AchievementUnlocker {
 public:
  using Achievement = vorlune::Achievement;
  using Leaderboard = vorlune::Leaderboard;

  // The live facade, published when it wakes; a later duplicate removes its own element.
  static inline GPSManager* Instance = nullptr;

  ~GPSManager() override;

  // Configured by the layout.
  GameServicesBackend* backend = nullptr;
  Element* localAchievementTemplate = nullptr;  // holds an AchievementPanel; kept inactive
  Element* localAchievementParent = nullptr;
  // Where a pop-up may rest on the screen as it is now, in its parent's units: clear of every control and
  // title, inside the screen, the free place nearest to `preferred`; none when there is no such place. It
  // comes in from `offScreenX`, beyond the screen's right edge. Unset, pop-ups rest where their template
  // says.
  struct RestingPlace {
    Vec3 rest;
    float offScreenX;
  };
  std::function<std::optional<RestingPlace>(const Element& popup, Vec3 preferred)> restingPlace;

  // True only after the last sign-in attempt reported success.
  bool isConnected = false;

  // Reports the achievement complete and, the first time on this device, shows the pop-up.
  void UnlockAchievement(Achievement thisAchievement) override;
  // Advances an incremental achievement by 5 steps.
  void IncrementAchievement(Achievement thisAchievement);
  void PostToLeaderboard(Leaderboard thisLeaderboard, int thisScore);
  void ShowAchievements();
  void ShowLeaderboards();

  // The service identifier; empty for `Leaderboard::None` or any value outside the tables.
  static std::string_view IDLookup(Achievement thisAchievement);
  static std::string_view IDLookup(Leaderboard thisLeaderboard);

  // The result of a sign-in attempt.
  void ProcessAuthentication(SignInStatus status);

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate(float dt_sec) override;
  void OnDestroy() override;

 private:
  void RequestSignIn();
  void RegisterWithPreferences();
  // A pop-up is on screen: an active copy under the parent that is not on its way out.
  bool PopupShowing() const;
  void ShowPopup(Achievement thisAchievement);

  CallbackInbox inbox_;
  // Pop-ups waiting for the one on screen to go, oldest first; at most one entry per achievement.
  std::deque<Achievement> queuedPopups_;
};

// The sliding pop-up of one newly earned achievement. It comes in toward smaller x, overshoots, settles,
// rests for `delay` seconds, swings past its resting point again, leaves the way it came and removes its
// element. Where the facade has a resting place to offer, the pop-up comes in at that place's height and
// keeps to such a place while it settles and rests: when the screen under it changes (a screen opens), it
// glides to the nearest free place, and where none is left it leaves at once.
class AchievementPanel : public ComponentOf<AchievementPanel> {
 public:
  // Set by GPSManager right after the copy is made.
  Achievement aType = Achievement::achievement_tried_it_all;

  // Configured on the template.
  TextLabel* tTitle = nullptr;
  TextLabel* tDesc = nullptr;
  Vec3 startPosition;       // off screen
  Vec3 ovewrshootPosition;  // x below both endPosition.x and startPosition.x
  Vec3 endPosition;         // resting point
  float speed_In = 8.0f;    // approach rate per second while coming in
  float speed_Out = 10.0f;  // approach rate per second while going out
  float delay = 2.5f;       // seconds at rest

  // 0 coming in, 1 settling / resting, 2 swinging back, 3 leaving, 4 done.
  int state = 0;
  bool waiting = false;  // the closing delay runs
  // At rest: settled in its place, the closing delay running, not on its way to another place.
  bool AtRest() const { return state == 1 && waiting && !gliding_; }

 protected:
  void Start() override;
  void FixedUpdate(float dt_sec) override;
  void OnCloned(const CloneMap& map) override;

 private:
  void StepToward(const Vec3& target, float rate, float dt_sec);
  // Follows the facade's resting place (see above); false when there is none.
  bool KeepToARestingPlace();
  void RestAt(const GPSManager::RestingPlace& place);
  Sequence CloseAfterDelay();
  SequenceHandle closing_;
  bool gliding_ = false;  // on its way to a new resting place
};

// One row of the local achievement list: the unlocked or the locked look, both with the achievement's texts.
class AchievementItem : public ComponentOf<AchievementItem> {
 public:
  // Configured by the layout.
  Achievement aType = Achievement::achievement_tried_it_all;
  Element* stateOn = nullptr;
  Element* stateOff = nullptr;
  TextLabel* tTitleOn = nullptr;
  TextLabel* tDescOn = nullptr;
  TextLabel* tTitleOff = nullptr;
  TextLabel* tDescOff = nullptr;

 protected:
  void OnEnable() override;
  void OnCloned(const CloneMap& map) override;
};

// Builds the pop-up template under `parent`: an inactive element "AchievementPanel" with an opaque Image
// background, the labels "tTitle" and "tDesc" and a configured AchievementPanel. Positions are in the
// coordinates of the element the copies go under (GPSManager::localAchievementParent): the pop-up rests with
// its centre at (restX, y). Given the language-changed event, both labels are translatable, so a pop-up on
// screen follows a change of language.
Element& BuildAchievementPopupTemplate(Element& parent, float restX, float y,
                                       StaticEvent<>* languageChanged = nullptr);

// Builds one list row under `parent`: an element `name` with an AchievementItem for `achievement` and the
// children "stateOn" (labels "tTitleOn", "tDescOn") and "stateOff" (labels "tTitleOff", "tDescOff").
AchievementItem& BuildAchievementRow(Element& parent, std::string name, Achievement achievement);

}  // namespace vorlune

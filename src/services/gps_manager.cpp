/*
 * Reports achievements and scores to the game-services backend and shows a sliding pop-up for an
 * achievement earned for the first time. One GPSManager stays on as Instance; its sign-in answer
 * sets isConnected, which gates the reports but not the pop-ups. Unlocking clones the pop-up
 * template at once or queues the achievement, and the fixed tick drains the backend's answers and
 * then shows the next in the queue. Each copy runs its own course as an AchievementPanel and
 * removes itself, while AchievementItem rows read the stored flags when they are enabled.
 */
#include "services/gps_manager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

#include "i18n/game_dictionary.h"
#include "i18n/translatable_text.h"
#include "platform/scene.h"

namespace vorlune {

namespace {

// Without a preference store the line is dropped, so logging can be called at any point of
// start-up or shutdown.
void LogDiagnostic(std::string_view line) {
  if (PlayerPreferences::Instance != nullptr) PlayerPreferences::Instance->DebugLogEvent(line);
}

}  // namespace

// --- GPSManager ---

GPSManager::~GPSManager() {
  // Does nothing when OnDestroy has already cleared the pointer; the comparison keeps a duplicate
  // from clearing the survivor's.
  if (Instance == this) Instance = nullptr;
}

void GPSManager::Awake() {
  if (Instance == nullptr) {
    Instance = this;
    GetElement().KeepAcrossLoads();
    RegisterWithPreferences();
  } else if (Instance != this) {
    GetScene().Remove(GetElement());
  }
  RequestSignIn();
}

void GPSManager::Start() {
  // The preference store may wake after this component; by the first start step every component is awake.
  if (Instance == this) RegisterWithPreferences();
}

void GPSManager::FixedUpdate(float /*dt_sec*/) {
  // Answers that came on other threads take effect here, before the queue is looked at. At most
  // one waiting pop-up starts per tick, and not until the one before it has gone.
  inbox_.Drain();
  if (!queuedPopups_.empty() && !PopupShowing()) {
    // Copied, not referenced, because pop_front destroys the front entry before ShowPopup uses it.
    const Achievement next = queuedPopups_.front();
    queuedPopups_.pop_front();
    ShowPopup(next);
  }
}

void GPSManager::OnDestroy() {
  // A removed duplicate must leave the store's unlocker alone, since that belongs to the surviving
  // instance.
  if (Instance != this) return;
  Instance = nullptr;
  if (PlayerPreferences::Instance != nullptr) PlayerPreferences::Instance->SetAchievementUnlocker(nullptr);
}

void GPSManager::RegisterWithPreferences() {
  if (PlayerPreferences::Instance != nullptr) PlayerPreferences::Instance->SetAchievementUnlocker(this);
}

void GPSManager::RequestSignIn() {
  assert(backend != nullptr && "GPSManager needs its game-services backend");
  // Wrap drops an answer that comes after this component is gone, which is why the callback can
  // hold a bare this. An answer given during the call on the main thread runs
  // ProcessAuthentication before Authenticate returns. Where asserts are compiled out, a missing
  // backend ends in the logged error below.
  const bool requested =
      backend != nullptr && backend->Authenticate(inbox_.Wrap<SignInStatus>(
                                [this](SignInStatus status) { ProcessAuthentication(status); }));
  if (!requested) LogDiagnostic("*Error in PGP.Authenticate !!");
}

void GPSManager::ProcessAuthentication(SignInStatus status) {
  // Each answer overwrites the last one, so a failed later attempt also ends an earlier
  // connection.
  isConnected = status == SignInStatus::Success;
  LogDiagnostic(std::string("GPSAuthentication: isConnected==") + (isConnected ? "True" : "False") +
                " | status==" + std::string(SignInStatusName(status)));
}

std::string_view GPSManager::IDLookup(Achievement thisAchievement) {
  return AchievementId(thisAchievement);
}

std::string_view GPSManager::IDLookup(Leaderboard thisLeaderboard) {
  return LeaderboardId(thisLeaderboard);
}

// Reports to the service on every call made while connected, but raises a pop-up only while the
// stored flag is still unset. The two halves are independent: an achievement earned offline gets
// its pop-up and its stored flag without any report.
void GPSManager::UnlockAchievement(Achievement thisAchievement) {
  const std::string id(IDLookup(thisAchievement));
  if (isConnected) {
    // The callback keeps its own copy of id because the answer may come after this function has
    // returned.
    const bool requested = backend->ReportProgress(id, 100.0, inbox_.Wrap<bool>([id](bool success) {
      LogDiagnostic((success ? "Achievement unlocked successfully - " : "Failed to unlock achievement - ") +
                    id);
    }));
    if (!requested) LogDiagnostic("*Error in Social.ReportProgress for: " + id);
  } else {
    LogDiagnostic("Unable to UnlockAchievement: Not Connected");
  }

  PlayerPreferences* prefs = PlayerPreferences::Instance;
  // The flag is read before it is set at the end; setting it any earlier would suppress the
  // pop-up.
  if (prefs == nullptr || prefs->GetAchievementState(thisAchievement)) return;

  // A missing template costs only the pop-up: the error is written and the achievement is still
  // stored as earned below.
  if (localAchievementTemplate == nullptr || localAchievementParent == nullptr) {
    GetScene().Services().console.Error("No achievement pop-up for " + id +
                                        ": the pop-up template or its parent is missing");
  } else if (PopupShowing() || !queuedPopups_.empty()) {
    // Once per achievement, even if its flag is cleared and earned again while it waits.
    if (std::find(queuedPopups_.begin(), queuedPopups_.end(), thisAchievement) == queuedPopups_.end())
      queuedPopups_.push_back(thisAchievement);
  } else {
    ShowPopup(thisAchievement);
  }
  // Stores the state and calls UnlockAchievement once more, which reports again and stops above.
  prefs->SetAchievementState(thisAchievement, true);
}

// A panel that is inactive, such as the template, or already marked for removal does not count, so
// neither can hold up the queue.
bool GPSManager::PopupShowing() const {
  if (localAchievementParent == nullptr) return false;
  const auto& children = localAchievementParent->Children();
  return std::any_of(children.begin(), children.end(), [](const std::unique_ptr<Element>& e) {
    return e->ActiveSelf() && !e->PendingRemoval() && e->Get<AchievementPanel>() != nullptr;
  });
}

void GPSManager::ShowPopup(Achievement thisAchievement) {
  if (localAchievementTemplate == nullptr || localAchievementParent == nullptr) return;
  Element* popup = GetScene().Clone(*localAchievementTemplate, *localAchievementParent);
  if (popup == nullptr) return;
  // The type is set while the copy is still inactive, because AchievementPanel::Start builds its
  // text keys from aType.
  if (auto* panel = popup->Get<AchievementPanel>()) panel->aType = thisAchievement;
  // The template stays inactive so that it never runs itself; its copy comes to life here.
  popup->SetActive(true);
}

void GPSManager::IncrementAchievement(Achievement thisAchievement) {
  if (!isConnected) {
    LogDiagnostic("Unable to IncrementAchievement: Not Connected");
    return;
  }
  // Each call advances by a fixed 5 steps. The result is ignored, and the empty callback captures
  // nothing, so it needs no Wrap.
  backend->IncrementAchievement(IDLookup(thisAchievement), 5, [](bool /*success*/) {});
}

void GPSManager::PostToLeaderboard(Leaderboard thisLeaderboard, int thisScore) {
  if (!isConnected) {
    LogDiagnostic("Unable to PostToLeaderboard: Not Connected");
    return;
  }
  const std::string id(IDLookup(thisLeaderboard));
  backend->ReportScore(static_cast<std::int64_t>(thisScore), id, inbox_.Wrap<bool>([id](bool success) {
    LogDiagnostic((success ? "Reported score successfully - " : "Failed to report score - ") + id);
  }));
}

void GPSManager::ShowAchievements() {
  // The screen is requested straight after the sign-in attempt without waiting for its answer. On
  // the desktop the attempt fails at once, isConnected stays false, and the game's own screen
  // opens all the same; the next call tries to sign in again.
  if (!isConnected) RequestSignIn();
  if (!backend->ShowAchievementsUI()) LogDiagnostic("*Error in ShowAchievements()");
}

void GPSManager::ShowLeaderboards() {
  if (!isConnected) RequestSignIn();
  if (!backend->ShowLeaderboardUI()) LogDiagnostic("*Error in ShowLeaderboards()");
}

// --- AchievementPanel ---

void AchievementPanel::Start() {
  const GPSManager* gps = GPSManager::Instance;
  if (gps != nullptr && gps->restingPlace) {
    // RestAt also shifts startPosition, so it has to come before the panel is put there. With no
    // place on offer the configured positions stand until FixedUpdate asks again in state 1.
    if (const auto place = gps->restingPlace(GetElement(), endPosition)) RestAt(*place);
  }
  GetElement().position = startPosition;
  const std::string id(AchievementId(aType));
  // Translatable labels take their keys now, so that a later translation sweep finds them.
  for (auto [label, key] : {std::pair{tTitle, id + ".L1"}, std::pair{tDesc, id + ".L2"}}) {
    if (auto* translatable = label->GetElement().Get<TranslatableText>()) translatable->textKey = key;
    label->SetText(Localized(key));
  }
}

// Covers a share of the remaining distance, so the movement slows as it nears the target. With
// rate 5 and a tick of 0.02 s, t is 0.1: 1200 units to go shrink to 1080, then to 972. The target
// is approached but hardly ever met exactly, hence the 0.5 margins in FixedUpdate. The clamp makes
// a very long tick land on the target instead of beyond it.
void AchievementPanel::StepToward(const Vec3& target, float rate, float dt_sec) {
  const float t = std::clamp(rate * dt_sec, 0.0f, 1.0f);
  Vec3& p = GetElement().position;
  p.x += (target.x - p.x) * t;
  p.y += (target.y - p.y) * t;
  p.z += (target.z - p.z) * t;
}

// Runs the phases in order: 0 slides in from the right past the resting point, 1 swings back and
// rests, 2 pulls left again, 3 leaves to the right, 4 removes the element. The checks are separate
// ifs, so one tick can end a phase and begin the next.
void AchievementPanel::FixedUpdate(float dt_sec) {
  // A reference to the live position, so each test below sees the result of the step just taken.
  const Vec3& p = GetElement().position;
  if (state == 0) {
    StepToward(ovewrshootPosition, speed_In, dt_sec);
    if (p.x <= ovewrshootPosition.x + 0.5f) state = 1;
  }
  if (state == 1 && !KeepToARestingPlace()) {
    // Nowhere left to rest: it goes at once.
    StopSequence(closing_);
    waiting = false;
    state = 2;
  }
  if (state == 1) {
    // At rest it stays still, unless its place has moved.
    if (!waiting || gliding_) StepToward(endPosition, speed_In, dt_sec);
    // A glide ends only when both axes are close, as a new place may differ in height alone.
    if (gliding_ && std::abs(p.x - endPosition.x) <= 0.5f && std::abs(p.y - endPosition.y) <= 0.5f)
      gliding_ = false;
    // The panel comes from the left here, so reaching the place means x has grown to it. Setting
    // waiting keeps later ticks from starting a second delay, and a glide to another place does
    // not restart the first.
    if (!waiting && p.x >= endPosition.x - 0.5f) {
      waiting = true;
      closing_ = StartSequence(CloseAfterDelay());
    }
  }
  if (state == 2) {
    StepToward(ovewrshootPosition, speed_Out, dt_sec);
    if (p.x <= ovewrshootPosition.x + 0.5f) state = 3;
  }
  if (state == 3) {
    StepToward(startPosition, speed_Out, dt_sec);
    if (p.x >= startPosition.x - 0.5f) state = 4;
  }
  if (state == 4) GetScene().Remove(GetElement());
}

void AchievementPanel::RestAt(const GPSManager::RestingPlace& place) {
  // Its swing and its way in and out go with the place.
  const Vec3 shift{place.rest.x - endPosition.x, place.rest.y - endPosition.y, 0.0f};
  endPosition = place.rest;
  ovewrshootPosition = {ovewrshootPosition.x + shift.x, ovewrshootPosition.y + shift.y, ovewrshootPosition.z};
  startPosition = {std::max(place.offScreenX, startPosition.x + shift.x), startPosition.y + shift.y,
                   startPosition.z};
}

// False means that no place is free and the panel has to leave; with no instance or no
// restingPlace function it stays where it is. The comparison is exact, so even a tiny change of x
// or y starts a glide.
bool AchievementPanel::KeepToARestingPlace() {
  const GPSManager* gps = GPSManager::Instance;
  if (gps == nullptr || !gps->restingPlace) return true;
  const auto place = gps->restingPlace(GetElement(), endPosition);
  if (!place) return false;
  if (place->rest.x != endPosition.x || place->rest.y != endPosition.y) {
    gliding_ = true;
    RestAt(*place);
  }
  return true;
}

Sequence AchievementPanel::CloseAfterDelay() {
  // Only the state changes after the wait; the next fixed tick carries out the movement.
  co_await WaitSeconds{static_cast<double>(delay)};
  state = 2;
  waiting = false;
}

// Points the copy at its own labels; otherwise Start would write the achievement's texts into the
// template's.
void AchievementPanel::OnCloned(const CloneMap& map) {
  tTitle = map.Map(tTitle);
  tDesc = map.Map(tDesc);
}

// --- AchievementItem ---

void AchievementItem::OnEnable() {
  const bool unlocked =
      PlayerPreferences::Instance != nullptr && PlayerPreferences::Instance->GetAchievementState(aType);
  stateOn->SetActive(unlocked);
  stateOff->SetActive(!unlocked);
  const std::string id(AchievementId(aType));
  tTitleOn->SetText(Localized(id + ".L1"));
  tDescOn->SetText(Localized(id + ".L2"));
  // Both faces carry the same words, so the locked one copies the texts just looked up.
  tTitleOff->SetText(tTitleOn->GetText());
  tDescOff->SetText(tDescOn->GetText());
}

void AchievementItem::OnCloned(const CloneMap& map) {
  stateOn = map.Map(stateOn);
  stateOff = map.Map(stateOff);
  tTitleOn = map.Map(tTitleOn);
  tDescOn = map.Map(tDescOn);
  tTitleOff = map.Map(tTitleOff);
  tDescOff = map.Map(tDescOff);
}

// --- Builders ---

namespace {

TextLabel& AddLabel(Element& parent, std::string name, Vec3 position, Vec2 size, float fontSize,
                    Colour colour) {
  Element& e = parent.AddChild(std::move(name));
  e.position = position;
  e.size = size;
  return e.Add<TextLabel>("", fontSize, colour);
}

}  // namespace

Element& BuildAchievementPopupTemplate(Element& parent, float restX, float y,
                                       StaticEvent<>* languageChanged) {
  // Far enough right of the resting point that the whole pop-up starts off screen.
  constexpr float kOffScreen = 1200.0f;
  constexpr float kOvershoot = 60.0f;

  // As small as its two texts allow (a title line, a description of up to two lines), so that it finds a free
  // place on every screen.
  Element& e = parent.AddChild("AchievementPanel");
  e.size = {800.0f, 150.0f};
  e.Add<Image>(Colour{0.10f, 0.10f, 0.14f, 1.0f}, Image::Shape::RoundedRectangle);
  TextLabel& title =
      AddLabel(e, "tTitle", {0.0f, -41.0f, 0.0f}, {740.0f, 56.0f}, 48.0f, {1.0f, 0.85f, 0.2f, 1.0f});
  TextLabel& desc =
      AddLabel(e, "tDesc", {0.0f, 28.0f, 0.0f}, {740.0f, 84.0f}, 40.0f, {1.0f, 1.0f, 1.0f, 1.0f});
  // Without the event the labels stay plain; AchievementPanel::Start allows for that and sets
  // their text directly.
  if (languageChanged != nullptr) {
    // The keys are the achievement's, set on each copy when it starts.
    MakeTranslatable(title, "", languageChanged);
    MakeTranslatable(desc, "", languageChanged);
  }

  auto& panel = e.Add<AchievementPanel>();
  panel.tTitle = &title;
  panel.tDesc = &desc;
  // FixedUpdate's comparisons rely on this order: overshoot left of the rest, start right of it. A
  // restX of 100 gives 40 and 1300.
  panel.endPosition = {restX, y, 0.0f};
  panel.ovewrshootPosition = {restX - kOvershoot, y, 0.0f};
  panel.startPosition = {restX + kOffScreen, y, 0.0f};
  e.position = panel.startPosition;
  // Inactive, the template neither slides in nor counts as a showing pop-up.
  e.SetActive(false);
  return e;
}

// Builds both faces of the row with empty labels; AchievementItem::OnEnable fills in the texts and
// picks the face to show.
AchievementItem& BuildAchievementRow(Element& parent, std::string name, Achievement achievement) {
  // One line of the list: the title on the left, the description beside it, each in up to two lines, in a
  // size that stays above the least a text is drawn at on a landscape page too.
  constexpr float kRowTitleFont = 40.0f;
  constexpr float kRowDescFont = 40.0f;
  Element& row = parent.AddChild(std::move(name));
  row.size = {1000.0f, 94.0f};
  auto& item = row.Add<AchievementItem>();
  item.aType = achievement;

  Element& on = row.AddChild("stateOn");
  on.size = row.size;
  on.Add<Image>(Colour{0.16f, 0.42f, 0.20f, 1.0f}, Image::Shape::RoundedRectangle);
  item.stateOn = &on;
  // Taken as box centres, the title spans x -480 to -130 and the description -115 to 485, which
  // leaves a gap of 15 inside a row reaching from -500 to 500. Widening one box means moving the
  // other.
  constexpr Vec3 kTitleAt{-305.0f, 0.0f, 0.0f}, kDescAt{185.0f, 0.0f, 0.0f};
  constexpr Vec2 kTitleBox{350.0f, 94.0f}, kDescBox{600.0f, 94.0f};
  item.tTitleOn = &AddLabel(on, "tTitleOn", kTitleAt, kTitleBox, kRowTitleFont, {1.0f, 0.85f, 0.25f, 1.0f});
  item.tDescOn = &AddLabel(on, "tDescOn", kDescAt, kDescBox, kRowDescFont, {1.0f, 1.0f, 1.0f, 1.0f});

  // Locked: greyed, but still read with ease (about 5.9:1 against the plate).
  Element& off = row.AddChild("stateOff");
  off.size = row.size;
  off.Add<Image>(Colour{0.22f, 0.22f, 0.24f, 1.0f}, Image::Shape::RoundedRectangle);
  item.stateOff = &off;
  constexpr Colour kLockedText{0.72f, 0.72f, 0.72f, 1.0f};
  // The locked face uses the same boxes and font sizes, so the text keeps its place when the state
  // changes.
  item.tTitleOff = &AddLabel(off, "tTitleOff", kTitleAt, kTitleBox, kRowTitleFont, kLockedText);
  item.tDescOff = &AddLabel(off, "tDescOff", kDescAt, kDescBox, kRowDescFont, kLockedText);
  return item;
}

}  // namespace vorlune

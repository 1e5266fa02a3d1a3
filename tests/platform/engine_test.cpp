// The engine layer's contract: static events, timed sequences, the component lifecycle and the frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "support/scene_loads.h"

namespace vorlune {
namespace {

// --- Static events ---

struct Listener {
  std::vector<std::string>* calls;
  std::string name;
  void OnA() { calls->push_back(name + ".A"); }
  void OnB() { calls->push_back(name + ".B"); }
  void OnKey(int k) { calls->push_back(name + ".key" + std::to_string(k)); }
};

TEST(StaticEvent, RaisesInSubscriptionOrderAndUnsubscribesTheLastEqualHandler) {
  StaticEvent<> event("Test");
  std::vector<std::string> calls;
  Listener x{&calls, "x"}, y{&calls, "y"};
  event.Raise();  // no handler: nothing happens
  event.Subscribe(Delegate<>::Bind<&Listener::OnA>(&x));
  event.Subscribe(Delegate<>::Bind<&Listener::OnA>(&y));
  event.Subscribe(Delegate<>::Bind<&Listener::OnB>(&x));
  event.Subscribe(Delegate<>::Bind<&Listener::OnA>(&x));
  event.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "y.A", "x.B", "x.A"}));

  calls.clear();
  event.Unsubscribe(Delegate<>::Bind<&Listener::OnA>(&x));  // the last x.A goes, the first stays
  event.Unsubscribe(Delegate<>::Bind<&Listener::OnB>(&y));  // not subscribed: nothing
  event.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"x.A", "y.A", "x.B"}));
}

TEST(StaticEvent, SameTargetDifferentMethodIsADifferentHandler) {
  StaticEvent<int> event("Key");
  std::vector<std::string> calls;
  Listener x{&calls, "x"};
  event.Subscribe(Delegate<int>::Bind<&Listener::OnKey>(&x));
  event.Unsubscribe(Delegate<int>::Bind<&Listener::OnKey>(&x));
  event.Unsubscribe(Delegate<int>::Bind<&Listener::OnKey>(&x));
  EXPECT_EQ(event.HandlerCount(), 0u);
  event.Subscribe(Delegate<int>::Bind<&Listener::OnKey>(&x));
  event.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"x.key2"}));
  event.Unsubscribe(Delegate<int>::Bind<&Listener::OnKey>(&x));
}

TEST(StaticEvent, AHandlerMayUnsubscribeWhileTheEventIsRaised) {
  static StaticEvent<> event("Reentrant");
  struct Once {
    int calls = 0;
    void Fire() {
      ++calls;
      event.Unsubscribe(Delegate<>::Bind<&Once::Fire>(this));
    }
  } once;
  event.Subscribe(Delegate<>::Bind<&Once::Fire>(&once));
  event.Raise();
  event.Raise();
  EXPECT_EQ(once.calls, 1);
}

// --- Scene fixture ---

class SceneTest : public ::testing::Test {
 protected:
  SceneTest() : scene(hp.Services(), 7), observer(hp.trace) {
    hp.Attach(scene);
    scene.SetObserver(&observer);
  }
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i)
      scene.Step(dt);
  }

  std::vector<std::string> log;  // outlives the scene: components still write to it while it shuts down
  HeadlessPlatform hp;
  Scene scene;
  TraceObserver observer;
};

// Records its lifecycle calls.
class Probe : public ComponentOf<Probe> {
 public:
  explicit Probe(std::vector<std::string>* log) : log_(log) {}
  int ticks = 0;

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate(float) override { ++ticks; }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* what) { log_->push_back(GetElement().Name() + "." + what); }
  std::vector<std::string>* log_;
};

TEST_F(SceneTest, LoadAwakesEverythingThenEnablesTheActiveThenStartsThem) {
  Element& a = scene.AddRoot("a");
  a.Add<Probe>(&log);
  Element& b = a.AddChild("b");
  b.Add<Probe>(&log);
  Element& hidden = a.AddChild("hidden");
  hidden.Add<Probe>(&log);
  hidden.SetActive(false);
  scene.Load();
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "b.Awake", "hidden.Awake", "a.OnEnable", "b.OnEnable",
                                           "a.Start", "b.Start"}));

  log.clear();
  hidden.SetActive(true);  // Start comes before its first frame
  EXPECT_EQ(log, (std::vector<std::string>{"hidden.OnEnable"}));
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"hidden.OnEnable", "hidden.Start"}));

  log.clear();
  a.SetActive(false);
  a.SetActive(true);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "b.OnDisable", "hidden.OnDisable", "a.OnEnable",
                                           "b.OnEnable", "hidden.OnEnable"}));
}

TEST_F(SceneTest, RemovalWaitsForTheEndOfTheFrameAndStopsTheOwnersSequences) {
  Element& root = scene.AddRoot("root");
  Element& child = root.AddChild("child");
  auto& probe = child.Add<Probe>(&log);
  scene.Load();
  int resumed = 0;
  struct Runner : ComponentOf<Runner> {
    int* resumed;
    Sequence Loop(int* count) {
      for (;;) {
        co_await NextFrame{};
        ++*count;
      }
    }
    void Begin() { StartSequence(Loop(resumed)); }
  };
  auto& runner = child.Add<Runner>();
  runner.resumed = &resumed;
  runner.Begin();
  Frames(2);
  EXPECT_EQ(resumed, 2);
  scene.Remove(child);
  EXPECT_NE(scene.FindByName("child"), nullptr);  // still there until the frame ends
  Frames(1);
  EXPECT_EQ(scene.FindByName("child"), nullptr);
  EXPECT_EQ(scene.Sequences().Count(), 0u);
  Frames(3);
  EXPECT_EQ(resumed, 3);  // resumed in the removal frame, never again
  (void)probe;
  EXPECT_EQ(log.back(), "child.OnDestroy");
}

TEST_F(SceneTest, FixedTicksFollowGameTimeInStepsOfTwentyMilliseconds) {
  auto& probe = scene.AddRoot("p").Add<Probe>(&log);
  scene.Load();
  Frames(60);  // one second at 60 Hz
  EXPECT_EQ(probe.ticks, 50);
  Frames(10, 0.1);  // one second in long frames
  EXPECT_EQ(probe.ticks, 100);
  scene.SetPaused(true);
  Frames(30);
  EXPECT_EQ(probe.ticks, 100);
  EXPECT_NEAR(scene.Time(), 2.0, 1e-9);
}

TEST_F(SceneTest, CloneCopiesTheTreeWithFreshComponentsAndNumberedNames) {
  Element& parent = scene.AddRoot("parent");
  Element& tmpl = parent.AddChild("Badge");
  tmpl.Add<Probe>(&log);
  tmpl.AddChild("label").Add<TextLabel>("hi");
  tmpl.SetActive(false);
  scene.Load();
  log.clear();
  Element& copy = *scene.Clone(tmpl, parent);
  EXPECT_EQ(copy.Name(), "Badge#1");
  EXPECT_FALSE(copy.ActiveSelf());
  EXPECT_EQ(log, (std::vector<std::string>{"Badge#1.Awake"}));
  copy.SetActive(true);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Badge#1.Awake", "Badge#1.OnEnable", "Badge#1.Start"}));
  EXPECT_EQ(copy.Children().at(0)->Get<TextLabel>()->GetText(), "hi");
  EXPECT_EQ(scene.Clone(tmpl, parent)->Name(), "Badge#2");
}

// A template of two options in a group of its own, one in a group outside it, and a slider whose callback
// writes to a label of the template.
class CloneTemplateTest : public SceneTest {
 protected:
  CloneTemplateTest() {
    Element& screen = scene.AddRoot("screen");
    outsideGroup = &screen.Add<ToggleGroup>();
    outsideToggle = &screen.AddChild("outside").Add<Toggle>(true);
    outsideGroup->Add(*outsideToggle);
    tmpl = &screen.AddChild("Row");
    auto& group = tmpl->Add<ToggleGroup>();
    for (const char* name : {"a", "b"})
      group.Add(tmpl->AddChild(name).Add<Toggle>());
    outsideGroup->Add(tmpl->AddChild("joins").Add<Toggle>());
    auto& label = tmpl->AddChild("label").Add<TextLabel>("-");
    auto& slider = tmpl->AddChild("slider").Add<Slider>(0.0f, 9.0f, true);
    slider.onValueChanged =
        Callback<float>::On(label, [](TextLabel& l, float v) { l.SetText(std::to_string(int(v))); });
    tmpl->SetActive(false);
    scene.Load();
  }
  Toggle& In(Element& row, const char* name) const {
    for (const auto& c : row.Children())
      if (c->Name() == name) return *c->Get<Toggle>();
    throw std::runtime_error(name);
  }

  ToggleGroup* outsideGroup = nullptr;
  Toggle* outsideToggle = nullptr;
  Element* tmpl = nullptr;
};

TEST_F(CloneTemplateTest, TheCopysTogglesGroupsAndCallbacksAreItsOwn) {
  Element& copy = *scene.Clone(*tmpl, scene.FindByName("screen")->AddChild("rows"));
  In(*tmpl, "a").SetOn(true);
  In(copy, "a").SetOn(true);
  In(copy, "b").SetOn(true);  // switches the copy's a off, not the template's
  EXPECT_TRUE(In(*tmpl, "a").IsOn());
  EXPECT_FALSE(In(copy, "a").IsOn());
  EXPECT_EQ(In(copy, "b").group, copy.Get<ToggleGroup>());
  EXPECT_EQ(copy.Get<ToggleGroup>()->Toggles().size(), 2u);

  In(copy, "joins").SetOn(true);  // a copy in a group outside the template joins that group
  EXPECT_FALSE(outsideToggle->IsOn());
  outsideToggle->SetOn(true);
  EXPECT_FALSE(In(copy, "joins").IsOn());

  const auto labelOf = [](const Element& row) { return row.Children().at(3)->Get<TextLabel>()->GetText(); };
  copy.Children().at(4)->Get<Slider>()->SetValue(5.0f);
  EXPECT_EQ(labelOf(copy), "5");
  EXPECT_EQ(labelOf(*tmpl), "-");
}

TEST_F(CloneTemplateTest, ATemplateWithACallbackOfNoTargetIsRefusedLoudly) {
  tmpl->Children().at(4)->Get<Slider>()->onReleased = [] {};
  hp.trace.Clear();
  EXPECT_EQ(scene.Clone(*tmpl, *scene.FindByName("screen")), nullptr);
  EXPECT_EQ(scene.FindByName("Row#1"), nullptr);
  EXPECT_EQ(hp.trace.Lines(),
            (std::vector<std::string>{"0.000 console error \"Cannot copy Row: a Slider's callback "
                                      "has no target (on slider); bind the callback to its "
                                      "target with Callback::On\""}));
}

// --- Tree changes asked for from anywhere ---

// Asks for tree changes from its own lifecycle calls and sequences.
class Changer : public ComponentOf<Changer> {
 public:
  std::function<void(Changer&)> onDisable, onDestroy, onStart;
  Sequence Then(std::function<void(Changer&)> change, std::vector<std::string>* log) {
    co_await NextFrame{};
    change(*this);
    log->push_back(GetElement().Name() + " goes on after the change");
  }
  void Begin(std::function<void(Changer&)> change, std::vector<std::string>* log) {
    StartSequence(Then(std::move(change), log));
  }

 protected:
  void OnDisable() override {
    if (onDisable && !GetScene().TearingDown()) onDisable(*this);
  }
  void OnDestroy() override {
    if (onDestroy && !GetScene().TearingDown()) onDestroy(*this);
  }
  void Start() override {
    if (onStart) onStart(*this);
  }
};

TEST_F(SceneTest, RemovalsAskedForWhileRemovingAreAppliedOnceInTheSameFrame) {
  Element& parent = scene.AddRoot("parent");
  parent.Add<Probe>(&log);
  auto& changer = parent.Add<Changer>();
  Element& child = parent.AddChild("child");
  child.Add<Probe>(&log);
  Element& late = parent.AddChild("late");
  late.Add<Probe>(&log);
  late.SetActive(false);
  Element& other = scene.AddRoot("other");
  other.Add<Probe>(&log);
  // The parent takes its own child with it, and another root as it goes; a child shown on the way out never
  // comes to life.
  changer.onDisable = [](Changer& c) {
    c.GetScene().Remove(*c.GetElement().Children().at(0));
    c.GetElement().Children().at(1)->SetActive(true);
  };
  changer.onDestroy = [](Changer& c) { c.GetScene().Remove(*c.GetScene().FindByName("other")); };
  scene.Load();
  log.clear();
  scene.Remove(parent);
  Frames(1);
  EXPECT_EQ(scene.FindByName("parent"), nullptr);
  EXPECT_EQ(scene.FindByName("other"), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"parent.OnDisable", "child.OnDisable", "parent.OnDestroy",
                                           "child.OnDestroy", "late.OnDestroy", "other.OnDisable",
                                           "other.OnDestroy"}));
  EXPECT_TRUE(scene.Roots().empty());
}

TEST_F(SceneTest, UnloadingFromAStartOrASequenceWaitsForTheEndOfTheFrame) {
  const std::function<void(Changer&)> unload = [](Changer& c) { testing::UnloadRoots(c.GetScene()); };
  struct Case {
    const char* name;
    bool fromStart;
  };
  for (const Case& k : {Case{"from Start", true}, Case{"from a sequence", false}}) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> notes;
    HeadlessPlatform platform;
    Scene s(platform.Services(), 1);
    Element& kept = s.AddRoot("kept");
    kept.KeepAcrossLoads();
    kept.Add<Probe>(&notes);
    s.Load();
    // Added after loading, so both Starts wait for the first frame; the second is still pending when the
    // first one unloads.
    auto& first = s.AddRoot("first").Add<Changer>();
    s.AddRoot("second").Add<Probe>(&notes);
    if (k.fromStart) {
      first.onStart = unload;
    } else {
      first.Begin(unload, &notes);
    }
    s.Step(1.0 / 60);
    s.Step(1.0 / 60);
    EXPECT_EQ(s.FindByName("first"), nullptr);
    EXPECT_EQ(s.FindByName("second"), nullptr);
    ASSERT_EQ(s.Roots().size(), 1u);
    EXPECT_EQ(s.Roots()[0]->Name(), "kept");
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "second.OnDestroy"), 1);
    if (!k.fromStart) {
      EXPECT_NE(std::find(notes.begin(), notes.end(), "first goes on after the change"), notes.end());
    }
  }
}

// --- Timed sequences ---

struct Timeline : ComponentOf<Timeline> {
  std::vector<std::string>* log;
  void Note(const std::string& what) {
    char t[16];
    std::snprintf(t, sizeof t, "%.3f ", GetScene().Time());
    log->push_back(t + what);
  }
  Sequence Waits(double first) {
    Note("begin");
    co_await WaitSeconds{first};
    Note("after wait");
    co_await NextFrame{};
    Note("next frame");
  }
  Sequence Child() {
    Note("child runs at once");
    co_await WaitSeconds{0.1};
    Note("child resumes");
  }
  Sequence Parent() {
    StartSequence(Child());
    Note("parent continues");
    co_await NextFrame{};
  }
  SequenceHandle Begin(Sequence s) { return StartSequence(std::move(s)); }
};

TEST_F(SceneTest, ASequenceRunsAtOnceAndResumesOnTheFirstFrameItsWaitIsOver) {
  auto& t = scene.AddRoot("t").Add<Timeline>();
  t.log = &log;
  scene.Load();
  t.Begin(t.Waits(0.5));
  Frames(40);
  EXPECT_EQ(log, (std::vector<std::string>{"0.000 begin", "0.500 after wait", "0.517 next frame"}));
}

TEST_F(SceneTest, StartingFromASequenceRunsTheNewOneToItsFirstWait) {
  auto& t = scene.AddRoot("t").Add<Timeline>();
  t.log = &log;
  scene.Load();
  t.Begin(t.Parent());
  Frames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"0.000 child runs at once", "0.000 parent continues",
                                           "0.100 child resumes"}));
}

// Sequences that await sequences, each noting when it gets where.
struct Nest : Timeline {
  Sequence Leaf(std::string name, double wait) {
    Note(name + " begins");
    if (wait > 0.0) co_await WaitSeconds{wait};
    Note(name + " ends");
  }
  Sequence Middle() {
    Note("middle begins");
    co_await Leaf("leaf", 0.1);
    co_await NextFrame{};
    Note("middle ends");
  }
  Sequence Top() {
    co_await Middle();
    Note("top after middle");
    co_await Leaf("at once", 0.0);
    Note("top after at once");
    co_await Leaf("last", 0.05);
    Note("top ends");
  }
  Sequence Bystander() {
    co_await WaitSeconds{0.1};
    Note("bystander");
  }
  // A child that stops the sequence awaiting it, as a game ended from inside a round would.
  Sequence StopsItsParent(const SequenceHandle* parent) {
    co_await NextFrame{};
    GetScene().Sequences().Stop(*parent);
    Note("child goes on to its next wait");
    co_await NextFrame{};
    Note("never");
  }
  Sequence Awaits(const SequenceHandle* self) {
    co_await StopsItsParent(self);
    Note("never");
  }
};

TEST_F(SceneTest, AnAwaitedSequenceRunsAtOnceAndItsParentGoesOnWhereItFinishes) {
  auto& n = scene.AddRoot("n").Add<Nest>();
  n.log = &log;
  scene.Load();
  n.Begin(n.Top());
  n.Begin(n.Bystander());  // started after the top one, so resumed after it in the frame both are due
  Frames(20);
  // 60 Hz: the 0.1 s wait is over in frame 6 (0.100), the next frame is frame 7 (0.117); the last leaf's 0.05
  // s from there is over in frame 10 (0.167).
  EXPECT_EQ(log,
            (std::vector<std::string>{"0.000 middle begins", "0.000 leaf begins", "0.100 leaf ends",
                                      "0.100 bystander", "0.117 middle ends", "0.117 top after middle",
                                      "0.117 at once begins", "0.117 at once ends", "0.117 top after at once",
                                      "0.117 last begins", "0.167 last ends", "0.167 top ends"}));
  EXPECT_EQ(scene.Sequences().Count(), 0u);  // the top one too
}

// What a front end sleeps until when nothing else is due.
TEST_F(SceneTest, TheNextDueTimeIsTheEarliestWaitAndAWaitForAFrameIsDueNow) {
  auto& n = scene.AddRoot("n").Add<Nest>();
  n.log = &log;
  scene.Load();
  const Scheduler& sequences = scene.Sequences();
  EXPECT_EQ(sequences.NextDue(), std::numeric_limits<double>::infinity()) << "none waits";
  n.Begin(n.Waits(0.5));
  n.Begin(n.Top());  // awaits its middle, which awaits a leaf's 0.1 s: only the leaf is due
  EXPECT_NEAR(sequences.NextDue(), 0.1, 1e-6);
  Frames(10);  // past the leaf, and the top's last 0.05 s
  EXPECT_NEAR(sequences.NextDue(), 0.5, 1e-6);
  Frames(20);  // the 0.5 s are over: the next frame is awaited
  EXPECT_EQ(sequences.NextDue(), scene.Time());
  Frames(1);
  EXPECT_EQ(sequences.NextDue(), std::numeric_limits<double>::infinity());
}

TEST_F(SceneTest, StoppingAParentStopsTheChildrenItAwaits) {
  auto& n = scene.AddRoot("n").Add<Nest>();
  n.log = &log;
  scene.Load();
  const SequenceHandle top = n.Begin(n.Top());
  Frames(3);
  EXPECT_EQ(scene.Sequences().Count(), 3u);  // top, middle and leaf
  scene.Sequences().Stop(top);
  EXPECT_EQ(scene.Sequences().Count(), 0u);
  Frames(20);
  EXPECT_EQ(log, (std::vector<std::string>{"0.000 middle begins", "0.000 leaf begins"}));

  // Removing the owner mid-child ends the whole nest too.
  log.clear();
  n.Begin(n.Top());
  Frames(2);
  scene.Remove(n.GetElement());
  Frames(20);
  EXPECT_EQ(scene.Sequences().Count(), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"0.383 middle begins", "0.383 leaf begins"}));

  log.clear();
  auto& m = scene.AddRoot("m").Add<Nest>();
  m.log = &log;
  SequenceHandle self;
  self = m.Begin(m.Awaits(&self));
  Frames(5);
  EXPECT_EQ(scene.Sequences().Count(), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"0.767 child goes on to its next wait"}));
}

TEST_F(SceneTest, StoppedSequencesNeverResumeAndStaleHandlesAreHarmless) {
  auto& t = scene.AddRoot("t").Add<Timeline>();
  t.log = &log;
  scene.Load();
  const SequenceHandle h = t.Begin(t.Waits(0.2));
  Frames(3);
  scene.Sequences().Stop(h);
  Frames(30);
  EXPECT_EQ(log, (std::vector<std::string>{"0.000 begin"}));
  scene.Sequences().Stop(h);  // already gone
  const SequenceHandle done = t.Begin(t.Waits(0.0));
  Frames(5);
  EXPECT_EQ(scene.Sequences().Count(), 0u);  // the stopped one and the finished one
  scene.Sequences().Stop(done);
  scene.Sequences().Stop(SequenceHandle{});
}

TEST(Random, TheSameSeedGivesTheSameKeys) {
  Random a(42), b(42), c(43);
  std::string sa, sb, sc;
  for (int i = 0; i < 64; ++i) {
    sa += static_cast<char>('0' + a.Range(0, 4));
    sb += static_cast<char>('0' + b.Range(0, 4));
    sc += static_cast<char>('0' + c.Range(0, 4));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  EXPECT_NE(sa.find_first_of("0"), std::string::npos);
  EXPECT_NE(sa.find_first_of("3"), std::string::npos);
  EXPECT_EQ(a.Range(5, 5), 5);
}

// --- Built-in components and the trace ---

TEST_F(SceneTest, TheTraceSeesOnlyRealChanges) {
  Element& root = scene.AddRoot("root");
  auto& label = root.AddChild("tLabel").Add<TextLabel>("a");
  auto& slider = root.AddChild("sld").Add<Slider>(1.0f, 4.0f, true);
  int notes = 0;
  slider.onValueChanged = [&](float) { ++notes; };
  scene.Load();
  label.SetText("a");
  label.SetText("say \"hi\"\n");
  label.SetColour({1, 0, 0, 1});
  label.SetColour({1, 0, 0, 1});
  root.SetActive(true);
  root.SetActive(false);
  slider.SetValue(2.4f);  // rounds to 2
  slider.SetValue(2.2f);  // still 2: no notification
  slider.SetValue(9.0f);  // clamps to 4
  EXPECT_EQ(slider.Value(), 4.0f);
  EXPECT_EQ(notes, 2);
  EXPECT_EQ(hp.trace.Lines(), (std::vector<std::string>{"0.000 text tLabel \"say \\\"hi\\\"\\n\"",
                                                        "0.000 colour tLabel FF0000FF", "0.000 hide root"}));
}

// --- Held controls ---

// A control that acts as it is pressed (as the game buttons do), with its pressed look, on a screen that can
// close.
class HeldControlTest : public SceneTest {
 protected:
  HeldControlTest() {
    Element& root = scene.AddRoot("screen");
    Element& button = root.AddChild("btn");
    button.Add<Image>(Colour{0.25f, 0.25f, 0.32f, 1});
    control = &button.Add<Control>(
        "Op", [this] { ++presses; }, [this] { ++releases; }, "", Control::ActsOn::Press);
    Element& look = button.AddChild("btn_pressed");
    look.Add<Image>();
    look.Add<LitLook>();
    look.SetActive(false);
    control->pressedLook = &look;
    scene.Load();
    Frames(30);  // past the least time of a look from game time 0
  }
  // Delivered in the next frame's input step, as a pointer's events are.
  void Post(void (Control::*what)()) {
    scene.PostInput([c = control, what] { (c->*what)(); });
  }
  void Post(void (Control::*what)(bool), bool over = true) {
    scene.PostInput([c = control, what, over] { (c->*what)(over); });
  }
  bool Lit() const { return control->pressedLook->ActiveInTree(); }

  Control* control = nullptr;
  int presses = 0, releases = 0;
};

TEST_F(HeldControlTest, LitInTheFrameThatDeliversThePressUntilTheLastPointerGoesUp) {
  Post(&Control::Press);
  scene.Step(1.0 / 60);
  EXPECT_TRUE(control->Held());
  EXPECT_TRUE(Lit());
  EXPECT_EQ(control->pressedLook->Get<Image>()->GetColour(), LitColour({0.25f, 0.25f, 0.32f, 1}));
  // A second finger on it; the first one goes up: still held.
  Post(&Control::Press);
  Frames(10);
  Post(&Control::Release, true);
  scene.Step(1.0 / 60);
  EXPECT_TRUE(Lit());
  Post(&Control::Release, true);
  scene.Step(1.0 / 60);
  EXPECT_FALSE(control->Held());
  EXPECT_FALSE(Lit());
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(releases, 2);
  // A release with nothing held still reaches the operation (it tells the release), and changes no look.
  Post(&Control::Release, true);
  scene.Step(1.0 / 60);
  EXPECT_EQ(releases, 3);
  EXPECT_FALSE(Lit());
}

TEST_F(HeldControlTest, AQuickTapStaysLitForTheLeastTimeThenGoesBack) {
  // Down and up in one frame's input: the look is still there to be drawn.
  Post(&Control::Press);
  Post(&Control::Release, true);
  scene.Step(1.0 / 60);
  EXPECT_FALSE(control->Held());
  EXPECT_TRUE(Lit());
  const double pressedAt = scene.Time();
  while (Lit() && scene.Time() < pressedAt + 1.0)
    scene.Step(1.0 / 60);
  EXPECT_NEAR(scene.Time() - pressedAt, control->leastPressedLook_sec, 1.0 / 60 + 1e-6);
  // A tool's tap: the press, and the hold ends at once, without the release operation.
  Post(&Control::Tap);
  scene.Step(1.0 / 60);
  EXPECT_TRUE(Lit());
  EXPECT_FALSE(control->Held());
  EXPECT_EQ(releases, 1);
  Frames(10);
  EXPECT_FALSE(Lit());
}

TEST_F(HeldControlTest, LeavingTheScreenOrTurningNonInteractableEndsTheHold) {
  Post(&Control::Press);
  scene.Step(1.0 / 60);
  scene.FindByName("screen")->SetActive(false);
  EXPECT_FALSE(control->Held());
  scene.FindByName("screen")->SetActive(true);
  EXPECT_FALSE(Lit());  // shown again, not lit
  // The finger that held it goes up later: the release finds nothing held.
  Post(&Control::Release, true);
  scene.Step(1.0 / 60);
  EXPECT_FALSE(Lit());

  Post(&Control::Press);
  scene.Step(1.0 / 60);
  EXPECT_TRUE(Lit());
  control->SetInteractable(false);
  EXPECT_FALSE(control->Held());
  EXPECT_FALSE(Lit());
  Post(&Control::Press);  // no press while it takes no input
  scene.Step(1.0 / 60);
  EXPECT_FALSE(Lit());
  EXPECT_EQ(presses, 2);
}

// Any other control acts when it is let go over; its look follows the pointer off and back on.
TEST_F(SceneTest, AControlActsWhenLetGoOverItAndItsLookFollowsThePointer) {
  Element& button = scene.AddRoot("btn");
  button.Add<Image>();
  int acts = 0;
  auto& control = button.Add<Control>("Op", [&acts] { ++acts; });
  Element& look = button.AddChild("btn_pressed");
  look.SetActive(false);
  control.pressedLook = &look;
  control.leastPressedLook_sec = 0.0f;
  scene.Load();
  control.Press();
  EXPECT_EQ(acts, 0);
  EXPECT_TRUE(look.ActiveSelf());
  control.Slide(false);  // slides off: looks let go, still held
  EXPECT_FALSE(look.ActiveSelf());
  EXPECT_TRUE(control.Held());
  control.Slide(true);  // and back on
  EXPECT_TRUE(look.ActiveSelf());
  control.Release(true);
  EXPECT_EQ(acts, 1);
  EXPECT_FALSE(look.ActiveSelf());

  control.Press();
  control.Slide(false);
  control.Release(false);  // let go off it: nothing
  EXPECT_EQ(acts, 1);
  EXPECT_FALSE(control.Held());

  // Two fingers: it acts once, when the last lets go over it.
  control.Press();
  control.Press();
  control.Release(true);
  EXPECT_EQ(acts, 1);
  EXPECT_TRUE(look.ActiveSelf());
  control.Release(true);
  EXPECT_EQ(acts, 2);
  control.Release(true);  // a release it never saw pressed
  EXPECT_EQ(acts, 2);
  control.Tap();  // a tool's tap: pressed and let go over it
  EXPECT_EQ(acts, 3);
}

// Off the screen a control takes no press and no release. A pointer's hit test never finds it there; this is
// for what presses it directly: the keys (a screen's back control, the game keys) and tools.
TEST_F(HeldControlTest, OffTheScreenItTakesNoPressAndNoRelease) {
  Element& screen = *scene.FindByName("screen");
  screen.SetActive(false);
  Post(&Control::Press);
  Post(&Control::Release, true);
  Post(&Control::Tap);
  scene.Step(1.0 / 60);
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(releases, 0);
  EXPECT_FALSE(control->Held());
  screen.SetActive(true);
  EXPECT_FALSE(Lit());
}

TEST_F(HeldControlTest, TheLookFollowsTheColourWhileShown) {
  Post(&Control::Press);
  scene.Step(1.0 / 60);
  const Colour red{1, 0, 0, 1};
  scene.FindByName("btn")->Get<Image>()->SetColour(red);
  Frames(2);  // a fixed tick
  EXPECT_EQ(control->pressedLook->Get<Image>()->GetColour(), LitColour(red));
}

TEST_F(SceneTest, SlidersAndTogglesAreHeldOnlyWhileOnScreenAndTakingInput) {
  Element& root = scene.AddRoot("screen");
  auto& slider = root.AddChild("sld").Add<Slider>(0.0f, 1.0f, false);
  auto& toggle = root.AddChild("tgl").Add<Toggle>();
  scene.Load();
  slider.Hold();
  toggle.Hold();
  EXPECT_TRUE(slider.Held());
  EXPECT_TRUE(toggle.Held());
  slider.SetInteractable(false);
  EXPECT_FALSE(slider.Held());
  slider.Hold();
  EXPECT_FALSE(slider.Held());
  slider.SetInteractable(true);
  slider.Hold();
  root.SetActive(false);
  EXPECT_FALSE(slider.Held());
  EXPECT_FALSE(toggle.Held());
  toggle.Hold();  // off screen: no hold
  root.SetActive(true);
  EXPECT_FALSE(toggle.Held());
  toggle.LetGo();  // an up with nothing held does nothing
  EXPECT_FALSE(toggle.Held());
}

// --- Slider travel and drags ---

// The tone sliders' range: readings of 11.5 to 5000 (half-cycles of 0.000115 s to 0.05 s, 4347.8 Hz down to
// 10 Hz) on a travel logarithmic in pitch.
Slider ToneRange() {
  Slider slider(11.5f, 5000.0f, false);
  slider.SetTravel(Slider::Travel::LogarithmicFromMax);
  return slider;
}

TEST(SliderTravel, LogarithmicFromMaxGivesEveryOctaveTheSameStretchBothWays) {
  const Slider slider = ToneRange();
  struct Case {
    float value, fraction;
  };
  const float octave = std::log(2.0f) / std::log(5000.0f / 11.5f);  // of the track, per doubling of pitch
  const Case cases[] = {
      {5000.0f, 0.0f},                     // the lowest pitch at the start
      {11.5f, 1.0f},                       // the highest at the end
      {std::sqrt(5000.0f * 11.5f), 0.5f},  // the middle: the geometric mean
      {2500.0f, octave},                   // one octave up from the start
      {23.0f, 1.0f - octave},              // one octave down from the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_NEAR(slider.FractionOf(c.value), c.fraction, 1e-5f);
    EXPECT_NEAR(slider.ValueAt(c.fraction), c.value, c.value * 1e-5f);
  }
  // Round trips across the track, and the ends clamp.
  for (float t = 0.0f; t <= 1.0f; t += 0.125f)
    EXPECT_NEAR(slider.FractionOf(slider.ValueAt(t)), t, 1e-5f) << t;
  EXPECT_EQ(slider.FractionOf(1e9f), 0.0f);
  EXPECT_EQ(slider.FractionOf(0.0f), 1.0f);
  EXPECT_EQ(slider.ValueAt(-3.0f), 5000.0f);
  EXPECT_EQ(slider.ValueAt(7.0f), 11.5f);

  // Without a positive minimum there is no logarithm: the travel is even.
  Slider fromZero(0.0f, 10.0f, false);
  fromZero.SetTravel(Slider::Travel::LogarithmicFromMax);
  EXPECT_FLOAT_EQ(fromZero.FractionOf(2.5f), 0.25f);
  EXPECT_FLOAT_EQ(fromZero.ValueAt(0.75f), 7.5f);
  const Slider flat(3.0f, 3.0f, false);
  EXPECT_EQ(flat.FractionOf(3.0f), 0.0f);
}

TEST(SliderDrag, TakenOnTheKnobItKeepsTheGrabTakenElsewhereItComesUnderThePointer) {
  const SliderTrack track{100.0f, 500.0f, 40.0f};  // the knob's centre from 100 (value 0) to 500 (value 100)
  Slider slider(0.0f, 100.0f, false);
  struct Case {
    float start;      // the slider's value
    float down;       // where the pointer goes down
    float afterDown;  // the value then
    float move;       // where it moves
    float afterMove;
  };
  const Case cases[] = {
      {0.0f, 100.0f, 0.0f, 140.0f, 10.0f},      // at the minimum, by the middle of the knob
      {0.0f, 70.0f, 0.0f, 110.0f, 10.0f},       // by its outer edge, beyond the track's start
      {50.0f, 330.0f, 50.0f, 370.0f, 60.0f},    // right of the knob's centre
      {100.0f, 530.0f, 100.0f, 490.0f, 90.0f},  // at the maximum, by its outer edge
      {0.0f, 300.0f, 50.0f, 340.0f, 60.0f},     // off the knob: it jumps there, then follows
      {50.0f, 0.0f, 0.0f, 900.0f, 100.0f},      // off the track: clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.down);
    slider.SetValueWithoutNotify(c.start);
    const SliderDrag drag(slider, track, c.down);
    EXPECT_NEAR(slider.Value(), c.afterDown, 1e-4f);
    drag.MoveTo(slider, track, c.move);
    EXPECT_NEAR(slider.Value(), c.afterMove, 1e-4f);
  }
  // Upright tracks run the other way (the minimum at the bottom, larger y); a disabled slider stays put.
  const SliderTrack upright{500.0f, 100.0f, 40.0f};
  slider.SetValueWithoutNotify(0.0f);
  const SliderDrag up(slider, upright, 510.0f);
  up.MoveTo(slider, upright, 470.0f);
  EXPECT_NEAR(slider.Value(), 10.0f, 1e-4f);
  slider.SetInteractable(false);
  up.MoveTo(slider, upright, 110.0f);
  EXPECT_NEAR(slider.Value(), 10.0f, 1e-4f);
}

TEST(SliderDrag, OnATonesLogTravelTheKnobStillNeverJumps) {
  Slider slider = ToneRange();
  slider.SetValueWithoutNotify(220.0f);
  const SliderTrack track{0.0f, 1000.0f, 50.0f};
  const float knob = track.KnobAt(slider.Fraction());
  const SliderDrag drag(slider, track, knob + 30.0f);
  EXPECT_EQ(slider.Value(), 220.0f);
  drag.MoveTo(slider, track, knob + 30.0f);
  EXPECT_NEAR(slider.Value(), 220.0f, 1e-2f);
}

}  // namespace
}  // namespace vorlune

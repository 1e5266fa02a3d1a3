// The browser game's side without the browser: its store over the page's storage, and the game run through
// the calls the page makes, with a fake page that measures text by character count and records what it is
// asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/web/web_app.h"
#include "frontend/web/web_store.h"
#include "screens/navigation.h"

namespace vorlune {
namespace {

class FakePage final : public WebHost {
 public:
  // While set, Write returns before touching the items, so they keep the last accepted state.
  bool refuseWrites = false;
  std::map<std::string, std::string> items;
  std::vector<std::string> errors;
  // A release erases its entry, so an id found here was handed over and has not been released
  // since.
  std::map<int, std::size_t> uploads;  // samples of each clip handed over
  std::vector<int> plays;

  void Console(Level level, std::string_view line) override {
    if (level == Level::Error) errors.emplace_back(line);
  }
  void UploadClip(int id, const float* /*samples*/, std::size_t count, int /*rate*/) override {
    ++uploadCalls;
    uploads[id] = count;
  }
  void PlayClip(int id, float /*volume*/) override { plays.push_back(id); }
  void ReleaseClip(int id) override { uploads.erase(id); }
  void Vibrate(int /*milliseconds*/) override {}
  void Quit() override {}
  void Install() override { ++installs; }
  bool Write(std::string_view key, std::string_view item) override {
    if (refuseWrites) return false;
    items[std::string(key)] = std::string(item);
    return true;
  }
  float Width(std::string_view text, float fontSize) const override {
    return 0.55f * fontSize * static_cast<float>(text.size());
  }
  float LineHeight(float fontSize) const override { return 1.17f * fontSize; }

  int uploadCalls = 0;
  int installs = 0;
};

TEST(WebStore, ItemsReadBackAsTheirKindAndGarbageAsAbsent) {
  struct Case {
    const char* item;
    bool valid;
  };
  // The first letter picks the kind and the rest must parse completely. A lone "t" is a valid
  // empty text, but a lone "i" has no number. The eleven-digit value does not fit a 32-bit int,
  // and "42" lacks the letter.
  const Case cases[] = {
      {"i42", true},  {"i-7", true},    {"i", false},    {"i4.5", false}, {"i99999999999", false},
      {"f1.5", true}, {"f-0.25", true}, {"fnan", false}, {"finf", false}, {"f1.5x", false},
      {"t", true},    {"thello", true}, {"", false},     {"x12", false},  {"42", false},
  };
  for (const Case& c : cases) {
    KeyValueStore::Kind kind{};
    std::string value;
    EXPECT_EQ(WebStore::Decode(c.item, kind, value), c.valid) << c.item;
  }
}

class Lines final : public ConsoleLog {
 public:
  std::vector<std::string> errors;
  void Info(std::string_view /*line*/) override {}
  void Error(std::string_view line) override { errors.emplace_back(line); }
};

TEST(WebStore, LoadsWhatItCanReadAndLeavesTheRestStored) {
  FakePage page;
  Lines console;
  WebStore store(page, console);
  store.Load("HighScore_Classic", "i12");
  store.Load("ToneLength", "f0.35");
  store.Load("ButtonColours", "t#FF0000FF");
  // The trailing x spoils the whole item; it must not be read as 3.
  store.Load("GameMode", "i3x");
  EXPECT_EQ(store.GetInt("HighScore_Classic", 0), 12);
  EXPECT_FLOAT_EQ(store.GetFloat("ToneLength", 0), 0.35f);
  EXPECT_EQ(store.GetText("ButtonColours", ""), "#FF0000FF");
  // Garbage reads as absent, with one line, and is not written over by loading.
  EXPECT_FALSE(store.Has("GameMode"));
  EXPECT_EQ(console.errors.size(), 1u);
  EXPECT_TRUE(page.items.empty());
  // A read of another kind gives the default, as every store does.
  EXPECT_EQ(store.GetInt("ToneLength", -1), -1);
  // An item another tab wrote later replaces what was read (and is not written back).
  store.Load("HighScore_Classic", "i15");
  EXPECT_EQ(store.GetInt("HighScore_Classic", 0), 15);
  EXPECT_TRUE(page.items.empty());
}

TEST(WebStore, EachWriteReachesTheStorageAndARefusalKeepsTheGameOnMemory) {
  FakePage page;
  Lines console;
  WebStore store(page, console);
  store.SetInt("HighScore_Classic", 4);
  // 0.25 is exact in binary, so its stored text can be compared exactly.
  store.SetFloat("ToneLength", 0.25f);
  store.SetText("Name", "a\nb");
  EXPECT_EQ(page.items["HighScore_Classic"], "i4");
  EXPECT_EQ(page.items["ToneLength"], "f0.25");
  EXPECT_EQ(page.items["Name"], "ta\nb");

  page.refuseWrites = true;
  store.SetInt("HighScore_Classic", 5);
  // The second refused write must still change the value in memory, yet add no further error line.
  store.SetInt("HighScore_Classic", 6);
  EXPECT_EQ(store.GetInt("HighScore_Classic", 0), 6);
  EXPECT_EQ(console.errors.size(), 1u) << "one line for the refusal, not one per write";
  page.refuseWrites = false;
  store.SetInt("Other", 1);
  EXPECT_EQ(page.items["HighScore_Classic"], "i4") << "what was stored stays as it was";
  // Uses contains because operator[] would itself insert the missing key.
  EXPECT_FALSE(page.items.contains("Other")) << "the game stays on memory for the visit";
}

std::vector<std::pair<std::string, std::string>> Sheets() {
  std::vector<std::pair<std::string, std::string>> sheets;
  for (const char* name : {"Achievements.csv", "Extras.csv", "Game.csv", "Menus.csv", "Settings.csv"}) {
    std::ifstream in(std::string(VORLUNE_SOURCE_DIR) + "/resources/Localization/" + name);
    std::stringstream text;
    text << in.rdbuf();
    sheets.emplace_back(name, text.str());
  }
  return sheets;
}

// The texts of a frame's text records.
std::vector<std::string> TextsOf(const WebApp& app) {
  std::vector<std::string> out;
  const auto& r = app.Records();
  // A record is kRecordFloats floats long; its first is 1 for text, and floats 10 and 11 give the
  // start and length within Texts(). With 5 and 3 there, bytes 5 to 7 are taken. The bound keeps a
  // partial record from being read.
  for (std::size_t i = 0; i + kRecordFloats <= r.size(); i += kRecordFloats) {
    if (r[i] != 1.0f) continue;
    out.push_back(
        app.Texts().substr(static_cast<std::size_t>(r[i + 10]), static_cast<std::size_t>(r[i + 11])));
  }
  return out;
}

TEST(WebApp, DrawsAFrameOnlyWhenItLooksDifferentAndStandsStillWhileHidden) {
  FakePage page;
  WebApp app(page, {1, "en-GB,fr", "1.2.3"});
  for (auto& [name, text] : Sheets())
    app.AddSheet(name, text);
  app.Resize(1080, 2400);
  app.Start();
  ASSERT_TRUE(app.Frame(0.02));
  const auto texts = TextsOf(app);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Start"), texts.end())
      << ::testing::PrintToString(texts) << ::testing::PrintToString(page.errors);
  // The board's greeting walk changes the picture; with the menu open and nothing moving, frames draw
  // nothing.
  app.KeyEvent(true, NavKey::Back);
  app.KeyEvent(false, NavKey::Back);
  // Two seconds of game time let the menu settle before the next frame is expected to draw
  // nothing.
  for (int i = 0; i < 100; ++i)
    app.Frame(0.02);
  EXPECT_FALSE(app.Frame(0.02));
  // Letterboxed into a taller canvas: bars above and below, the width filled.
  EXPECT_FLOAT_EQ(app.Box().scale, 1.0f);
  EXPECT_GT(app.Box().offsetY, 0.0f);

  const double at = app.GetScene().Time();
  app.Visible(false);
  EXPECT_FALSE(app.Frame(0.05));
  EXPECT_EQ(app.GetScene().Time(), at);
  app.Visible(true);
  EXPECT_TRUE(app.Frame(0.05)) << "shown again, the page draws it afresh";
  // The first frame after the return redraws but discards its 0.05 step; the following one counts
  // again.
  EXPECT_EQ(app.GetScene().Time(), at) << "the time away does not count";
  app.Frame(0.05);
  EXPECT_GT(app.GetScene().Time(), at);
}

TEST(WebApp, APressPlaysItsKeysClipWhichIsHandedOverOnce) {
  FakePage page;
  WebApp app(page, {1, "en", "1.2.3"});
  app.Resize(1080, 1920);
  app.Start();
  for (int i = 0; i < 60; ++i)
    app.Frame(0.02);
  const auto button = app.PlaceOf("gameButtons[1]");
  ASSERT_TRUE(button);
  std::vector<int> played;
  int uploadsAfterFirst = 0;
  for (int press = 0; press < 3; ++press) {
    page.plays.clear();
    app.PointerEvent(WebApp::Pointer::Down, 7, button->x, button->y);
    // A zero step shows that the tone needs no time to pass after the touch.
    app.Frame(0.0);
    ASSERT_EQ(page.plays.size(), 1u) << "the tone starts in the frame of the touch";
    played.push_back(page.plays.front());
    // Taken as a baseline after the first press, so uploads made earlier do not matter and only
    // later ones would fail the test.
    if (press == 0) uploadsAfterFirst = page.uploadCalls;
    app.PointerEvent(WebApp::Pointer::Up, 7, button->x, button->y);
    app.Frame(0.2);
  }
  EXPECT_EQ(page.uploadCalls, uploadsAfterFirst);
  EXPECT_EQ(played, std::vector<int>(3, played.front()));
  EXPECT_TRUE(page.uploads.contains(played.front()));
}

// A started game on a canvas of the given size, with the sheets.
struct Running {
  FakePage page;
  WebApp app;
  explicit Running(int width, int height) : app(page, {1, "en", "1.2.3"}) {
    for (auto& [name, text] : Sheets())
      app.AddSheet(name, text);
    app.Resize(width, height);
    app.Start();
    app.Frame(0.02);
  }
  // Presses and lets go of the named element where the page draws it.
  void Tap(std::string_view name, int pointer = 1) {
    const auto p = app.PlaceOf(name);
    ASSERT_TRUE(p && p->active) << name;
    app.PointerEvent(WebApp::Pointer::Down, pointer, p->x, p->y);
    app.Frame(0.02);
    app.PointerEvent(WebApp::Pointer::Up, pointer, p->x, p->y);
    app.Frame(0.02);
  }
  bool Active(std::string_view name) const {
    const auto p = app.PlaceOf(name);
    return p && p->active;
  }
};

// A phone with a notch and a home bar: the screen keeps clear of both, every control lies inside the safe
// area and takes its touches there, and the bars take the colour of the screen's edge.
TEST(WebApp, TheScreenFitsTheSafeAreaAndItsBarsTakeTheEdgesColour) {
  Running r(1170, 2532);
  const float top = 141, bottom = 102;
  r.app.SetSafeArea(0, top, 0, bottom);
  r.app.Frame(0.02);
  const Letterbox& box = r.app.Box();
  EXPECT_GE(box.offsetY, top - 0.5f);
  EXPECT_LE(box.offsetY + box.logicalHeight * box.scale, 2532 - bottom + 0.5f);
  for (const char* name : {"btnMenu", "gameButtons[0]", "gameButtons[3]", "centerButton", "txtTitle"}) {
    const auto p = r.app.PlaceOf(name);
    ASSERT_TRUE(p) << name;
    EXPECT_GE(p->y - 0.5f * p->h, top) << name;
    EXPECT_LE(p->y + 0.5f * p->h, 2532 - bottom) << name;
  }
  const auto near = [](const Colour& c, float red, float green, float blue) {
    return std::abs(c.r - red) < 0.01f && std::abs(c.g - green) < 0.01f && std::abs(c.b - blue) < 0.01f;
  };
  EXPECT_TRUE(near(r.app.BarColour(), 0.07f, 0.07f, 0.10f)) << "the board's background";
  r.Tap("btnMenu");
  EXPECT_TRUE(r.Active("panel_Menu")) << "the menu control takes its touch inside the safe area";
  r.app.Frame(0.02);
  EXPECT_TRUE(near(r.app.BarColour(), 0.12f, 0.12f, 0.17f)) << "the menu panel's";
  // Insets the canvas cannot hold leave it whole.
  r.app.SetSafeArea(0, 2000, 0, 1000);
  r.app.Frame(0.02);
  EXPECT_FLOAT_EQ(r.app.Box().offsetY, 0.5f * (2532.0f - 1920.0f * 1170.0f / 1080.0f));
}

// The system taking one finger back lets go of that finger's button only; losing the focus lets go of all.
TEST(WebApp, ACancelledPointerLetsGoOfItsOwnButtonOnly) {
  Running r(1080, 1920);
  for (int i = 0; i < 60; ++i)
    r.app.Frame(0.02);
  const auto a = r.app.PlaceOf("gameButtons[0]"), b = r.app.PlaceOf("gameButtons[3]");
  r.app.PointerEvent(WebApp::Pointer::Down, 1, a->x, a->y);
  r.app.PointerEvent(WebApp::Pointer::Down, 2, b->x, b->y);
  r.app.Frame(0.0);
  ASSERT_TRUE(r.Active("gameButtons[0]_pressed") && r.Active("gameButtons[3]_pressed"));
  r.app.PointerEvent(WebApp::Pointer::Cancel, 1, 0, 0);
  r.app.Frame(0.2);  // past the least time a press looks pressed
  EXPECT_FALSE(r.Active("gameButtons[0]_pressed"));
  EXPECT_TRUE(r.Active("gameButtons[3]_pressed"));
  r.app.PointerEvent(WebApp::Pointer::LetGo, 0, 0, 0);
  r.app.Frame(0.2);
  EXPECT_FALSE(r.Active("gameButtons[3]_pressed"));
}

// Game time counts from the page's start: a tap kept while the module loaded is handed over at its own time,
// so one at 1.2 s starts a game, and one in the first half second is a double tap (the menu), as the
// centre control has it from the program's start.
TEST(WebApp, InputKeptWhileLoadingActsAtItsOwnTime) {
  for (const auto& [tapAt, menu] : {std::pair{1.2, false}, std::pair{0.3, true}}) {
    SCOPED_TRACE(tapAt);
    FakePage page;
    WebApp app(page, {1, "en", "1.2.3"});
    app.Resize(1080, 1920);
    app.Start();
    const auto centre = app.PlaceOf("centerButton");
    ASSERT_TRUE(centre);
    app.Advance(tapAt);
    app.PointerEvent(WebApp::Pointer::Down, 1, centre->x, centre->y);
    app.Advance(0.0);
    EXPECT_DOUBLE_EQ(app.GetScene().Time(), tapAt);
    app.PointerEvent(WebApp::Pointer::Up, 1, centre->x, centre->y);
    app.Advance(2.5 - tapAt);  // the page is ready
    EXPECT_DOUBLE_EQ(app.GetScene().Time(), 2.5);
    app.Frame(0.02);
    EXPECT_EQ(app.PlaceOf("panel_Menu")->active, menu);
    EXPECT_EQ(!app.Resting(), !menu) << "a game runs after a lone tap";
    EXPECT_EQ(app.OpenScreens(), menu ? 1 : 0);
  }
}

// A held key comes with the keyboard's repeats: an arrow's each move the focus on, any other key's are
// dropped, so a held back key opens the menu once (a repeat would press the menu's Close).
TEST(WebApp, OnlyTheArrowsRepeatWhileHeld) {
  Running r(1080, 1920);
  r.app.KeyEvent(true, NavKey::Back);
  r.app.Frame(0.02);
  r.app.KeyEvent(true, NavKey::Back, true);
  r.app.Frame(0.02);
  r.app.KeyEvent(false, NavKey::Back);
  r.app.Frame(0.02);
  EXPECT_EQ(r.app.OpenScreens(), 1);
  const KeyNavigator& keys = *r.app.GetScene().FirstActive<KeyNavigator>();
  r.app.KeyEvent(true, NavKey::Down);
  r.app.Frame(0.02);
  ASSERT_NE(keys.Focused(), nullptr);
  EXPECT_EQ(keys.Focused()->Name(), "sldGameMode");
  for (int i = 0; i < 2; ++i) {
    r.app.KeyEvent(true, NavKey::Down, true);
    r.app.Frame(0.02);
  }
  r.app.KeyEvent(false, NavKey::Down);
  r.app.Frame(0.02);
  EXPECT_EQ(keys.Focused()->Name(), "modeChoice[1]");
}

// The install control shows only while the browser offers to install, and makes the offer once.
TEST(WebApp, TheInstallControlFollowsTheBrowsersOffer) {
  Running r(1080, 1920);
  r.Tap("btnMenu");
  EXPECT_FALSE(r.Active("btnInstall"));
  EXPECT_EQ(r.app.OpenScreens(), 1);
  r.Tap("btnHighScores");
  EXPECT_EQ(r.app.OpenScreens(), 2);
  r.app.KeyEvent(true, NavKey::Back);
  r.app.KeyEvent(false, NavKey::Back);
  r.app.Frame(0.02);
  r.Tap("btnCloseMenu");
  EXPECT_EQ(r.app.OpenScreens(), 0);
  r.app.SetInstallOffered(true);
  r.Tap("btnMenu");
  ASSERT_TRUE(r.Active("btnInstall"));
  r.Tap("btnInstall");
  EXPECT_EQ(r.page.installs, 1);
  EXPECT_FALSE(r.Active("btnInstall"));
}

}  // namespace
}  // namespace vorlune

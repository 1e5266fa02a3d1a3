// The real game in a real X window (Xvfb, started here): what a player sees, checked by sampling screenshots,
// and clicks sent through the X server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/colour.h"
#include "platform/headless.h"
#include "platform/letterbox.h"
#include "platform/screen_geometry.h"
#include "platform/store/sqlite_store.h"
#include "prefs/player_preferences.h"
#include "screens/layout.h"
#include "screens/layout_parts.h"
#include "screens/orientation.h"
#include "services/desktop_backends.h"
#include "services/gps_manager.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace vorlune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ChildProcess;
using testing::TempFolder;
using testing::XvfbServer;

// Output of a shell command.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
      out.append(buf.data(), n);
    ::pclose(p);
  }
  return out;
}

bool Have(const std::string& tool) {
  return !Shell("command -v " + tool).empty();
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A screenshot of one window, in the window's own coordinates.
class Screenshot {
 public:
  Screenshot(const std::string& display, const std::string& window) {
    const std::string ppm =
        Shell("DISPLAY=" + display + " import -window " + window + " -depth 8 ppm:- 2>/dev/null");
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width_ >> height_ >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255) return;
    pixels_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Valid() const {
    return width_ > 0 && pixels_.size() >= static_cast<std::size_t>(width_ * height_ * 3);
  }
  Rgb At(int x, int y) const {
    if (!Valid() || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const auto i = static_cast<std::size_t>((y * width_ + x) * 3);
    return {static_cast<unsigned char>(pixels_[i]), static_cast<unsigned char>(pixels_[i + 1]),
            static_cast<unsigned char>(pixels_[i + 2])};
  }

 private:
  int width_ = 0, height_ = 0;
  std::string pixels_;
};

enum class Hue { Yellow, Green, Red, Blue, Other };
Hue HueOf(Rgb c) {
  if (c.r > 200 && c.g > 180 && c.b < 80) return Hue::Yellow;
  if (c.g > 200 && c.r < 60 && c.b < 60) return Hue::Green;
  if (c.r > 200 && c.g < 60 && c.b < 60) return Hue::Red;
  if (c.b > 200 && c.r < 60 && c.g < 60) return Hue::Blue;
  return Hue::Other;
}
Rgb ToRgb(const Colour& c) {
  const Colour q = Quantised(c);
  return {static_cast<int>(std::lround(q.r * 255.0f)), static_cast<int>(std::lround(q.g * 255.0f)),
          static_cast<int>(std::lround(q.b * 255.0f))};
}
// Alike but for the little that renderers round differently.
bool Near(Rgb a, Rgb b) {
  constexpr int kMargin = 12;
  return std::abs(a.r - b.r) <= kMargin && std::abs(a.g - b.g) <= kMargin && std::abs(a.b - b.b) <= kMargin;
}
// A button of the first-run colours in its lit look (flashed or held).
bool Lit(Rgb c, int key) {
  return Near(c, ToRgb(LitColour(PlayerPreferences::kFirstRunColor[static_cast<std::size_t>(key)])));
}

class XvfbGame : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      ASSERT_TRUE(Have(tool)) << tool << " is missing: scripts/deps.sh installs it";
    }
    xvfb_ = std::make_unique<XvfbServer>();
    ASSERT_FALSE(xvfb_->Display().empty()) << "Xvfb did not start";
    display_ = xvfb_->Display();

    logFile_ = dir_.Path() / "game.log";
    LaunchGame();
    if (HasFatalFailure()) return;

    // The screen's layout, to know where each control is drawn.
    scene_ = std::make_unique<Scene>(platform_.Services(), 1);
    BuildLayout(*scene_, backends_.Backends(), VORLUNE_SOURCE_DIR "/resources");
    arrangement_ = std::make_unique<ScreenArrangement>(*scene_);
    UpdateGeometry();
  }

  // Starts the game on the test's display and data folder, and waits for its window's first frame.
  void LaunchGame(const std::vector<std::string>& arguments = {}) {
    const int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv{VORLUNE_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    game_ = std::make_unique<ChildProcess>(
        argv,
        std::vector<std::string>{"DISPLAY=" + display_, "XDG_DATA_HOME=" + dir_.Path().string(),
                                 "SDL_AUDIODRIVER=dummy"},
        log);
    ::close(log);
    ASSERT_TRUE(WaitFor([&] { return Log().find("first frame shown") != std::string::npos; }, 30s)) << Log();
    window_ = X("timeout 20 xdotool search --sync --onlyvisible --name '^Vorlune$' 2>/dev/null | head -1");
    while (!window_.empty() && (window_.back() == '\n' || window_.back() == ' '))
      window_.pop_back();
    ASSERT_FALSE(window_.empty());
    UpdateGeometry();
  }

  void TearDown() override {
    game_.reset();
    xvfb_.reset();
  }

  template <typename Condition>
  static bool WaitFor(Condition done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return done();
  }

  // A command run against the test's X display.
  std::string X(const std::string& command) const { return Shell("DISPLAY=" + display_ + " " + command); }

  std::string Log() const {
    std::ifstream in(logFile_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void UpdateGeometry() {
    const std::string shell = X("xdotool getwindowgeometry --shell " + window_);
    auto value = [&](const std::string& key) {
      const auto at = shell.find(key + "=");
      return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + key.size() + 1);
    };
    w_ = value("WIDTH");
    h_ = value("HEIGHT");
    // The game arranges its screen for the window's shape: so does the layout here.
    if (arrangement_ != nullptr) arrangement_->Apply(OrientationOf(w_, h_));
  }

  // Where an element's centre (moved by a fraction of its half size) is in the window.
  std::pair<int, int> InWindow(const std::string& name, float dx = 0.0f, float dy = 0.0f) const {
    const Element* e = scene_->FindByName(name);
    EXPECT_NE(e, nullptr) << name;
    if (e == nullptr) return {0, 0};
    const Vec2 screen = arrangement_->ScreenSize();
    const ScreenBox box = BoxOnScreen(*e, screen);
    const Vec2 p = Letterbox::Fit(w_, h_, screen.x, screen.y)
                       .ToPixels({box.centre.x + dx * box.half.x, box.centre.y + dy * box.half.y});
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
  }

  // The game loop's first rest: the welcome jingle, which lights the buttons too, is over and the screen is
  // still but for its slow decorations.
  void AwaitFirstRest() const {
    ASSERT_TRUE(WaitFor([&] { return Log().find("info: first rest") != std::string::npos; }, 20s)) << Log();
  }

  Screenshot Shot() const { return Screenshot(display_, window_); }
  // Some pixel along the middle of an element's box is near white: its text shows.
  bool ShowsText(const Screenshot& shot, const std::string& name) const {
    for (float dx = -0.9f; dx <= 0.9f; dx += 0.01f) {
      const auto [x, y] = InWindow(name, dx, 0.0f);
      const Rgb c = shot.At(x, y);
      if (std::min({c.r, c.g, c.b}) > 200) return true;
    }
    return false;
  }
  // All four game buttons in their first-run colours, none lit.
  bool ShowsFirstRunColours(const Screenshot& shot) const {
    const Hue hues[4] = {Hue::Yellow, Hue::Green, Hue::Red, Hue::Blue};
    for (int k = 0; k < 4; ++k) {
      const Rgb c = Sample(shot, "gameButtons[" + std::to_string(k) + "]");
      if (HueOf(c) != hues[k] || Lit(c, k)) return false;
    }
    return true;
  }
  // The first game button seen lit within the time, or -1.
  int LitKey(std::chrono::milliseconds timeout) {
    int lit = -1;
    WaitFor(
        [&] {
          const Screenshot shot = Shot();
          for (int k = 0; k < 4; ++k) {
            if (Lit(Sample(shot, "gameButtons[" + std::to_string(k) + "]"), k)) lit = k;
          }
          return lit >= 0;
        },
        timeout);
    return lit;
  }

  Rgb Sample(const Screenshot& shot, const std::string& name) const {
    const auto [x, y] = InWindow(name);
    return shot.At(x, y);
  }

  void Click(const std::string& name) const {
    const auto [x, y] = InWindow(name);
    // --sync waits for the pointer to move, for ever when it is already there (two controls at one place).
    const bool moves = std::pair{x, y} != pointer_;
    pointer_ = {x, y};
    X("timeout 10 xdotool mousemove " + std::string(moves ? "--sync " : "") + "--window " + window_ + " " +
      std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  void ExpectFirstRunColours(const Screenshot& shot) const {
    ASSERT_TRUE(shot.Valid());
    EXPECT_EQ(HueOf(Sample(shot, "gameButtons[0]")), Hue::Yellow);  // top left
    EXPECT_EQ(HueOf(Sample(shot, "gameButtons[1]")), Hue::Green);   // top right
    EXPECT_EQ(HueOf(Sample(shot, "gameButtons[2]")), Hue::Red);     // bottom left
    EXPECT_EQ(HueOf(Sample(shot, "gameButtons[3]")), Hue::Blue);    // bottom right
  }

  TempFolder dir_{"xvfb"};  // the game's data folder, its log and the test's files
  fs::path logFile_;
  std::string display_;
  std::string window_;
  int w_ = 0, h_ = 0;  // the window's size
  std::unique_ptr<XvfbServer> xvfb_;
  mutable std::pair<int, int> pointer_{-1, -1};  // where Click left the pointer
  std::unique_ptr<ChildProcess> game_;
  HeadlessPlatform platform_;
  DesktopBackends backends_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<ScreenArrangement> arrangement_;
};

TEST_F(XvfbGame, ShowsTheFirstRunColoursAndLightsAButtonInTheFirstRound) {
  AwaitFirstRest();
  const Screenshot first = Shot();
  ExpectFirstRunColours(first);
  for (int k = 0; k < 4; ++k)
    EXPECT_FALSE(Lit(Sample(first, "gameButtons[" + std::to_string(k) + "]"), k)) << k;

  // The single-tap delay, the countdown, then the first key of the sequence flashes for a moment. Should a
  // heavily loaded machine take its screenshots too slowly to catch that moment, the unanswered game ends
  // after a few seconds and another tap starts the next one.
  int lit = -1, taps = 0;
  while (lit < 0 && taps < 3) {
    Click("centerControl");
    ++taps;
    lit = LitKey(10s);
  }
  EXPECT_GE(lit, 0) << "no button lit after " << taps << " taps\n" << Log();
  EXPECT_TRUE(game_->Running());
}

TEST_F(XvfbGame, ALandscapeWindowShowsEveryControlLetterboxedAndClicksReachThem) {
  X("timeout 10 xdotool windowsize --sync " + window_ + " 900 400");
  ASSERT_TRUE(WaitFor(
      [&] {
        UpdateGeometry();
        return w_ == 900 && h_ == 400;
      },
      10s));
  AwaitFirstRest();
  // Redrawn at the new size: the bars are black.
  const auto barsBlack = [&](const Screenshot& s) {
    const Rgb leftBar = s.At(20, h_ / 2), rightBar = s.At(w_ - 20, h_ / 2);
    return leftBar.r + leftBar.g + leftBar.b == 0 && rightBar.r + rightBar.g + rightBar.b == 0;
  };
  WaitFor([&] { return barsBlack(Shot()); }, 5s);
  const Screenshot shot = Shot();
  ExpectFirstRunColours(shot);
  // Black bars left and right of the portrait screen.
  const Rgb leftBar = shot.At(20, h_ / 2), rightBar = shot.At(w_ - 20, h_ / 2);
  EXPECT_EQ(leftBar.r + leftBar.g + leftBar.b, 0);
  EXPECT_EQ(rightBar.r + rightBar.g + rightBar.b, 0);

  // The small menu button opens the menu panel over the board; the panel's close control closes it.
  Click("btnMenu");
  EXPECT_TRUE(WaitFor([&] { return HueOf(Sample(Shot(), "gameButtons[0]")) != Hue::Yellow; }, 5s))
      << "the menu did not open";
  Click("btnCloseMenu");
  EXPECT_TRUE(WaitFor([&] { return HueOf(Sample(Shot(), "gameButtons[0]")) == Hue::Yellow; }, 5s))
      << "the menu did not close";
}

// --- Pressed looks ---

// The mean colour of a small square around a point of an element (moved by a fraction of its half size):
// away from the shapes' edges, where renderers differ.
Rgb Region(const Screenshot& shot, const std::pair<int, int>& at) {
  constexpr int kHalf = 5;
  int r = 0, g = 0, b = 0, n = 0;
  for (int y = at.second - kHalf; y <= at.second + kHalf; ++y) {
    for (int x = at.first - kHalf; x <= at.first + kHalf; ++x) {
      const Rgb c = shot.At(x, y);
      r += c.r;
      g += c.g;
      b += c.b;
      ++n;
    }
  }
  return {r / n, g / n, b / n};
}

TEST_F(XvfbGame, AButtonHeldByTheMouseOrAKeyIsLitUntilReleased) {
  AwaitFirstRest();
  const auto buttonAt = [&](int k) { return InWindow("gameButtons[" + std::to_string(k) + "]", 0.0f, 0.0f); };
  const auto litNow = [&](int k) { return Lit(Region(Shot(), buttonAt(k)), k); };
  const auto unlitNow = [&](int k) {
    return Near(Region(Shot(), buttonAt(k)),
                ToRgb(PlayerPreferences::kFirstRunColor[static_cast<std::size_t>(k)]));
  };
  for (int k = 0; k < 4; ++k)
    ASSERT_TRUE(unlitNow(k)) << k;

  // The mouse holds the bottom left (red, which lights towards white).
  const auto [x, y] = buttonAt(2);
  X("timeout 10 xdotool mousemove --sync --window " + window_ + " " + std::to_string(x) + " " +
    std::to_string(y) + " mousedown 1");
  EXPECT_TRUE(WaitFor([&] { return litNow(2); }, 5s)) << "held, not lit";
  // Three times a tap's least lit look (0.1 s).
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(litNow(2)) << "lit only for a moment while still held";
  EXPECT_TRUE(unlitNow(3));  // its neighbour stays as it is
  X("timeout 10 xdotool mouseup 1");
  EXPECT_TRUE(WaitFor([&] { return unlitNow(2); }, 5s)) << "released, still lit";

  // Keys: W holds the top right (green, which lights towards a deeper green), Q with it the top left.
  X("timeout 10 xdotool keydown --window " + window_ + " w");
  X("timeout 10 xdotool keydown --window " + window_ + " q");
  EXPECT_TRUE(WaitFor([&] { return litNow(1) && litNow(0); }, 5s)) << "held keys, not lit";
  X("timeout 10 xdotool keyup --window " + window_ + " w");
  EXPECT_TRUE(WaitFor([&] { return unlitNow(1); }, 5s)) << "released key, still lit";
  EXPECT_TRUE(litNow(0));
  X("timeout 10 xdotool keyup --window " + window_ + " q");
  EXPECT_TRUE(WaitFor([&] { return unlitNow(0); }, 5s));
  EXPECT_TRUE(game_->Running());
}

TEST_F(XvfbGame, TheCentreControlLooksPressedAtOnceOnATap) {
  AwaitFirstRest();
  // Below the centre's caption, inside its circle.
  const auto at = InWindow("centerControl", 0.0f, 0.75f);
  const Rgb idle = ToRgb(layout::kCentre), pressed = ToRgb(LitColour(layout::kCentre));
  ASSERT_TRUE(Near(Region(Shot(), at), idle));
  X("timeout 10 xdotool mousemove --sync --window " + window_ + " " + std::to_string(at.first) + " " +
    std::to_string(at.second));

  // A click, down and up at once: the pressed look still shows, for the half second the start waits. (Should
  // a loaded machine take its screenshots too slowly to catch it, another click tries again a second later,
  // past the last one's half second; the game it starts takes taps as well.)
  bool seen = false;
  for (int clicks = 0; clicks < 3 && !seen; ++clicks) {
    X("timeout 10 xdotool click 1");
    seen = WaitFor([&] { return Near(Region(Shot(), at), pressed); }, 1s);
  }
  EXPECT_TRUE(seen) << "a click left no pressed look";
  // The look goes with the half second, when the single tap starts the game: a press after that is a tap of
  // its own, not the second of a double tap (which would open the menu over the centre).
  EXPECT_TRUE(WaitFor([&] { return Near(Region(Shot(), at), idle); }, 5s));

  // Held: pressed until the mouse goes up, past the half second a tap's look lasts.
  X("timeout 10 xdotool mousedown 1");
  EXPECT_TRUE(WaitFor([&] { return Near(Region(Shot(), at), pressed); }, 5s)) << "held, not pressed";
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(Near(Region(Shot(), at), pressed)) << "pressed only for a moment while still held";
  X("timeout 10 xdotool mouseup 1");
  EXPECT_TRUE(WaitFor([&] { return Near(Region(Shot(), at), idle); }, 5s)) << "released, still pressed";
}

// The game started on a store in which every mode but Classic has been played, so that the first Classic game
// to end earns two achievements at once: Classical and Tried it all.
class XvfbPopups : public XvfbGame {
 protected:
  void SetUp() override {
    XvfbGame::SetUp();
    if (HasFatalFailure()) return;
    game_.reset();  // the game quits; its store is written while it is not running
    {
      SqliteStore store((dir_.Path() / "vorlune" / "preferences.sqlite").string(),
                        platform_.Services().console);
      for (int mode = 1; mode < 6; ++mode)
        store.SetInt("PlayedMode_" + std::to_string(mode), 1);
      ASSERT_TRUE(store.Checkpoint());
    }
    LaunchGame();
  }

  // Where a point of the resting pop-up is, as a fraction of its half size from its centre: the place the
  // facade finds for it on the board at the game's end, the game-over card on it.
  std::pair<int, int> OnRestingPopup(float fx, float fy) const {
    const Element* parent = scene_->FindByName("localAchievementParent");
    const Element* popup = scene_->FindByName("AchievementPanel");
    const GPSManager* gps = scene_->FirstActive<GPSManager>();
    EXPECT_TRUE(parent != nullptr && popup != nullptr && gps != nullptr);
    if (parent == nullptr || popup == nullptr || gps == nullptr) return {0, 0};
    const ScreenBox box = BoxOnScreen(*parent, {kScreenWidth, kScreenHeight});
    scene_->FindByName("gameOverCard")->SetActive(true);
    const auto place = gps->restingPlace(*popup, popup->Get<AchievementPanel>()->endPosition);
    scene_->FindByName("gameOverCard")->SetActive(false);
    EXPECT_TRUE(place.has_value());
    const Vec3 rest = place ? place->rest : Vec3{};
    const Vec2 p = Letterbox::Fit(w_, h_, kScreenWidth, kScreenHeight)
                       .ToPixels({box.centre.x + rest.x + fx * popup->size.x / 2.0f,
                                  box.centre.y + rest.y + fy * popup->size.y / 2.0f});
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
  }

  // The pop-up's opaque panel is in its resting place (give or take its settling swing): its background
  // colour near both ends of its lower edge and in the middle.
  bool PopupAtRest(const Screenshot& shot) const {
    const auto panel = [&](float fx) {
      const auto [x, y] = OnRestingPopup(fx, 0.9f);
      const Rgb c = shot.At(x, y);
      return std::abs(c.r - 26) <= 4 && std::abs(c.g - 26) <= 4 && std::abs(c.b - 36) <= 4;
    };
    return panel(-0.7f) && panel(0.0f) && panel(0.7f);
  }

  // The width in pixels of the title's yellow letters (the same wherever the swing has the pop-up), or -1.
  int TitleWidth(const Screenshot& shot) const {
    const float titleRow = -41.0f / 75.0f;
    const auto [x0, y] = OnRestingPopup(-1.3f, titleRow);
    const auto [x1, unused] = OnRestingPopup(1.3f, titleRow);
    (void)unused;
    int first = -1, last = -1;
    for (int dy = -6; dy <= 6; dy += 3) {
      for (int x = x0; x <= x1; ++x) {
        const Rgb c = shot.At(x, y + dy);
        if (c.r > 180 && c.g > 140 && c.b < 110) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
      }
    }
    return first < 0 ? -1 : last - first;
  }

  // Keeps a screenshot for a person to look at, in $VORLUNE_SCREENSHOT_DIR or ./screenshots.
  void KeepShot(const std::string& name) const {
    const char* env = std::getenv("VORLUNE_SCREENSHOT_DIR");
    const fs::path folder =
        env != nullptr && *env != '\0' ? fs::path(env) : fs::current_path() / "screenshots";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    X("import -window " + window_ + " png:" + (folder / name).string() + " 2>/dev/null");
  }
};

TEST_F(XvfbPopups, TwoAchievementsEarnedTogetherShowOneAfterTheOtherNeverOverlapping) {
  AwaitFirstRest();
  ASSERT_FALSE(PopupAtRest(Shot()));
  Click("centerControl");  // a Classic game, left unanswered: it ends after the answer time

  // Each run of screenshots with the panel in its resting place and one title on it is one pop-up.
  struct Rest {
    std::chrono::steady_clock::time_point from, to;
    int titleWidth = -1;
  };
  std::vector<Rest> rests;
  bool wasAtRest = false;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 30s && !(rests.size() >= 2 && !wasAtRest)) {
    const Screenshot shot = Shot();
    ASSERT_TRUE(shot.Valid());
    const auto now = std::chrono::steady_clock::now();
    const bool atRest = PopupAtRest(shot);
    if (atRest) {
      const int width = TitleWidth(shot);
      if (!wasAtRest || std::abs(width - rests.back().titleWidth) > 6) {
        rests.push_back({now, now, width});
        KeepShot("popup_" + std::to_string(rests.size()) + ".png");
      }
      rests.back().to = now;
    } else if (wasAtRest && rests.size() == 1) {
      KeepShot("popup_1_leaving.png");
    }
    wasAtRest = atRest;
    std::this_thread::sleep_for(40ms);
  }
  ASSERT_EQ(rests.size(), 2u) << "not two pop-ups one after the other\n" << Log();
  for (const Rest& r : rests) {
    // Each rests its whole time (2.5 s, seen from a little before it settles).
    EXPECT_GT(r.to - r.from, 2000ms);
    EXPECT_GT(r.titleWidth, 0) << "no title on the pop-up";
  }
  // Two titles, one at a time: "Classical", then the longer "Tried it all".
  EXPECT_GT(rests[1].titleWidth - rests[0].titleWidth, 6);
  EXPECT_GE(rests[1].from - rests[0].to, 200ms);  // the first has gone before the second arrives
  EXPECT_TRUE(game_->Running());
}

// The game-over card: opaque over the board, with its lines readable, until a tap on it plays again. The
// screenshot is kept beside the test program as game_over_card.png.
TEST_F(XvfbGame, ALostGameLeavesTheGameOverCardOverTheBoardUntilATapPlaysAgain) {
  AwaitFirstRest();
  ExpectFirstRunColours(Shot());
  const auto isCard = [](Rgb c) {  // the card's panel colour, 0.12 0.12 0.17
    return std::abs(c.r - 31) <= 3 && std::abs(c.g - 31) <= 3 && std::abs(c.b - 43) <= 3;
  };
  // No answer: the game is lost after the countdown and three seconds, then the expected key lights once.
  Click("centerControl");
  ASSERT_TRUE(WaitFor([&] { return isCard(Sample(Shot(), "gameButtons[1]")); }, 20s)) << Log();
  // Its lines are written (the last, the expected key, comes with the card's full look).
  WaitFor([&] { return ShowsText(Shot(), "tCardExpected"); }, 5s);
  const Screenshot shot = Shot();
  X("import -window " + window_ + " game_over_card.png");
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(isCard(Sample(shot, "gameButtons[" + std::to_string(k) + "]"))) << "opaque over button " << k;
  // Every line holds bright text on the card: some pixel of each line's box is near white.
  for (const char* line : {"tCardTitle", "tCardScore", "tCardBest", "tCardExpected"})
    EXPECT_TRUE(ShowsText(shot, line)) << line << " shows no text";
  // A tap on the card plays again: the card goes and the board shows through the countdown.
  Click("gameButtons[0]");
  EXPECT_TRUE(WaitFor([&] { return HueOf(Sample(Shot(), "gameButtons[0]")) == Hue::Yellow; }, 5s))
      << "the card stayed after a tap";
  EXPECT_TRUE(game_->Running());
}

// --- Landscape ---

// The landscape window is used whole: the board at the left, the menu opener beside it, the menu panel and
// its screens in two columns, each control reached where it is drawn. The screenshots are kept beside the
// test program as landscape_board.png and landscape_menu.png.
TEST_F(XvfbGame, InALandscapeWindowTheBoardAndMenuFillItAndClicksReachEachControl) {
  X("timeout 10 xdotool windowmove --sync " + window_ + " 0 0");  // all of it on the X screen
  X("timeout 10 xdotool windowsize --sync " + window_ + " 1280 720");
  ASSERT_TRUE(WaitFor(
      [&] {
        UpdateGeometry();
        return w_ == 1280 && h_ == 720;
      },
      10s));
  AwaitFirstRest();
  // Redrawn at the new size: the board's buttons at their landscape places.
  WaitFor([&] { return ShowsFirstRunColours(Shot()); }, 5s);
  const Screenshot board = Shot();
  X("import -window " + window_ + " landscape_board.png");
  ExpectFirstRunColours(board);
  EXPECT_LT(InWindow("board").first, w_ / 2) << "the board is not at the left";
  // No bars: the background reaches both sides.
  const Rgb left = board.At(2, h_ / 2), right = board.At(w_ - 3, h_ / 2);
  EXPECT_GT(left.r + left.g + left.b, 0);
  EXPECT_GT(right.r + right.g + right.b, 0);

  // The chosen mode's name is written in yellow.
  const auto yellowIn = [&](const Screenshot& shot, const std::string& name) {
    for (float dx = -0.8f; dx <= 0.8f; dx += 0.02f) {
      for (float dy = -0.4f; dy <= 0.4f; dy += 0.1f) {
        const auto [x, y] = InWindow(name, dx, dy);
        const Rgb c = shot.At(x, y);
        if (c.r > 200 && c.g > 150 && c.b < 120) return true;
      }
    }
    return false;
  };
  Click("btnMenu");
  ASSERT_TRUE(WaitFor([&] { return yellowIn(Shot(), "modeChoice[0]"); }, 5s)) << "the menu did not open";
  X("import -window " + window_ + " landscape_menu.png");
  EXPECT_FALSE(yellowIn(Shot(), "modeChoice[1]"));
  Click("modeChoice[1]");
  EXPECT_TRUE(WaitFor([&] { return yellowIn(Shot(), "modeChoice[1]"); }, 5s))
      << "the mode tile took no click";
  EXPECT_FALSE(yellowIn(Shot(), "modeChoice[0]"));

  // The Colours screen (its own board in the first-run colours) opens and closes.
  Click("btnColors");
  EXPECT_TRUE(WaitFor([&] { return HueOf(Sample(Shot(), "colorButtons[0]")) == Hue::Yellow; }, 5s))
      << "the Colours screen did not open";
  Click("screen_Colors_close");
  // (The Colours screen's yellow button lies where the menu's chosen mode is: wait for it to go first.)
  EXPECT_TRUE(WaitFor([&] { return HueOf(Sample(Shot(), "colorButtons[0]")) != Hue::Yellow; }, 5s))
      << "the Colours screen stayed";
  EXPECT_TRUE(yellowIn(Shot(), "modeChoice[1]"));
  Click("btnCloseMenu");
  EXPECT_TRUE(WaitFor([&] { return HueOf(Sample(Shot(), "gameButtons[0]")) == Hue::Yellow; }, 5s))
      << "the menu did not close";
  EXPECT_TRUE(game_->Running());
}

// A game started in portrait goes on in landscape and back (a key flashes at its landscape place, and the
// unanswered game ends with its card, not with a fresh start); windows of one pixel and of 16000 x 16000
// pixels on the way change nothing.
TEST_F(XvfbGame, ResizingDuringAGameKeepsItRunningAtEveryShapeAndSize) {
  const auto resize = [&](int w, int h) {
    X("timeout 10 xdotool windowsize --sync " + window_ + " " + std::to_string(w) + " " + std::to_string(h));
    EXPECT_TRUE(WaitFor(
        [&] {
          UpdateGeometry();
          return w_ == w && h_ == h;
        },
        10s))
        << w << "x" << h;
  };
  X("timeout 10 xdotool windowmove --sync " + window_ + " 0 0");
  AwaitFirstRest();
  Click("centerControl");
  // The game has started in portrait (it shows its mode's name) and counts down.
  EXPECT_TRUE(WaitFor([&] { return ShowsText(Shot(), "tGameMode"); }, 5s)) << "the click started no game";
  resize(1280, 720);
  // Should a loaded machine take its screenshots too slowly to catch the flash, the unanswered game ends and
  // Space (on its card) plays the next one.
  int lit = LitKey(8s), games = 1;
  for (; lit < 0 && games < 3; ++games) {
    X("timeout 10 xdotool key --window " + window_ + " space");
    lit = LitKey(8s);
  }
  EXPECT_GE(lit, 0) << "no key flashed in landscape in " << games << " games\n" << Log();
  resize(1, 1);
  resize(16000, 16000);
  std::this_thread::sleep_for(500ms);
  resize(450, 800);
  const auto isCard = [](Rgb c) {
    return std::abs(c.r - 31) <= 3 && std::abs(c.g - 31) <= 3 && std::abs(c.b - 43) <= 3;
  };
  EXPECT_TRUE(WaitFor([&] { return isCard(Sample(Shot(), "gameButtons[1]")); }, 15s))
      << "the game did not go on to its end\n"
      << Log();
  EXPECT_TRUE(game_->Running());
}

// A slider at its minimum, taken by the middle of its knob (which lies wholly on the screen, inside the
// slider), does not move; dragged, it follows the pointer from where it was taken. The menu's mode slider
// stands at Classic, its minimum, on a first run.
TEST_F(XvfbGame, ASliderAtItsMinimumIsTakenByTheMiddleOfItsKnobAndDraggedWithoutAJump) {
  AwaitFirstRest();
  Click("btnMenu");
  const Element* e = scene_->FindByName("sldGameMode");
  ASSERT_NE(e, nullptr);
  const ScreenBox box = BoxOnScreen(*e, {kScreenWidth, kScreenHeight});
  const SliderOnScreen slider = SliderOnScreen::Of(box);
  const Letterbox fit = Letterbox::Fit(w_, h_, kScreenWidth, kScreenHeight);
  const auto pixel = [&](float x) {
    const Vec2 p = fit.ToPixels({x, box.centre.y});
    return std::pair{static_cast<int>(p.x), static_cast<int>(p.y)};
  };
  const float atMin = slider.track.KnobAt(0.0f);
  const float step = (slider.track.end - slider.track.start) / 5.0f;  // six modes
  EXPECT_GE(atMin - slider.track.knobRadius, 0.0f) << "the knob leaves the screen";
  // Mode names: the chosen one in its own colour.
  const auto chosen = [&](const Screenshot& shot, int mode) {
    for (float dx = -0.6f; dx <= 0.6f; dx += 0.01f) {
      for (float dy = -0.3f; dy <= 0.3f; dy += 0.1f) {
        const auto [x, y] = InWindow("modeChoice[" + std::to_string(mode) + "]", dx, dy);
        const Rgb c = shot.At(x, y);
        if (c.r > 200 && c.g > 150 && c.b < 120) return true;
      }
    }
    return false;
  };
  const auto heldKnobAt = [&](const Screenshot& shot, float x) {
    const auto [px, py] = pixel(x);
    const Rgb c = shot.At(px, py);
    return std::min({c.r, c.g, c.b}) > 240;  // held, the knob is white
  };
  ASSERT_TRUE(WaitFor([&] { return chosen(Shot(), 0); }, 5s)) << "the menu did not open\n" << Log();

  const auto [x0, y0] = pixel(atMin);
  const auto move = [&](float x) {
    const auto [px, py] = pixel(x);
    X("timeout 10 xdotool mousemove --sync --window " + window_ + " " + std::to_string(px) + " " +
      std::to_string(py));
  };
  X("timeout 10 xdotool mousemove --sync --window " + window_ + " " + std::to_string(x0) + " " +
    std::to_string(y0) + " mousedown 1");
  WaitFor([&] { return heldKnobAt(Shot(), atMin); }, 5s);
  Screenshot shot = Shot();
  X("import -window " + window_ + " slider_taken_at_minimum.png");
  EXPECT_TRUE(heldKnobAt(shot, atMin)) << "the knob is not held where it was taken";
  EXPECT_TRUE(chosen(shot, 0)) << "taking the knob moved it";
  // A little way, less than half a step: a drag that keeps its grab does not move a whole-number slider.
  move(atMin + 0.4f * step);
  // Nothing is to change: a while for the move to be taken.
  std::this_thread::sleep_for(200ms);
  shot = Shot();
  EXPECT_TRUE(heldKnobAt(shot, atMin));
  EXPECT_TRUE(chosen(shot, 0)) << "the knob jumped";
  // One step from where it was taken: the next mode.
  move(atMin + step);
  WaitFor([&] { return heldKnobAt(Shot(), atMin + step); }, 5s);
  shot = Shot();
  EXPECT_TRUE(heldKnobAt(shot, atMin + step));
  EXPECT_TRUE(chosen(shot, 1));
  X("timeout 10 xdotool mouseup 1");
  // Let go, the knob is no longer white.
  WaitFor([&] { return !heldKnobAt(Shot(), atMin + step); }, 5s);
  EXPECT_TRUE(chosen(Shot(), 1));
  EXPECT_TRUE(game_->Running());
}

// Keys belong to the screen on top. On the menu, A (which once pressed whatever lay where the bottom left
// button is: the French language toggle) and the other game keys change nothing, on screen or in the store;
// Quit asks first, and its yes ends the game. The screenshots are kept beside the test program as
// menu_before_keys.png, menu_after_keys.png and quit_question.png.
TEST_F(XvfbGame, GameKeysOnTheMenuChangeNothingAndQuitAsksFirst) {
  // English stored, so that the language after the keys tells whether one of them reached a toggle.
  game_.reset();
  {
    SqliteStore store((dir_.Path() / "vorlune" / "preferences.sqlite").string(),
                      platform_.Services().console);
    store.SetInt("GameLanguage", 1);
    ASSERT_TRUE(store.Checkpoint());
  }
  LaunchGame();
  if (HasFatalFailure()) return;
  AwaitFirstRest();
  const auto key = [&](const std::string& keys) {
    X("timeout 10 xdotool key --window " + window_ + " " + keys);
  };
  const auto pixels = [&](const std::string& keep) {
    X("import -window " + window_ + " " + keep);
    return X("import -window " + window_ + " -depth 8 ppm:- 2>/dev/null");
  };
  const auto isPanel = [](Rgb c) {  // 0.12 0.12 0.17
    return std::abs(c.r - 31) <= 3 && std::abs(c.g - 31) <= 3 && std::abs(c.b - 43) <= 3;
  };

  key("Escape");
  ASSERT_TRUE(WaitFor([&] { return isPanel(Sample(Shot(), "panel_Menu")); }, 5s)) << "Escape opened no menu";
  // Settled: two screenshots alike, the opener's pressed look gone.
  std::string settled;
  WaitFor(
      [&] {
        std::string now = X("import -window " + window_ + " -depth 8 ppm:- 2>/dev/null");
        const bool same = now == settled;
        settled = std::move(now);
        return same;
      },
      5s);
  const std::string before = pixels("menu_before_keys.png");
  ASSERT_GT(before.size(), 1000u);
  key("a");
  key("q w s space");
  std::this_thread::sleep_for(700ms);  // past any pressed look and a centre tap's half second
  const std::string after = pixels("menu_after_keys.png");
  EXPECT_TRUE(before == after) << "the menu changed under the game keys";

  // Quit: the question over the menu, which it dims; the game runs on.
  const Rgb opener = Sample(Shot(), "btnSound");
  Click("btnQuit");
  ASSERT_TRUE(WaitFor([&] { return Sample(Shot(), "btnSound").r < opener.r / 2; }, 5s))
      << "no question shown";
  EXPECT_TRUE(WaitFor([&] { return ShowsText(Shot(), "txtQuitQuestion"); }, 5s))
      << "the question shows no text";
  X("import -window " + window_ + " quit_question.png");
  EXPECT_TRUE(game_->Running());
  // No (here the back key) leaves the menu as it was; yes quits.
  key("Escape");
  EXPECT_TRUE(WaitFor([&] { return Near(Sample(Shot(), "btnSound"), opener); }, 5s)) << "the question stayed";
  EXPECT_TRUE(game_->Running());
  // A little off the last click's place: a move to where the pointer already is never ends.
  const auto [x, y] = InWindow("btnQuit", 0.3f, 0.2f);
  X("timeout 10 xdotool mousemove --sync --window " + window_ + " " + std::to_string(x) + " " +
    std::to_string(y) + " click 1");
  ASSERT_TRUE(WaitFor([&] { return Sample(Shot(), "btnSound").r < opener.r / 2; }, 5s))
      << "no question shown";
  Click("btnQuitYes");
  EXPECT_TRUE(WaitFor([&] { return !game_->Running(); }, 10s)) << "yes did not quit";
  // Under the sanitizers too: a leak report at exit would make this 134.
  EXPECT_EQ(game_->ExitCode(), 0) << Log();

  SqliteStore store((dir_.Path() / "vorlune" / "preferences.sqlite").string(), platform_.Services().console);
  EXPECT_EQ(store.GetInt("GameLanguage", -1), 1) << "a game key switched the language";
}

// --- Record and replay ---

// Every entry of a store file, one "KEY VALUE" line each, in key order.
std::vector<std::string> StoreLines(const fs::path& file, ConsoleLog& console) {
  SqliteStore store(file.string(), console);
  std::vector<std::string> lines;
  for (const auto& entry : store.Entries())
    lines.push_back(entry.key + " " + FormatStoreValue(entry));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The trace lines of a kind ("tone", "show", ...) from `from` on, without their times.
std::vector<std::string> TraceOf(const std::string& trace, const std::string& kind, std::size_t from = 0) {
  std::vector<std::string> found;
  std::istringstream in(trace.substr(std::min(from, trace.size())));
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, kind.size() + 1, kind + " ") == 0)
      found.push_back(line.substr(space + 1 + kind.size() + 1));
  }
  return found;
}

// A game played in the window with the mouse and the keys, recorded, and replayed headless from the file
// alone: the replay ends on the store the game left, lights first the button the window lit first, plays a
// tone for every flash and press and ends the game with a score of 1, as the window's game did; and what the
// game's core wrote to the console, the replay writes too, in the same order.
TEST_F(XvfbGame, ARecordedGameReplaysHeadlessToTheSameStoreAndTrace) {
  game_.reset();  // the first start left its entries in the store: the recording starts from them
  const fs::path script = dir_.Path() / "session.vsim";
  LaunchGame({"--record", script.string()});
  if (HasFatalFailure()) return;
  AwaitFirstRest();

  // A click starts the game; the first key that lights is answered by the mouse, the second round by a key
  // that is not its first, so that the game is lost with a score of 1. (Where the screenshots are too slow to
  // catch a flash, the game runs out of time unanswered there; the replay still has to match it.)
  const auto litKey = [&]() { return LitKey(8s); };
  Click("centerControl");
  const int first = litKey();
  int second = -1, presses = 0;
  // A key is answered after its flash and the dark gap after it (0.2 s): a press before then is not taken.
  const auto afterFlash = [&](int key) {
    WaitFor([&] { return !Lit(Sample(Shot(), "gameButtons[" + std::to_string(key) + "]"), key); }, 5s);
    std::this_thread::sleep_for(200ms);
  };
  if (first >= 0) {
    afterFlash(first);
    Click("gameButtons[" + std::to_string(first) + "]");
    ++presses;
    second = litKey();
  }
  if (second >= 0) {
    // Both flashes over: the first of the round's two, then the second.
    WaitFor([&] { return !Lit(Sample(Shot(), "gameButtons[" + std::to_string(second) + "]"), second); }, 5s);
    const int then = LitKey(2s);
    afterFlash(then >= 0 ? then : second);
    const char* const keys[4] = {"q", "w", "a", "s"};
    X("timeout 10 xdotool key --window " + window_ + " " + keys[(second + 1) % 4]);
    ++presses;
  }
  // The game over card is up: at the latest when the answer's time has run out.
  const auto isCard = [](Rgb c) {  // the card's panel colour, 0.12 0.12 0.17
    return std::abs(c.r - 31) <= 3 && std::abs(c.g - 31) <= 3 && std::abs(c.b - 43) <= 3;
  };
  EXPECT_TRUE(WaitFor([&] { return isCard(Sample(Shot(), "gameButtons[1]")); }, 15s))
      << "the game never ended";
  EXPECT_TRUE(game_->Running());
  game_.reset();  // the window is closed
  const std::string log = Log();

  // The replay, on a store file of its own that the script presets.
  const fs::path replayStore = dir_.Path() / "replay.sqlite";
  const fs::path traceFile = dir_.Path() / "replay.trace";
  const int status = std::system((std::string(VORLUNE_SIM) + " --store " + replayStore.string() + " " +
                                  script.string() + " > " + traceFile.string() + " 2>&1")
                                     .c_str());
  ASSERT_EQ(status, 0) << "the replay failed";
  std::ifstream traceIn(traceFile);
  const std::string trace{std::istreambuf_iterator<char>(traceIn), std::istreambuf_iterator<char>()};

  const auto gameStore = StoreLines(dir_.Path() / "vorlune" / "preferences.sqlite", platform_);
  EXPECT_EQ(StoreLines(replayStore, platform_), gameStore);
  EXPECT_NE(std::find(gameStore.begin(), gameStore.end(), "TotalGamesPlayed 1"), gameStore.end());

  const std::size_t started = trace.find("event StartGameSignal");
  ASSERT_NE(started, std::string::npos) << trace;
  const auto shown = TraceOf(trace, "show", started);
  ASSERT_FALSE(shown.empty());
  if (first >= 0) {
    EXPECT_EQ(shown.front(), "buttonShade[" + std::to_string(first) + "]");
  }
  // Each press with its key's tone, and a tone for each flash before it.
  const auto tones = TraceOf(trace, "tone", started);
  EXPECT_GE(tones.size(), static_cast<std::size_t>(1 + 2 * presses));
  const auto events = TraceOf(trace, "event", started);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.rfind("Button_Pressed ", 0) == 0; }),
            presses);
  const auto diag = TraceOf(trace, "diag", started);
  EXPECT_NE(std::find(diag.begin(), diag.end(), "\"GameEnded\""), diag.end());
  const auto texts = TraceOf(trace, "text", started);
  const std::string score = ": " + std::to_string(first >= 0 ? 1 : 0) + "\"";
  EXPECT_TRUE(
      std::any_of(texts.begin(), texts.end(),
                  [&](const std::string& t) { return t.rfind("tLastScore ", 0) == 0 && t.ends_with(score); }))
      << "no score of" << score;

  // The core's console lines in the replay are the game's, in order (the game's log has the front end's
  // own lines between them).
  std::size_t at = 0;
  for (const std::string& line : TraceOf(trace, "console")) {
    const bool error = line.rfind("error ", 0) == 0;
    const std::string quoted = line.substr(line.find(' ') + 1);
    const std::string text = quoted.substr(1, quoted.size() - 2);
    const std::size_t found = log.find((error ? "error: " : "info: ") + text, at);
    ASSERT_NE(found, std::string::npos) << line << " is not in the game's log after " << at << "\n" << log;
    at = found + text.size();
  }
}

}  // namespace
}  // namespace vorlune

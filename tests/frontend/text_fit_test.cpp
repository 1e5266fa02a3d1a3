// Every text of every screen, in every language, drawn by the SDL renderer with the shipped font: it stays
// inside its label's box, on the screen, and off every control and every other text beside it (unless an
// opaque panel drawn later hides the spot). The game is driven into each screen by the headless runner; the
// renderer draws it into a target the size of the logical screen, so that its layout is what the player sees.
// Texts that had to shrink are listed on standard output.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/sdl/console_log.h"
#include "frontend/sdl/renderer.h"
#include "platform/components.h"
#include "platform/letterbox.h"
#include "platform/screen_geometry.h"
#include "screens/layout.h"
#include "sim/runner.h"

namespace vorlune {
namespace {

// A shape of the logical screen, drawn into an output of the same size. `setup` holds the runner commands
// that give the game this shape, run right after `start` (none for the portrait screen the layout is built
// for).
struct ScreenShape {
  const char* name;
  int width, height;
  const char* setup;
  int smallestWidth, smallestHeight;  // the smallest window of this shape the game is made for
};

void PrintTo(const ScreenShape& shape, std::ostream* out) {
  *out << shape.name << " " << shape.width << "x" << shape.height;
}

const ScreenShape kShapes[] = {
    {"portrait", static_cast<int>(kScreenWidth), static_cast<int>(kScreenHeight), "", 360, 640},
    {"landscape", static_cast<int>(kScreenHeight), static_cast<int>(kScreenWidth), "orientation landscape",
     640, 360}};

// No text is drawn smaller than this many pixels, in the smallest window.
constexpr float kLeastTextPixels = 12.0f;

const char* const kLanguageCodes[] = {"en", "es", "it", "fr", "ga", "fil"};

// A screen as the player reaches it: runner commands after the game has started in the language.
struct State {
  std::string name;
  std::string script;
  std::string shown;  // an element that is on screen in this state
};

std::vector<State> States() {
  const std::string menu = "call MenuButtonPressed\nwait 0.1\n";
  const std::string debugOn =
      "call DebugModeEnabler 8\ncall DebugModeEnabler 0\ncall DebugModeEnabler 6\nwait 0.1\n"
      "call DebugModeEnabler 4\nwait 0.1\n";
  const std::string game = "tap center\nuntil StartGameSignal\nwait 0.3\n";
  std::vector<State> states = {
      {"board", "", "centerButton"},
      {"board in the debug mode", debugOn, "centerButton"},
      {"sound", menu + "call ShowSound\nwait 0.1\n", "screen_Sound"},
      {"colours", menu + "call ShowColors\nwait 0.1\n", "screen_Colors"},
      {"colour dialog", menu + "call ShowColors\nwait 0.1\ncall ChangeColor 0\nwait 1.5\n", "colourDialog"},
      {"achievements", menu + "call ShowAchievementsScreen\nwait 0.1\n", "screen_Achievements"},
      {"high scores", menu + "call ShowHighScores\nwait 0.1\n", "screen_HighScores"},
      {"about", menu + "call ShowAbout\nwait 0.1\n", "screen_About"},
      {"about in the debug mode", menu + "call ShowAbout\nwait 0.1\n" + debugOn, "goDataFolder"},
      {"diagnostics", debugOn + menu + "call ShowDiagnostics\nwait 0.1\n", "screen_Diagnostics"},
      {"menu during a game", game + menu, "btnEndGame"},
      {"tune", "set gameMode 2\ntap center\nwait 0.8\n", "btnEndTune"},
      {"challenge, computer's turn", "set gameMode 1\n" + game, "tTurnHint"},
      {"challenge, player's turn", "set gameMode 1\n" + game + "press 2\nwait 1.5\n", "tTurnHint"},
      {"game over with a record",
       "set gameMode 0\ntap center\nuntil acClock_TIC\npress expected\nwait 0.5\nuntil acClock_TIC\n"
       "press wrong\nwait 2.5\n",
       "tCardRecord"},
      {"challenge ended",
       "set gameMode 1\n" + game + "press 2\nwait 0.5\n" + menu + "call EndGame\nwait 0.5\n", "gameOverCard"},
      {"challenge lost by a player",
       "set gameMode 1\nset playersQty 2\n" + game + "press 2\nwait 0.5\npress 0\nwait 2.5\n",
       "gameOverCard"},
  };
  for (const char* option : {"sldShift 2", "sldShift 3", "sldPlayers 2", "sldPlayers 4"}) {
    const std::string mode = option[3] == 'S' ? "3" : "1";
    states.push_back({std::string("menu, ") + option,
                      menu + "slider sldGameMode " + mode + "\nwait 0.1\nslider " + option + "\nwait 0.1\n",
                      std::string(option).substr(0, std::string(option).find(' '))});
  }
  for (int mode = 0; mode < 6; ++mode) {
    states.push_back({"menu, mode " + std::to_string(mode),
                      menu + "slider sldGameMode " + std::to_string(mode) + "\nwait 0.1\n", "panel_Menu"});
    if (mode != 2) {
      states.push_back({"game, mode " + std::to_string(mode),
                        "set gameMode " + std::to_string(mode) + "\n" + game, "center_Game"});
    }
  }
  return states;
}

struct Rect {
  float left, top, right, bottom;
  static Rect Of(Vec2 centre, Vec2 half) {
    return {centre.x - half.x, centre.y - half.y, centre.x + half.x, centre.y + half.y};
  }
  static Rect Of(const ScreenBox& box) { return Of(box.centre, box.half); }
  float Width() const { return std::max(0.0f, right - left); }
  float Height() const { return std::max(0.0f, bottom - top); }
  Rect Meet(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  bool Holds(const Rect& o, float slack) const {
    return o.left >= left - slack && o.top >= top - slack && o.right <= right + slack &&
           o.bottom <= bottom + slack;
  }
  // How far the other rectangle sticks out of this one, per axis.
  Vec2 Overflow(const Rect& o) const {
    return {std::max({0.0f, left - o.left, o.right - right}),
            std::max({0.0f, top - o.top, o.bottom - bottom})};
  }
};

std::string Round(float v) {
  return std::to_string(std::lround(v));
}

bool IsAncestorOrSelf(const Element& ancestor, const Element* e) {
  for (; e != nullptr; e = e->Parent()) {
    if (e == &ancestor) return true;
  }
  return false;
}

class TextFit : public ::testing::TestWithParam<std::tuple<ScreenShape, int>> {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0);
    const ScreenShape& shape = std::get<0>(GetParam());
    window = SDL_CreateWindow("text fit", 0, 0, shape.width, shape.height, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    target =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, shape.width, shape.height);
    ASSERT_NE(target, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (target != nullptr) SDL_DestroyTexture(target);
    if (sdl != nullptr) SDL_DestroyRenderer(sdl);
    if (window != nullptr) SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  SDL_Texture* target = nullptr;
};

TEST_P(TextFit, EveryTextStaysInItsBoxAndOffTheControlsAndTextsBesideIt) {
  const ScreenShape& shape = std::get<0>(GetParam());
  const int language = std::get<1>(GetParam());
  const std::string code = kLanguageCodes[language - 1];
  const Vec2 screen{static_cast<float>(shape.width), static_cast<float>(shape.height)};
  const Letterbox letterbox = Letterbox::Fit(shape.width, shape.height, screen.x, screen.y);
  // Pixels per logical unit in the smallest window of this shape.
  const float smallest = Letterbox::Fit(shape.smallestWidth, shape.smallestHeight, screen.x, screen.y).scale;
  StderrLog console;
  SdlRenderer renderer(sdl, VORLUNE_SOURCE_DIR "/resources/fonts/DejaVuSans.ttf", console);
  ASSERT_TRUE(renderer.HasFont());
  // label name and text -> asked size, used size
  std::map<std::pair<std::string, std::string>, std::pair<float, float>> shrunk;

  for (const State& state : States()) {
    SCOPED_TRACE("[" + code + "] " + state.name);
    std::ostringstream trace, errors;
    Runner runner(trace, errors, VORLUNE_SOURCE_DIR "/resources");
    std::istringstream script("seed 3\nstart\n" + std::string(shape.setup) +
                              "\nwait 1\ncall ChangeGameLanguage " + std::to_string(language) +
                              "\nwait 0.1\n" + state.script);
    ASSERT_EQ(runner.Run(script), 0) << errors.str();
    const Scene& scene = *runner.GetScene();
    const Element* shown = scene.FindByName(state.shown);
    ASSERT_TRUE(shown != nullptr && shown->ActiveInTree()) << state.shown << " is not on screen";
    SDL_SetRenderTarget(sdl, target);
    renderer.Draw(scene, letterbox);
    SDL_SetRenderTarget(sdl, nullptr);

    // Drawing order, the opaque images and the controls on screen.
    std::unordered_map<const Element*, int> order;
    std::vector<const Element*> opaque, controls;
    std::vector<const TextLabel*> labels;
    scene.Walk([&](Element& e) {
      order[&e] = static_cast<int>(order.size());
      if (!e.ActiveInTree() || e.PendingRemoval()) return;
      if (const Image* image = e.Get<Image>(); image != nullptr && image->GetColour().a >= 0.9f)
        opaque.push_back(&e);
      if (e.Get<Control>() != nullptr || e.Get<Slider>() != nullptr || e.Get<Toggle>() != nullptr) {
        controls.push_back(&e);
      }
      if (const TextLabel* label = e.Get<TextLabel>(); label != nullptr && label->GetColour().a > 0.0f) {
        labels.push_back(label);
      }
    });
    const auto boxOf = [&](const Element& e) { return Rect::Of(BoxOnScreen(e, screen)); };
    // True when the opaque image of `o` covers the whole area (a circle only inside its round edge).
    const auto covers = [&](const Element& o, const Rect& area) {
      const ScreenBox box = BoxOnScreen(o, screen);
      if (!Rect::Of(box).Holds(area, 0.0f)) return false;
      if (o.Get<Image>()->GetShape() != Image::Shape::Circle) return true;
      for (const Vec2 corner : {Vec2{area.left, area.top}, Vec2{area.right, area.top},
                                Vec2{area.left, area.bottom}, Vec2{area.right, area.bottom}}) {
        const float dx = (corner.x - box.centre.x) / box.half.x, dy = (corner.y - box.centre.y) / box.half.y;
        if (dx * dx + dy * dy > 1.0f) return false;
      }
      return true;
    };
    // True when an opaque image drawn after `after` (not a part of it, nor one of `keep`'s ancestors) covers
    // the area.
    const auto coveredAfter = [&](const Rect& area, const Element& after, const Element& keep) {
      return std::any_of(opaque.begin(), opaque.end(), [&](const Element* o) {
        return order[o] > order[&after] && !IsAncestorOrSelf(after, o) && !IsAncestorOrSelf(*o, &keep) &&
               covers(*o, area);
      });
    };

    struct Seen {
      const Element* element;
      Rect text;
      std::string what;
    };
    std::vector<Seen> seen;
    for (const TextLabel* label : labels) {
      const std::string& text = label->GetText();
      if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; }))
        continue;
      const Element& e = label->GetElement();
      const std::string what = "[" + code + "] " + state.name + ": " + e.Name() + " \"" + text + "\"";
      const SdlRenderer::DrawnText* drawn = renderer.DrawnTextOf(*label);
      // A label that a screen drawn over it hides is not drawn at all (what it last showed may be kept).
      if (coveredAfter(boxOf(e), e, e)) continue;
      if (drawn == nullptr) {
        ADD_FAILURE() << what << " is not drawn (its " << Round(e.size.x) << " x " << Round(e.size.y)
                      << " box has no room)";
        continue;
      }
      const TextLayout& layout = drawn->layout;
      EXPECT_FALSE(layout.cut) << what << " is cut to \"" << layout.Joined() << "\" at size "
                               << layout.fontSize << " in its " << Round(e.size.x) << " x " << Round(e.size.y)
                               << " box";
      if (layout.fontSize < label->FontSize())
        shrunk[{e.Name(), text}] = {label->FontSize(), layout.fontSize};
      const ScreenBox drawnBox = BoxOnScreen(e, screen);
      const float pixels = layout.fontSize * drawnBox.scale * smallest;
      EXPECT_GE(pixels, kLeastTextPixels - 0.01f)
          << what << " is drawn at " << pixels << " px in a " << shape.smallestWidth << " x "
          << shape.smallestHeight << " window (size " << layout.fontSize << " at a scale of "
          << drawnBox.scale << ")";
      // Drawn as laid out: the font breaks no line of its own and the block is as large as measured.
      EXPECT_NEAR(drawn->size.x, layout.width, 1.0f) << what;
      EXPECT_NEAR(drawn->size.y, layout.height, 1.0f) << what;

      const ScreenBox box = BoxOnScreen(e, screen);
      const Rect boxRect = Rect::Of(box);
      const Rect textRect =
          Rect::Of(box.centre, {0.5f * drawn->size.x * box.scale, 0.5f * drawn->size.y * box.scale});
      if (!boxRect.Holds(textRect, 0.5f)) {
        const Vec2 out = boxRect.Overflow(textRect);
        ADD_FAILURE() << what << " leaves its " << Round(e.size.x) << " x " << Round(e.size.y) << " box by "
                      << Round(out.x) << " x " << Round(out.y);
      }
      // A box centred on a plate (the nearest ancestor with an image) lies on it: in a round one, inside its
      // edge.
      for (const Element* a = e.Parent(); a != nullptr; a = a->Parent()) {
        if (a->Get<Image>() == nullptr) continue;
        const ScreenBox plate = BoxOnScreen(*a, screen);
        const Rect plateRect = Rect::Of(plate);
        if (!plateRect.Holds(Rect::Of(box.centre, {}), 0.0f)) break;
        bool inside = plateRect.Holds(boxRect, 0.5f);
        if (inside && a->Get<Image>()->GetShape() == Image::Shape::Circle) {
          for (const Vec2 corner :
               {Vec2{boxRect.left, boxRect.top}, Vec2{boxRect.right, boxRect.top},
                Vec2{boxRect.left, boxRect.bottom}, Vec2{boxRect.right, boxRect.bottom}}) {
            const float dx = (corner.x - plate.centre.x) / plate.half.x,
                        dy = (corner.y - plate.centre.y) / plate.half.y;
            inside = inside && dx * dx + dy * dy <= 1.0f;
          }
        }
        if (!inside) {
          const Vec2 out = plateRect.Overflow(boxRect);
          ADD_FAILURE() << what << ": its " << Round(e.size.x) << " x " << Round(e.size.y) << " box leaves "
                        << a->Name() << " (by " << Round(out.x) << " x " << Round(out.y) << " of its bounds)";
        }
        break;
      }
      const Rect screenRect{0, 0, screen.x, screen.y};
      if (!screenRect.Holds(textRect, 0.5f)) {
        const Vec2 out = screenRect.Overflow(textRect);
        ADD_FAILURE() << what << " leaves the screen by " << Round(out.x) << " x " << Round(out.y);
      }
      // Hidden under a screen drawn over it: nothing to overlap.
      if (coveredAfter(textRect, e, e)) continue;
      seen.push_back({&e, textRect, what});
      for (const Element* control : controls) {
        if (IsAncestorOrSelf(*control, &e)) continue;
        const Rect overlap = textRect.Meet(boxOf(*control));
        if (overlap.Width() <= 1.0f || overlap.Height() <= 1.0f) continue;
        // A control under the label's own opaque backing (a card over the board) is not seen.
        bool hidden = false;
        for (const Element* a = &e; a != nullptr && !hidden; a = a->Parent()) {
          hidden = order[a] > order[control] && !IsAncestorOrSelf(*a, control) &&
                   std::find(opaque.begin(), opaque.end(), a) != opaque.end() && covers(*a, overlap);
        }
        if (hidden || coveredAfter(overlap, *control, e)) continue;
        ADD_FAILURE() << what << " overlaps " << control->Name() << " by " << Round(overlap.Width()) << " x "
                      << Round(overlap.Height());
      }
    }
    // Texts on screen stay off each other, unless the later one's backing covers the earlier.
    for (std::size_t i = 0; i < seen.size(); ++i) {
      for (std::size_t j = i + 1; j < seen.size(); ++j) {
        const Rect overlap = seen[i].text.Meet(seen[j].text);
        if (overlap.Width() <= 1.0f || overlap.Height() <= 1.0f) continue;
        if (coveredAfter(overlap, *seen[i].element, *seen[i].element)) continue;
        ADD_FAILURE() << seen[j].what << " overlaps the text of " << seen[i].element->Name() << " by "
                      << Round(overlap.Width()) << " x " << Round(overlap.Height());
      }
    }
  }
  for (const auto& [label, sizes] : shrunk) {
    std::cout << "shrunk [" << shape.name << " " << code << "] " << label.first << " " << sizes.first
              << " -> " << sizes.second << ": \"" << label.second << "\"\n";
  }
}

INSTANTIATE_TEST_SUITE_P(, TextFit, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::Range(1, 7)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  kLanguageCodes[std::get<1>(param.param) - 1];
                         });

}  // namespace
}  // namespace vorlune

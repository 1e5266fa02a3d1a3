// The draw list: what a frame shows, walked once for every front end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "screens/draw_list.h"

namespace vorlune {
namespace {

// Builds small scenes of coloured boxes and checks which fills the draw list keeps, in what order
// and how strongly dimmed. Fills rebuilds the list on each call, so a test changes the scene,
// calls it again and compares; direct reads of the list show the latest build.
constexpr Vec2 kScreen{1080, 1920};

class DrawListTest : public ::testing::Test {
 protected:
  DrawListTest() : scene(hp.Services(), 1) {}

  Element& Box(Element* parent, const std::string& name, Vec2 at, Vec2 size, Colour colour) {
    Element& e = parent != nullptr ? parent->AddChild(name) : scene.AddRoot(name);
    e.position = {at.x, at.y, 0};
    e.size = size;
    e.Add<Image>(colour);
    return e;
  }
  // The colours of the list's fills, in order.
  std::vector<Colour> Fills() {
    list.Build(scene, kScreen);
    std::vector<Colour> out;
    for (const DrawItem& item : list.Items()) {
      if (item.kind == DrawItem::Kind::Fill) out.push_back(item.colour);
    }
    return out;
  }

  HeadlessPlatform hp;
  Scene scene;
  DrawList list;
};

TEST_F(DrawListTest, AnOpaqueFullScreenLayerHidesWhatCameBeforeItAndNothingElseDoes) {
  const Colour board{0.1f, 0.1f, 0.1f, 1}, button{1, 0, 0, 1}, veil{0, 0, 0, 0.5f},
      panel{0.2f, 0.2f, 0.3f, 1};
  Box(nullptr, "board", {0, 0}, kScreen, board);
  Box(nullptr, "button", {0, 0}, {200, 200}, button);
  Box(nullptr, "offScreen", {2000, 0}, {100, 100}, {0, 1, 0, 1});
  Element& hidden = Box(nullptr, "hidden", {0, 0}, {100, 100}, {0, 0, 1, 1});
  hidden.SetActive(false);
  Box(nullptr, "veil", {0, 0}, kScreen, veil);
  scene.Load();
  // The box beyond the screen's edge and the inactive one are left out, though nothing covers
  // them.
  EXPECT_EQ(Fills(), (std::vector<Colour>{board, button, veil})) << "a translucent layer covers nothing";

  Element& menu = Box(nullptr, "menu", {0, 0}, kScreen, panel);
  Box(&menu, "close", {0, 300}, {300, 120}, button);
  // The opaque menu drops all three earlier fills, but its own child is drawn after it and stays.
  EXPECT_EQ(Fills(), (std::vector<Colour>{panel, button}));
  EXPECT_EQ(list.Cover(), &menu);
  menu.SetActive(false);
  EXPECT_EQ(Fills().size(), 3u);
}

TEST_F(DrawListTest, ADisabledToggleDimsItselfAndAllThatLiesOnIt) {
  Element& toggleElement = Box(nullptr, "toggle", {0, 0}, {400, 160}, {1, 1, 1, 1});
  Toggle& toggle = toggleElement.Add<Toggle>(true);
  Element& caption = toggleElement.AddChild("caption");
  caption.size = {300, 100};
  caption.Add<TextLabel>("On");
  // The knob hangs under the caption, not directly under the toggle, so dimming has to reach more
  // than one level down.
  Element& knob = Box(&caption, "knob", {0, 0}, {50, 50}, {0, 0, 1, 0.5f});
  (void)knob;
  scene.Load();
  const std::vector<Colour> enabled = Fills();
  // Four items but three fills: index 2 is the text in Items() and the knob in the vector from
  // Fills.
  ASSERT_EQ(list.size(), 4u);  // image, plate, text, knob
  EXPECT_EQ(list.Items()[2].dim, 1.0f);

  toggle.SetInteractable(false);
  const std::vector<Colour> disabled = Fills();
  ASSERT_EQ(disabled.size(), 3u);
  EXPECT_FLOAT_EQ(disabled[0].a, enabled[0].a * kDisabledAlpha) << "its own image";
  EXPECT_FLOAT_EQ(disabled[1].a, enabled[1].a * kDisabledAlpha) << "its plate";
  // The knob starts at alpha 0.5, which shows that the dimming multiplies the alpha and does not
  // replace it.
  EXPECT_FLOAT_EQ(disabled[2].a, enabled[2].a * kDisabledAlpha) << "a child's image";
  EXPECT_FLOAT_EQ(list.Items()[2].dim, kDisabledAlpha) << "its caption";
}

}  // namespace
}  // namespace vorlune

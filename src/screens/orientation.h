// The two shapes of the logical screen. The layout is built for the portrait screen; in a landscape window
// the arrangement moves the elements it built: the board takes the height with the title, the score, the turn
// hint and the menu opener beside it, and every full-screen page (the menu panel and the screens it opens)
// flows into two columns. Going back to portrait puts every moved element back where the layout built it.
//
// The pass works on what the layout already has: the game screen's elements by their names, the pages by
// their shape (a direct child of the game screen as large as the screen). A page keeps what sits at its top
// and bottom edges there and splits the rest, by height, into a left and a right column, so that controls a
// page gains later find their place without a change here.
#pragma once

#include <vector>

#include "platform/element.h"
#include "platform/scene.h"

namespace vorlune {

enum class Orientation { Portrait, Landscape };

// Landscape when the window is wider than it is tall; a square (or empty) window shows the portrait screen.
Orientation OrientationOf(int windowWidth, int windowHeight);

// The logical screen of each orientation: 1080 x 1920 and 1920 x 1080 units.
Vec2 LogicalScreenSize(Orientation orientation);

class ScreenArrangement {
 public:
  // The scene holds the built layout; it starts in portrait.
  explicit ScreenArrangement(Scene& scene) : scene_(&scene) {}

  // Moves the layout into the orientation (nothing happens when it is there already). Only positions, sizes
  // and scales change: no element is made, removed, shown or hidden, so a game, a countdown, an open screen
  // or a held control carries on as it was.
  void Apply(Orientation orientation);
  Orientation Current() const { return current_; }
  Vec2 ScreenSize() const { return LogicalScreenSize(current_); }

 private:
  struct Placement {
    Element* element;
    Vec3 position;
    Vec2 size;
    float scale;
  };

  // Records the element's portrait placement before its first change.
  void Keep(Element& element);
  void ToLandscape();
  void ArrangeGameScreen(Element& screen);
  void ArrangePage(Element& page);
  void CoverScreen(Element& element, float scale);
  void RestorePortrait();

  Scene* scene_;
  Orientation current_ = Orientation::Portrait;
  std::vector<Placement> portrait_;
};

}  // namespace vorlune

// The building blocks that every screen of the layout is made of: boxes, labels, captioned controls, sliders
// and the full-screen panels that the menu opens. Only the screen builders use them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/colour.h"
#include "platform/components.h"
#include "platform/element.h"

namespace vorlune::layout {

inline constexpr Colour kBackground{0.07f, 0.07f, 0.10f, 1.0f};
inline constexpr Colour kPanel{0.12f, 0.12f, 0.17f, 1.0f};
inline constexpr Colour kCentre{0.16f, 0.16f, 0.20f, 1.0f};
inline constexpr Colour kText{0.95f, 0.95f, 0.97f, 1.0f};
inline constexpr Colour kControl{0.25f, 0.25f, 0.32f, 1.0f};
inline constexpr Colour kDim{0.55f, 0.55f, 0.62f, 1.0f};  // secondary texts, unselected choices

// The type scale: every text of the screens is set in one of these sizes.
inline constexpr float kDisplayFont = 110.0f;  // the game's name, the round number, the badges
inline constexpr float kTitleFont = 84.0f;     // a screen's title, a question
inline constexpr float kHeadingFont = 48.0f;   // a section's heading, a control's caption
inline constexpr float kBodyFont = 44.0f;      // rows, values, texts to read
inline constexpr float kSmallFont = 42.0f;     // secondary texts: hints, descriptions, long captions

// The vertical rhythm of a screen the menu opens: its title, the rows under it, its close control.
inline constexpr float kScreenTitleY = -800.0f;
inline constexpr float kFirstRowY = -620.0f;  // the centre of the first row under the title
inline constexpr float kRowStep = 120.0f;     // from one row of a list to the next
inline constexpr float kCloseY = 840.0f;
inline constexpr Vec2 kCloseSize{600, 150};

// Room kept between a text and the edges of the plate it sits on (half of it above and below).
inline constexpr float kTextInset = 18.0f;
// The box of a text on a plate of the given size.
Vec2 TextBoxOn(Vec2 plate);

// "field[i]": the name of an array entry's element.
std::string Indexed(const char* field, int i);

// A child element with its centre at `position` (relative to the parent's centre) and its size.
Element& Box(Element& parent, std::string name, Vec3 position, Vec2 size);

// A label with a fixed text (numbers, names, values the code writes). Its box is one line of the font size
// high and as wide as its parent leaves room for (a screen line at most); labels on round or offset plates
// set their own.
TextLabel& Label(Element& parent, std::string name, Vec3 position, float fontSize, std::string text = {});

// A label that follows the language: its text is the key's text in the current language.
TextLabel& Caption(Element& parent, std::string name, Vec3 position, float fontSize, std::string_view key,
                   Colour colour = kText);

// The lit look of an element's image (LitLook): a child of the same size and shape, hidden. Build it right
// after the element's own image, so that it lies under the element's captions.
Element& LitFace(Element& element, std::string name);

// The pressed look of a control (the element holds its image and its control): its face lit while held.
Element& PressedLook(Element& control);

// A button's symbol (KeySymbols) on one of its faces: a hidden child `size` across, centred, drawn in
// MarkColour of the face (MarkLook). On a button, build the one on its own face before its lit faces, which
// cover it, and one on each lit face.
Element& Symbol(Element& face, float size);

// A touch control bound to an operation, with a fixed caption or a translated one.
Element& Button(Element& parent, std::string name, Vec3 position, Vec2 size, const std::string& caption,
                std::string operation, std::function<void()> onPress);
Element& CaptionButton(Element& parent, std::string name, Vec3 position, Vec2 size, std::string_view key,
                       std::string operation, std::function<void()> onPress, float fontSize = kHeadingFont);
// The same with the argument its operation is called with (the runner's `call OPERATION ARG` finds it by
// both).
Element& CaptionButton(Element& parent, std::string name, Vec3 position, Vec2 size, std::string_view key,
                       std::string operation, std::string argument, std::function<void()> onPress,
                       float fontSize = kHeadingFont);

// A slider with its track; `onChanged` runs when the player moves it.
Slider& SliderControl(Element& parent, std::string name, Vec3 position, float min, float max,
                      std::function<void()> onChanged, bool wholeNumbers = true);

// A screen over the whole game screen, hidden until its control opens it, with its translated title at the
// top and a close control at the bottom (bound to "Close_<name>"), which the back key presses too.
Element& Screen(Element& parent, std::string name, std::string_view titleKey);

}  // namespace vorlune::layout

// The colour picker dialog: a platform component that edits one colour and reports it through two callbacks.
//
// The component sits on an element that is active while its screen is; its visible form (`dialog`) shows only
// while an edit is open. The player edits the colour with the hue, saturation, value and alpha sliders and
// ends the edit with the done or cancel control. Every colour handed to a callback carries 8 bits per
// channel, alpha included.
#pragma once

#include <functional>
#include <string_view>

#include "platform/colour.h"
#include "platform/components.h"
#include "platform/element.h"

namespace vorlune {

class Scene;

class ColourPicker : public ComponentOf<ColourPicker> {
 public:
  using ColourCallback = std::function<void(const Colour&)>;

  // Opens the first active dialog of the scene. With no dialog there, writes an error line to the console log
  // and returns false.
  static bool Open(const Scene& scene, const Colour& startColour, std::string_view title,
                   ColourCallback onChange, ColourCallback onFinish, bool allowAlpha);

  // Shows the title and the starting colour (the alpha slider only when alpha may be edited), reports the
  // starting colour to `onChange` once and returns true. While an edit is open, finishes it as done does and
  // returns false without opening.
  bool Open(const Colour& startColour, std::string_view title, ColourCallback onChange,
            ColourCallback onFinish, bool allowAlpha);

  bool IsOpen() const { return open_; }
  const Colour& EditedColour() const { return edited_; }

  // The player's edits (the sliders arrive here; tools may set a whole colour). Nothing happens while closed.
  void Edit(const Colour& colour);
  void EditFromSliders();
  // Reports the edited colour to `onChange`, then to `onFinish`, and closes.
  void Done();
  // Goes back to the starting colour, then acts as Done.
  void Cancel();

  // Configured by the layout.
  Element* dialog = nullptr;  // the visible form, hidden while closed
  TextLabel* title = nullptr;
  Image* swatch = nullptr;          // the edited colour, alpha included
  Slider* sldHue = nullptr;         // 0..360 degrees
  Slider* sldSaturation = nullptr;  // 0..1
  Slider* sldValue = nullptr;       // 0..1
  Slider* sldAlpha = nullptr;       // 0..1
  Element* alphaControl = nullptr;  // shown only when alpha may be edited

 private:
  void ShowEdited();

  Colour start_;
  Colour edited_;
  ColourCallback onChange_;
  ColourCallback onFinish_;
  bool open_ = false;
};

// Hue (degrees, 0..360), saturation and value (0..1) of a colour and back; alpha passes through.
struct Hsv {
  float h = 0.0f;
  float s = 0.0f;
  float v = 0.0f;
};
Hsv ToHsv(const Colour& c);
Colour FromHsv(const Hsv& hsv, float alpha);

}  // namespace vorlune

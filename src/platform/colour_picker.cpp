/*
 * Converts colours between RGB and hue, saturation and value, and runs the picker's edit from
 * opening to closing. Open stores the starting colour and both callbacks, the edit methods replace
 * the current colour and report it, and Done ends the edit. Cancel restores the start and ends
 * through Done, so both callbacks then receive the starting colour.
 */
#include "platform/colour_picker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/scene.h"

namespace vorlune {

Hsv ToHsv(const Colour& c) {
  const float max = std::max({c.r, c.g, c.b});
  const float min = std::min({c.r, c.g, c.b});
  const float delta = max - min;
  Hsv out{0.0f, max > 0.0f ? delta / max : 0.0f, max};
  // Greys stop here with hue 0, since the sector formulas below divide by delta.
  if (delta <= 0.0f) return out;
  float h = 0.0f;
  if (max == c.r) {
    // The red sector runs from -1 to 1, and a negative result is moved up a full turn below: (1,
    // 0, 0.5) gives -0.5, then -30 and finally 330 degrees.
    h = std::fmod((c.g - c.b) / delta, 6.0f);
  } else if (max == c.g) {
    h = (c.b - c.r) / delta + 2.0f;
  } else {
    h = (c.r - c.g) / delta + 4.0f;
  }
  out.h = h * 60.0f;
  if (out.h < 0.0f) out.h += 360.0f;
  return out;
}

Colour FromHsv(const Hsv& hsv, float alpha) {
  // 360 wraps to 0, so h stays below 6 and the default case is left to sector 5.
  const float h = std::fmod(std::clamp(hsv.h, 0.0f, 360.0f), 360.0f) / 60.0f;
  const float s = std::clamp(hsv.s, 0.0f, 1.0f);
  const float v = std::clamp(hsv.v, 0.0f, 1.0f);
  const float c = v * s;
  // At hue 90 with full saturation and value, h is 1.5 and x is 0.5, so sector 1 gives (0.5, 1,
  // 0).
  const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
  const float m = v - c;
  float r = 0.0f, g = 0.0f, b = 0.0f;
  switch (static_cast<int>(h)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return {r + m, g + m, b + m, alpha};
}

bool ColourPicker::Open(const Scene& scene, const Colour& startColour, std::string_view title,
                        ColourCallback onChange, ColourCallback onFinish, bool allowAlpha) {
  ColourPicker* picker = scene.FirstActive<ColourPicker>();
  if (picker == nullptr) {
    scene.Services().console.Error("No colour picker dialog on the screen: cannot open \"" +
                                   std::string(title) + "\"");
    return false;
  }
  return picker->Open(startColour, title, std::move(onChange), std::move(onFinish), allowAlpha);
}

bool ColourPicker::Open(const Colour& startColour, std::string_view titleText, ColourCallback onChange,
                        ColourCallback onFinish, bool allowAlpha) {
  if (open_) {
    Done();
    return false;
  }
  start_ = Quantised(startColour);
  edited_ = start_;
  onChange_ = std::move(onChange);
  onFinish_ = std::move(onFinish);
  open_ = true;
  if (title != nullptr) title->SetText(std::string(titleText));
  if (alphaControl != nullptr) alphaControl->SetActive(allowAlpha);
  ShowEdited();
  if (dialog != nullptr) dialog->SetActive(true);
  if (onChange_) onChange_(edited_);
  return true;
}

void ColourPicker::Edit(const Colour& colour) {
  if (!open_) return;
  edited_ = Quantised(colour);
  ShowEdited();
  if (onChange_) onChange_(edited_);
}

// Leaves the sliders alone instead of calling ShowEdited: at saturation 0 the colour converts back
// to hue 0, and the hue slider would jump from where the player put it.
void ColourPicker::EditFromSliders() {
  if (!open_ || sldHue == nullptr || sldSaturation == nullptr || sldValue == nullptr) return;
  const float alpha = sldAlpha != nullptr ? sldAlpha->Value() : edited_.a;
  edited_ = Quantised(FromHsv({sldHue->Value(), sldSaturation->Value(), sldValue->Value()}, alpha));
  if (swatch != nullptr) swatch->SetColour(edited_);
  if (onChange_) onChange_(edited_);
}

void ColourPicker::Done() {
  if (!open_) return;
  // The callbacks may open the dialog again: this edit is over before they run.
  open_ = false;
  const Colour finished = edited_;
  const ColourCallback onChange = std::move(onChange_);
  const ColourCallback onFinish = std::move(onFinish_);
  // A moved-from std::function is in an unspecified state, so both are emptied explicitly, and
  // before the calls, which may store new callbacks through Open.
  onChange_ = nullptr;
  onFinish_ = nullptr;
  if (onChange) onChange(finished);
  if (onFinish) onFinish(finished);
  // A callback that reopened the dialog has set open_ again, and the form must then stay visible.
  if (!open_ && dialog != nullptr) dialog->SetActive(false);
}

void ColourPicker::Cancel() {
  if (!open_) return;
  edited_ = start_;
  ShowEdited();
  Done();
}

void ColourPicker::ShowEdited() {
  // The sliders follow the colour without reporting it again.
  const Hsv hsv = ToHsv(edited_);
  if (sldHue != nullptr) sldHue->SetValueWithoutNotify(hsv.h);
  if (sldSaturation != nullptr) sldSaturation->SetValueWithoutNotify(hsv.s);
  if (sldValue != nullptr) sldValue->SetValueWithoutNotify(hsv.v);
  if (sldAlpha != nullptr) sldAlpha->SetValueWithoutNotify(edited_.a);
  if (swatch != nullptr) swatch->SetColour(edited_);
}

}  // namespace vorlune

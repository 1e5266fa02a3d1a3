#include "platform/components.h"

#include <algorithm>
#include <cmath>

#include "platform/scene.h"

namespace vorlune {

namespace {
SceneObserver* ObserverOf(const Component& c) {
  return c.GetScene().Observer();
}
}  // namespace

void Image::SetColour(const Colour& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  if (SceneObserver* o = ObserverOf(*this)) o->OnColourChanged(GetElement(), colour_);
}

void TextLabel::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (SceneObserver* o = ObserverOf(*this)) o->OnTextChanged(GetElement(), text_);
}

void TextLabel::SetColour(const Colour& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  if (SceneObserver* o = ObserverOf(*this)) o->OnColourChanged(GetElement(), colour_);
}

float Slider::Normalise(float value) const {
  float v = std::clamp(value, min_, max_);
  if (wholeNumbers_) v = std::round(v);
  return v;
}

void Slider::SetValue(float value) {
  const float v = Normalise(value);
  if (v == value_) return;
  value_ = v;
  if (onValueChanged) onValueChanged(value_);
}

void Slider::SetValueWithoutNotify(float value) {
  value_ = Normalise(value);
}

void Toggle::SetOn(bool on) {
  if (on == on_) return;
  on_ = on;
  if (on_ && group != nullptr) group->SwitchOffAllBut(*this);
  if (onValueChanged) onValueChanged(on_);
}

void Toggle::Choose() {
  on_ = true;
  if (group != nullptr) group->SwitchOffAllBut(*this);
  if (onValueChanged) onValueChanged(true);
}

void Control::Press() {
  if (interactable_ && IsActive() && onPress_) onPress_();
}

void Control::Release() {
  if (interactable_ && IsActive() && onRelease_) onRelease_();
}

void AudioOutput::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume) const {
  if (clip) GetScene().Services().audio.Play(clip, volume);
}

}  // namespace vorlune

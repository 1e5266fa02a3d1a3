/*
 * Assembles screen parts as child elements: Box makes the bare child, and the other helpers add
 * images, controls and texts to it. Text goes through Label, which Caption extends with a
 * translation key. Sibling order matters throughout, because a lit face has to be added after the
 * element's own image and before its captions. Faces and symbols start hidden, and so does a whole
 * screen.
 */
#include "screens/layout_parts.h"

#include <algorithm>
#include <cassert>

#include "game/game_manager.h"
#include "i18n/text_keys.h"
#include "i18n/translatable_text.h"
#include "screens/layout.h"
#include "screens/navigation.h"

namespace vorlune::layout {

std::string Indexed(const char* field, int i) {
  return std::string(field) + "[" + std::to_string(i) + "]";
}

Element& Box(Element& parent, std::string name, Vec3 position, Vec2 size) {
  Element& e = parent.AddChild(std::move(name));
  e.position = position;
  e.size = size;
  return e;
}

// Takes the inset off both sides but only once off the height, so a 600 by 150 plate gives a 564
// by 132 text box. A plate smaller than the inset gives zero, not a negative size.
Vec2 TextBoxOn(Vec2 plate) {
  return {std::max(0.0f, plate.x - 2.0f * kTextInset), std::max(0.0f, plate.y - kTextInset)};
}

// A parent 600 wide gives a 564 wide label, one 1080 wide is capped at 1000, and a parent of zero
// width also gets 1000.
TextLabel& Label(Element& parent, std::string name, Vec3 position, float fontSize, std::string text) {
  // As wide as its parent leaves room for, when that is narrower than a screen line.
  const float width = parent.size.x > 0.0f ? std::min(TextBoxOn(parent.size).x, 1000.0f) : 1000.0f;
  Element& e = Box(parent, std::move(name), position, {width, fontSize * 1.4f});
  return e.Add<TextLabel>(std::move(text), fontSize, kText);
}

TextLabel& Caption(Element& parent, std::string name, Vec3 position, float fontSize, std::string_view key,
                   Colour colour) {
  TextLabel& label = Label(parent, std::move(name), position, fontSize);
  label.SetColour(colour);
  // The label starts empty; its text comes from the key, which is copied into a string here, so
  // the view need not outlive the call.
  MakeTranslatable(label, std::string(key), &GameManager::GameLanguageChanged, true);
  return label;
}

// The element must already hold its Image, since colour and shape are taken from it, and its final
// size, which is copied once.
Element& LitFace(Element& element, std::string name) {
  const Image* image = element.Get<Image>();
  assert(image != nullptr);
  Element& face = Box(element, std::move(name), {}, element.size);
  face.Add<Image>(LitColour(image->GetColour()), image->GetShape());
  face.Add<LitLook>();
  face.SetActive(false);
  return face;
}

Element& PressedLook(Element& control) {
  Control* c = control.Get<Control>();
  assert(c != nullptr);
  Element& look = LitFace(control, control.Name() + "_pressed");
  // The control keeps a plain pointer to the look, which is a child of the control's own element.
  c->pressedLook = &look;
  return look;
}

Element& Symbol(Element& face, float size) {
  const Image* image = face.Get<Image>();
  assert(image != nullptr);
  Element& symbol = Box(face, face.Name() + "_symbol", {}, {size, size});
  symbol.Add<Image>(MarkColour(image->GetColour()), Image::Shape::Circle);
  symbol.Add<MarkLook>();
  symbol.SetActive(false);
  return symbol;
}

Element& Button(Element& parent, std::string name, Vec3 position, Vec2 size, const std::string& caption,
                std::string operation, std::function<void()> onPress) {
  Element& e = Box(parent, std::move(name), position, size);
  e.Add<Image>(kControl, Image::Shape::RoundedRectangle);
  e.Add<Control>(std::move(operation), std::move(onPress));
  // Needs the image and control added above, and comes before the caption so that the lit face
  // does not cover the text.
  PressedLook(e);
  // Label makes a box one line high; this widens it to the whole plate less the inset.
  Label(e, e.Name() + "_caption", {}, kHeadingFont, caption).GetElement().size = TextBoxOn(size);
  return e;
}

Element& CaptionButton(Element& parent, std::string name, Vec3 position, Vec2 size, std::string_view key,
                       std::string operation, std::function<void()> onPress, float fontSize) {
  return CaptionButton(parent, std::move(name), position, size, key, std::move(operation), std::string(),
                       std::move(onPress), fontSize);
}

Element& CaptionButton(Element& parent, std::string name, Vec3 position, Vec2 size, std::string_view key,
                       std::string operation, std::string argument, std::function<void()> onPress,
                       float fontSize) {
  Element& e = Box(parent, std::move(name), position, size);
  e.Add<Image>(kControl, Image::Shape::RoundedRectangle);
  e.Add<Control>(std::move(operation), std::move(onPress), std::function<void()>{}, std::move(argument));
  PressedLook(e);
  Caption(e, e.Name() + "_caption", {}, fontSize, key).GetElement().size = TextBoxOn(size);
  return e;
}

Slider& SliderControl(Element& parent, std::string name, Vec3 position, float min, float max,
                      std::function<void()> onChanged, bool wholeNumbers) {
  Element& e = Box(parent, std::move(name), position, {860, 110});
  e.Add<Image>(kControl, Image::Shape::RoundedRectangle);
  Slider& slider = e.Add<Slider>(min, max, wholeNumbers);
  // The new value is dropped, so the callback has to read it from the slider.
  slider.onValueChanged = [fn = std::move(onChanged)](float) { fn(); };
  return slider;
}

Element& Screen(Element& parent, std::string name, std::string_view titleKey) {
  Element& screen = Box(parent, std::move(name), {}, {kScreenWidth, kScreenHeight});
  screen.Add<Image>(kPanel);
  Caption(screen, screen.Name() + "_title", {0, kScreenTitleY, 0}, kTitleFont, titleKey);
  Element* self = &screen;
  Element& close =
      CaptionButton(screen, screen.Name() + "_close", {0, kCloseY, 0}, kCloseSize, text_keys::kClose,
                    "Close_" + screen.Name(), [self] { self->SetActive(false); });
  // The back key shares the close button's control, so both run the same operation.
  screen.Add<ScreenLayer>().back = close.Get<Control>();
  // Hidden only once its children are built; the close control hides it again through the captured
  // pointer.
  screen.SetActive(false);
  return screen;
}

}  // namespace vorlune::layout

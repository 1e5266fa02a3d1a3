/*
 * Tests a colour dialog that edits one colour at a time and reports through two callbacks, one for
 * each change and one for the finish. The fixture builds the dialog's elements by hand on a
 * headless platform and wires the sliders back to the picker, so moving a slider runs the same
 * path as a direct edit. Callbacks write their colours as hex into one list, which lets the tests
 * check values and order together. The last test covers the rounding to 8 bits and the hue
 * conversion on which those values rest.
 */
#include "platform/colour_picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/scene.h"

namespace vorlune {
namespace {

// Divides by 255 to give the float that stands for each byte, so results rounded to 8 bits can be
// compared for exact equality.
Colour Bytes(int r, int g, int b, int a = 255) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          static_cast<float>(a) / 255.0f};
}

// A dialog with the controls the layout gives it, and callbacks that record what they receive.
class ColourPickerTest : public ::testing::Test {
 protected:
  // The picker sits on the host element, not on the dialog, so it stays active while the dialog it
  // shows and hides is off. The dialog is switched off before the scene loads and so starts
  // closed.
  ColourPickerTest() : scene(hp.Services(), 1), observer(hp.trace) {
    hp.Attach(scene);
    scene.SetObserver(&observer);
    Element& host = scene.AddRoot("colourPicker");
    picker = &host.Add<ColourPicker>();
    Element& dialog = host.AddChild("colourDialog");
    picker->dialog = &dialog;
    picker->title = &dialog.Add<TextLabel>();
    picker->swatch = &dialog.AddChild("swatch").Add<Image>();
    picker->sldHue = &Slider(dialog, "sldHue", 360.0f);
    picker->sldSaturation = &Slider(dialog, "sldSaturation", 1.0f);
    picker->sldValue = &Slider(dialog, "sldValue", 1.0f);
    Element& alpha = dialog.AddChild("alphaControl");
    picker->sldAlpha = &Slider(alpha, "sldAlpha", 1.0f);
    picker->alphaControl = &alpha;
    dialog.SetActive(false);
    scene.Load();
  }

  // The return type is qualified because this method's own name hides the class inside the
  // fixture. The callback ignores the new value: the picker takes the colour from the sliders it
  // was given above.
  vorlune::Slider& Slider(Element& parent, const std::string& name, float max) {
    auto& s = parent.AddChild(name).Add<vorlune::Slider>(0.0f, max, false);
    s.onValueChanged = [this](float) { picker->EditFromSliders(); };
    return s;
  }

  // Both callbacks write to the same list, so it also shows that a change comes before the finish.
  // Returns whether the dialog opened.
  bool Open(const Colour& start, bool allowAlpha = true) {
    return picker->Open(
        start, "Button 2 color", [this](const Colour& c) { calls.push_back("change " + ToHexRgba(c)); },
        [this](const Colour& c) { calls.push_back("finish " + ToHexRgba(c)); }, allowAlpha);
  }

  // Declared first because the scene and the observer are built from it, and members are
  // initialised in order of declaration.
  HeadlessPlatform hp;
  Scene scene;
  TraceObserver observer;
  ColourPicker* picker = nullptr;
  std::vector<std::string> calls;
};

// With the host switched off, opening through the scene must return false without running either
// callback, and log a single error that names the title asked for.
TEST_F(ColourPickerTest, WithoutADialogNothingOpensAndTheConsoleSaysWhy) {
  picker->GetElement().SetActive(false);  // its screen is hidden
  bool called = false;
  const bool opened = ColourPicker::Open(
      scene, Bytes(1, 2, 3), "Button 0 color", [&](const Colour&) { called = true; },
      [&](const Colour&) { called = true; }, true);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(called);
  ASSERT_EQ(hp.trace.Matching("console error").size(), 1u);
  EXPECT_NE(hp.trace.Matching("console error")[0].find("Button 0 color"), std::string::npos);
}

TEST_F(ColourPickerTest, OpeningShowsTitleAndStartingColourAndReportsItOnceAt8Bits) {
  const Colour start{0.3012f, 0.5004f, 0.7002f, 1.0f};  // between bytes: the dialog works at 8 bits
  EXPECT_TRUE(ColourPicker::Open(
      scene, start, "Button 2 color", [this](const Colour& c) { calls.push_back("change " + ToHexRgba(c)); },
      [this](const Colour& c) { calls.push_back("finish " + ToHexRgba(c)); }, true));
  EXPECT_TRUE(picker->IsOpen());
  EXPECT_TRUE(picker->dialog->ActiveSelf());
  EXPECT_TRUE(picker->alphaControl->ActiveSelf());
  EXPECT_EQ(picker->title->GetText(), "Button 2 color");
  // The start rounds to these bytes: 0.3012 * 255 = 76.8 gives 77, 0.5004 * 255 = 127.6 gives 128
  // and 0.7002 * 255 = 178.6 gives 179, which is 4D80B3 in hex.
  EXPECT_EQ(picker->swatch->GetColour(), Bytes(77, 128, 179));
  EXPECT_EQ(picker->EditedColour(), Bytes(77, 128, 179));
  // A single entry shows that setting the sliders to the start does not come back as further
  // changes.
  EXPECT_EQ(calls, (std::vector<std::string>{"change 4D80B3FF"}));
  // Blue is the largest channel, so the hue is 60 * (4 + (77 - 128) / 102) = 210 degrees.
  EXPECT_NEAR(picker->sldHue->Value(), 210.0f, 0.01f);  // the sliders show the start
}

TEST_F(ColourPickerTest, AlphaControlShowsOnlyWhenAlphaMayBeEdited) {
  Open(Bytes(10, 20, 30), false);
  EXPECT_FALSE(picker->alphaControl->ActiveSelf());
  // The first edit has to be closed, because opening during an edit would finish that one and open
  // nothing.
  picker->Done();
  Open(Bytes(10, 20, 30), true);
  EXPECT_TRUE(picker->alphaControl->ActiveSelf());
}

TEST_F(ColourPickerTest, SliderEditsReportQuantisedColoursAndDoneReportsThenFinishesAndCloses) {
  Open(Bytes(255, 0, 0));
  picker->sldValue->SetValue(0.5f);  // 127.5 rounds to the even 128
  picker->sldAlpha->SetValue(0.25f);
  picker->Done();
  // One change each for the opening, the value slider and the alpha slider (0.25 * 255 = 63.75,
  // rounded to 64, hex 40). Done then reports the final colour once more before it finishes with
  // it.
  EXPECT_EQ(calls, (std::vector<std::string>{"change FF0000FF", "change 800000FF", "change 80000040",
                                             "change 80000040", "finish 80000040"}));
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_FALSE(picker->dialog->ActiveSelf());
  // Closed: further moves and controls do nothing.
  picker->sldValue->SetValue(1.0f);
  picker->Done();
  picker->Cancel();
  EXPECT_EQ(calls.size(), 5u);
}

// A caller needs no separate handling for a cancel: it receives the starting colour as a change
// and then as the finish, so whatever it applied during the edit is overwritten.
TEST_F(ColourPickerTest, CancelGoesBackToTheStartingColourThenActsAsDone) {
  Open(Bytes(51, 102, 153));
  picker->Edit(Bytes(1, 2, 3, 4));
  picker->Cancel();
  EXPECT_EQ(calls, (std::vector<std::string>{"change 336699FF", "change 01020304", "change 336699FF",
                                             "finish 336699FF"}));
  EXPECT_EQ(picker->swatch->GetColour(), Bytes(51, 102, 153));
  EXPECT_FALSE(picker->dialog->ActiveSelf());
}

TEST_F(ColourPickerTest, OpeningWhileOpenFinishesTheEditInProgressAndDoesNotOpen) {
  Open(Bytes(0, 0, 255));
  picker->Edit(Bytes(9, 9, 9));
  // Drops the reports of the first opening and the edit, so the list below holds only what the
  // second call to Open causes.
  calls.clear();
  EXPECT_FALSE(Open(Bytes(255, 255, 255)));
  // The colour of the refused opening is not reported to anyone; a caller that still wants it
  // edited has to open again.
  EXPECT_EQ(calls, (std::vector<std::string>{"change 090909FF", "finish 090909FF"}));
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_FALSE(picker->dialog->ActiveSelf());
}

// The picker must count as closed before it calls the finish callback, or the inner Open would be
// refused. It must also not hide the dialog after the callback, or the second edit would vanish.
TEST_F(ColourPickerTest, AFinishCallbackMayOpenTheNextEdit) {
  bool reopened = false;
  picker->Open(
      Bytes(1, 1, 1), "first", [](const Colour&) {},
      [&](const Colour&) {
        // The result is stored after the inner Open has brought in new callbacks, so the one
        // running here must stay alive until it returns.
        reopened = picker->Open(
            Bytes(2, 2, 2), "second", [](const Colour&) {}, [](const Colour&) {}, true);
      },
      true);
  picker->Done();
  EXPECT_TRUE(reopened);
  EXPECT_TRUE(picker->IsOpen());
  EXPECT_TRUE(picker->dialog->ActiveSelf());
  EXPECT_EQ(picker->title->GetText(), "second");
}

TEST(ColourQuantising, RoundsEachChannelToABytePlusAlphaAndSurvivesHsv) {
  // Channels out of range are clamped, -1 to 0 and 2 to 1, and NaN becomes 0.
  EXPECT_EQ(Quantised({0.5f, -1.0f, 2.0f, NAN}), (Colour{128.0f / 255.0f, 0.0f, 1.0f, 0.0f}));
  // 1.5 goes up to 2 and 2.5 goes down to 2, so both channels read 02.
  EXPECT_EQ(ToHexRgba({0.5f, 1.5f / 255.0f, 2.5f / 255.0f, 1.0f}), "800202FF");  // ties to even
  // Every 8-bit colour comes back from hue, saturation and value as the same bytes.
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 17) {
      for (int b = 0; b < 256; b += 51) {
        const Colour c = Bytes(r, g, b, 128);
        EXPECT_EQ(Quantised(FromHsv(ToHsv(c), c.a)), c) << r << " " << g << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace vorlune

// The player's input as every front end posts it: its script form, its delivery in the frame's input step on
// the tree as that frame has it, the background, the window's shape; and a recorded session read back by the
// runner.
#include "screens/player_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "game_fixture.h"
#include "platform/screen_geometry.h"
#include "screens/session_recorder.h"
#include "services/desktop_backends.h"
#include "sim/runner.h"
#include "support/temp_folder.h"

namespace vorlune {
namespace {

namespace fs = std::filesystem;
using Kind = InputEvent::Kind;
using testing::TempFolder;

// Splitting at whitespace drops the gaps, so an empty line gives no words. This suits events, none
// of whose words contains a space.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

TEST(InputEventScript, EveryEventReadsBackAsItWasWritten) {
  // The values sit at the edges of what a script line must carry: a negative id, an id wider than
  // 32 bits, and floats that need nine digits or lie near the ends of their range.
  const InputEvent events[] = {
      InputEvent::Pointer(Kind::PointerDown, -1, {313.497833f, 626.908508f}),
      InputEvent::Pointer(Kind::PointerMove, 1LL << 40, {0.1f, 1e-40f}),  // a subnormal coordinate too
      InputEvent::Pointer(Kind::PointerUp, 0, {-3.0e38f, 1079.99994f}),
      InputEvent::Of(Kind::LetGo),
      InputEvent::Pointer(Kind::PointerCancel, 7, {}),
      InputEvent::Key(Kind::KeyDown, NavKey::Button0),
      InputEvent::Key(Kind::KeyUp, NavKey::Enter),
      InputEvent::Key(Kind::KeyDown, NavKey::Back),
      InputEvent::Of(Kind::Background),
      InputEvent::Of(Kind::Foreground),
      InputEvent::ShapeOf(Orientation::Landscape),
      InputEvent::ShapeOf(Orientation::Portrait),
  };
  for (const InputEvent& event : events) {
    const std::string line = ToScriptLine(event);
    SCOPED_TRACE(line);
    const auto back = FromScriptWords(Words(line));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kind, event.kind);
    EXPECT_EQ(back->pointer, event.pointer);
    EXPECT_EQ(back->point, event.point);  // bit for bit
    // Key and orientation are not compared field by field above; writing the event again covers
    // them, since a lost one would change the line.
    EXPECT_EQ(ToScriptLine(*back), line);
  }
  // Pins the written form itself, because the round trip would still pass if writer and reader
  // changed together.
  EXPECT_EQ(ToScriptLine(events[0]), "pointer down -1 313.497833 626.908508");
}

TEST(InputEventScript, MalformedEventsAreRefused) {
  // Covers missing, surplus and unknown words, and numbers out of range: 1e50 is beyond a float,
  // and the twenty-digit id is beyond 64 bits.
  for (const char* line :
       {"pointer down 1 2", "pointer down x 1 2", "pointer down 1 nan 2", "pointer down 1 1e50 2",
        "pointer down 1 2 3 4", "pointer press 1 2 3", "pointer down 99999999999999999999 1 2",
        "pointer cancel now", "pointer cancel 1 2", "key down space", "key press centre", "key down",
        "orientation square", "background now"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(FromScriptWords(Words(line)).has_value());
  }
}

// The whole layout, with the player's input on it.
class PlayerInputTest : public testing::GameFixture {
 protected:
  PlayerInputTest() {
    Boot();
    input = std::make_unique<PlayerInput>(scene);
  }
  // Worked out from the arrangement of the moment, so a point taken before a shape change is stale
  // after it. The name must exist in the scene, as the result is dereferenced at once.
  Vec2 Centre(const std::string& name) const {
    return BoxOnScreen(*scene.FindByName(name), input->Arrangement().ScreenSize()).centre;
  }
  Control& ControlOf(const std::string& name) { return *Named(name).Get<Control>(); }

  // A pointer, so that it can be built after Boot() in the constructor's body. As a member of the
  // derived class it is destroyed before the fixture's base part.
  std::unique_ptr<PlayerInput> input;
};

TEST_F(PlayerInputTest, APointerIsDeliveredInTheNextFrameAndHitsTheTreeAsThatFrameHasIt) {
  Wait(1.0);
  Control& button = ControlOf("gameButtons[0]");
  input->Post(InputEvent::Pointer(Kind::PointerDown, 7, Centre("gameButtons[0]")));
  EXPECT_FALSE(button.Held()) << "delivered before the frame";
  Wait(1.0 / 60);
  EXPECT_TRUE(button.Held());
  input->Post(InputEvent::Pointer(Kind::PointerUp, 7, Centre("gameButtons[0]")));
  Wait(1.0 / 60);
  EXPECT_FALSE(button.Held());

  // Posted while the board was on top, delivered after the menu opened over it: the menu takes it.
  input->Post(InputEvent::Pointer(Kind::PointerDown, 8, Centre("gameButtons[0]")));
  // Opened between Post and the frame on purpose: if the hit were decided when posting, the button
  // would be pressed.
  Named("panel_Menu").SetActive(true);
  Wait(1.0 / 60);
  EXPECT_FALSE(button.Held());
  // Pointer 8 never gets an up event, so this also shows that a press landing on the menu leaves
  // no pointer held.
  EXPECT_EQ(input->Router().HeldPointers(), 0u);
}

TEST_F(PlayerInputTest, TheBackgroundLetsGoOfEverythingAndStandsStillUntilTheForeground) {
  Wait(1.0);
  // One control is held by a pointer and the other by a key, so both ways of holding are seen to
  // let go.
  Control& pointerHeld = ControlOf("gameButtons[0]");
  Control& keyHeld = ControlOf("gameButtons[3]");
  input->Post(InputEvent::Pointer(Kind::PointerDown, 1, Centre("gameButtons[0]")));
  input->Post(InputEvent::Key(Kind::KeyDown, NavKey::Button3));
  Wait(1.0 / 60);
  ASSERT_TRUE(pointerHeld.Held());
  ASSERT_TRUE(keyHeld.Held());

  input->Post(InputEvent::Of(Kind::Background));
  Wait(1.0 / 60);
  EXPECT_FALSE(pointerHeld.Held());
  EXPECT_FALSE(keyHeld.Held());
  EXPECT_TRUE(input->InBackground());
  // Read after the frame that delivered the background event, so any later difference is time that
  // passed while away.
  const double frozen = scene.Time();
  input->Post(InputEvent::Key(Kind::KeyDown, NavKey::Button3));  // no input while away
  Wait(0.5);
  EXPECT_EQ(scene.Time(), frozen);
  EXPECT_FALSE(keyHeld.Held());

  input->Post(InputEvent::Of(Kind::Foreground));
  Wait(1.0 / 60);  // delivered; the frame itself stood still
  EXPECT_EQ(scene.Time(), frozen);
  Wait(0.5);
  // A tolerance, because the time is a sum of many small steps and may be off by rounding.
  EXPECT_NEAR(scene.Time(), frozen + 0.5, 1e-9);
}

TEST_F(PlayerInputTest, AShapeChangeArrangesTheScreensInTheFrameItIsDeliveredAndPointsFollowIt) {
  const Vec2 portrait = Centre("gameButtons[1]");
  input->Post(InputEvent::ShapeOf(Orientation::Landscape));
  EXPECT_EQ(input->Arrangement().Current(), Orientation::Portrait);
  Wait(1.0 / 60);
  ASSERT_EQ(input->Arrangement().Current(), Orientation::Landscape);
  const Vec2 landscape = Centre("gameButtons[1]");
  // Without two distinct points, the press below could hit the button even if hit testing still
  // used the portrait layout.
  ASSERT_FALSE(landscape == portrait);
  Wait(1.0);
  input->Post(InputEvent::Pointer(Kind::PointerDown, 1, landscape));
  Wait(1.0 / 60);
  EXPECT_TRUE(ControlOf("gameButtons[1]").Held());
}

// --- A recorded session, read back by the runner ---

class RecordingTest : public ::testing::Test {
 protected:
  // Runs the recorded text followed by extra in a fresh runner and returns its exit code. Line
  // numbers in errors count from the start of the recorded text.
  int Replay(const std::string& extra, std::string& trace, std::string& errors) {
    std::ifstream recorded(file);
    std::string script{std::istreambuf_iterator<char>(recorded), std::istreambuf_iterator<char>()};
    std::istringstream in(script + extra);
    std::ostringstream out, err;
    int code = 0;
    {
      // The inner block ends the runner before the streams are read, so anything it wrote while
      // being destroyed would be included.
      Runner runner(out, err, VORLUNE_SOURCE_DIR "/resources");
      code = runner.Run(in);
    }
    trace = out.str();
    errors = err.str();
    return code;
  }

  // Declared before file, whose initialiser calls folder.Path(); members are initialised in the
  // order of declaration.
  TempFolder folder{"record"};
  const fs::path file = folder.Path() / "session.vsim";
  HeadlessPlatform hp;
};

TEST_F(RecordingTest, TheRunnerStartsFromTheRecordedStoreAndReadsEveryLine) {
  MemoryStore store;
  // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int.
  store.SetInt("GameMode", -2147483647 - 1);
  store.SetFloat("Volume", 0.1f);
  store.SetText("Note", "  \"quoted\" \\ and\na second line ");
  store.SetText("Empty", "");
  {
    // The block destroys the recorder before Replay opens the file, so the session is complete by
    // then.
    SessionRecorder recorder(file.string(), hp);
    ASSERT_TRUE(recorder.Recording());
    recorder.Begin(std::numeric_limits<std::uint64_t>::max(), store, std::nullopt, DesktopBackendsScript());
    recorder.Input(InputEvent::Key(Kind::KeyDown, NavKey::Back));
    recorder.Input(InputEvent::Key(Kind::KeyUp, NavKey::Back));
    recorder.Frame(0.1 + 0.2);
    recorder.Input(InputEvent::Pointer(Kind::PointerDown, -1, {540.25f, 960.5f}));
    recorder.Frame(1.0 / 60);
  }
  std::string trace, errors;
  ASSERT_EQ(Replay("dump store\n", trace, errors), 0) << errors;
  // The store as it was, every value exactly.
  std::vector<std::string> entries;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // The marker is seven characters long: in "1.517 entry GameMode 1" it is found at 5, and the
    // text from 12 on is "GameMode 1".
    if (const auto at = line.find(" entry "); at != std::string::npos) entries.push_back(line.substr(at + 7));
  }
  for (const auto& entry : store.Entries()) {
    const std::string expected = entry.key + " " + FormatStoreValue(entry);
    // Looks for each recorded entry among those dumped, so further entries written during the
    // replay do not matter.
    EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end()) << expected << "\n"
                                                                                  << trace;
  }
  // The back key of the first frame opened the menu.
  EXPECT_NE(trace.find("show panel_Menu"), std::string::npos);
}

TEST_F(RecordingTest, SeedsReadBackAsWholeNumbersOfSixtyFourBits) {
  std::ofstream(file) << "";
  std::string trace, errors;
  EXPECT_EQ(Replay("seed 18446744073709551615\nseed 0\n", trace, errors), 0) << errors;
  // The first is 2^64, one more than the largest accepted seed; a reader going through double
  // could not tell the two apart.
  for (const char* bad : {"seed 18446744073709551616\n", "seed 1e300\n", "seed -1\n", "seed 1.5\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Replay(bad, trace, errors), 2);
    EXPECT_EQ(errors.rfind("line 1: ", 0), 0u) << errors;
  }
}

TEST_F(RecordingTest, AFileThatCannotBeWrittenCostsOneConsoleLineAndNothingElse) {
  // The first path fails on opening. On Linux /dev/full opens, but writes to it fail for lack of
  // space, so the error comes later.
  for (const char* path : {"/nonexistent-folder/session.vsim", "/dev/full"}) {
    SCOPED_TRACE(path);
    // Both paths share one trace; clearing it makes the count below belong to this path alone.
    hp.trace.Clear();
    SessionRecorder recorder(path, hp);
    MemoryStore store;
    store.SetInt("TotalGamesPlayed", 3);
    recorder.Begin(1, store, "en", {});
    // Many frames after the failure, to show that the error is reported once and not again with
    // each frame.
    for (int i = 0; i < 100; ++i) {
      recorder.Input(InputEvent::Of(Kind::LetGo));
      recorder.Frame(1.0 / 60);
    }
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(hp.trace.Matching("console error").size(), 1u);
  }
}

}  // namespace
}  // namespace vorlune

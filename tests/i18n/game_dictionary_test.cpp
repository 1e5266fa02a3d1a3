/*
 * Runs the dictionary and the preference store in a headless scene, on small sheets written to a
 * temporary folder, and checks which labels are translated, when and into which language. A test
 * builds a World, tags labels with keys, and calls Load to start the dictionary, whose first sweep
 * uses the stored GameLanguage number. Later sweeps come from the language event, from showing a
 * label that translates all on load, or from ReplaceAllText. The event carries no language, so the
 * number has to be stored before it is raised. Faults are read back from the console lines of the
 * trace.
 */
#include "i18n/game_dictionary.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "i18n/translatable_text.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"
#include "prefs/player_preferences.h"
#include "support/temp_folder.h"

namespace vorlune {
namespace {

using testing::TempFolder;

// The language columns stand in the order of the stored numbers, 1 for English to 6 for Filipino,
// so a stored 3 gives Titolo for title.
constexpr std::string_view kTexts =
    "Key,English,Spanish,Italian,French,Irish,Filipino\n"
    "title,Title,Título,Titolo,Titre,Teideal,Pamagat\n"
    "start,Start,Empezar,Inizia,Jouer,Tosaigh,Simulan\n";
// Gives a key that has a text in English and in no other language.
constexpr std::string_view kEnglishOnly = "Key,English\nonly.en,English only\n";

// A scene with the preference store, the dictionary on sheets of its own and an empty screen to put labels
// on. `languageChanged` stands in for the game controller's language event.
struct World {
  // The language and the sheets are put in place before a test calls Load, since the dictionary
  // takes both up at its start.
  explicit World(std::optional<int> storedLanguage = std::nullopt)
      : observer(hp.trace), scene(hp.Services(), 1) {
    hp.Attach(scene);
    scene.SetObserver(&observer);
    if (storedLanguage) hp.Store().SetInt("GameLanguage", *storedLanguage);
    root.Write("Localization/texts.csv", kTexts);
    root.Write("Localization/zz_english.csv", kEnglishOnly);
    scene.AddRoot("PlayerPreferences").Add<PlayerPreferences>();
    dictionary = &scene.AddRoot("GameDictionary").Add<GameDictionary>();
    dictionary->resourceRoot = root.Path().string();
    screen = &scene.AddRoot("screen");
    hp.trace.Clear();  // the preset store write
  }

  // Each label begins with the text "before", so a test can tell a label that no sweep has changed
  // from one that was translated or blanked.
  TextLabel& Tagged(Element& parent, std::string name, std::string key, bool translateAllOnLoad = false) {
    auto& label = parent.AddChild(std::move(name)).Add<TextLabel>("before");
    MakeTranslatable(label, std::move(key), &languageChanged, translateAllOnLoad);
    return label;
  }

  void Frame() { scene.Step(1.0 / 60); }
  std::vector<std::string> ConsoleErrors() const { return hp.trace.Matching("console error"); }

  // The order of these members matters: they are destroyed from last to first, so the scene goes
  // while the observer, the platform and the event its labels point to still exist.
  TempFolder root{"i18n"};
  StaticEvent<> languageChanged{"GameLanguageChanged"};
  HeadlessPlatform hp;
  TraceObserver observer;
  Scene scene;
  GameDictionary* dictionary = nullptr;
  Element* screen = nullptr;
};

TEST(GameDictionaryTest, StartTranslatesTheActiveTaggedLabelsIntoTheStoredLanguage) {
  World w(3);
  TextLabel& title = w.Tagged(*w.screen, "title", "title");
  TextLabel& missing = w.Tagged(*w.screen, "missing", "no.such.key");
  Element& hidden = w.screen->AddChild("hidden");
  hidden.SetActive(false);
  TextLabel& start = w.Tagged(hidden, "start", "start");
  w.scene.Load();

  EXPECT_EQ(GameDictionary::Instance, w.dictionary);
  EXPECT_EQ(w.dictionary->Table().CurrentLanguage(), "Italian");
  EXPECT_EQ(title.GetText(), "Titolo");
  EXPECT_EQ(missing.GetText(), "before");  // no text for the key: the label keeps its own
  EXPECT_EQ(start.GetText(), "before");    // inactive during the sweep
  // The list holds the labels the sweep visited, including the one whose key has no text, but not
  // the hidden one. An unknown key is no console error either.
  EXPECT_EQ(w.dictionary->translatableTexts,
            (std::vector<Element*>{&title.GetElement(), &missing.GetElement()}));
  EXPECT_TRUE(w.ConsoleErrors().empty());

  // Shown later, a label is translated only by a sweep that runs while it is active.
  hidden.SetActive(true);
  // Showing the label only subscribes it to the event. Its text waits for the next sweep.
  EXPECT_EQ(start.GetText(), "before");
  w.languageChanged.Raise();
  EXPECT_EQ(start.GetText(), "Inizia");
}

TEST(GameDictionaryTest, ALabelThatTranslatesAllOnLoadSweepsEachTimeItIsShown) {
  World w(4);
  Element& panel = w.screen->AddChild("panel");
  panel.SetActive(false);
  TextLabel& title = w.Tagged(*w.screen, "title", "title");
  TextLabel& start = w.Tagged(panel, "start", "start", /*translateAllOnLoad=*/true);
  w.scene.Load();
  EXPECT_EQ(start.GetText(), "before");

  // No event is raised here: the sweep set off by showing the panel has to read the new number
  // from the store itself.
  w.hp.Store().SetInt("GameLanguage", 6);
  panel.SetActive(true);
  EXPECT_EQ(start.GetText(), "Simulan");
  EXPECT_EQ(title.GetText(), "Pamagat");  // the sweep covers every active tagged label
}

TEST(GameDictionaryTest, AStoredLanguageOutsideOneToSixShowsEnglishAndStaysStored) {
  // 0 and 7 lie just outside the range on either side, and -2 stands for negative numbers.
  for (const int stored : {0, 7, -2}) {
    SCOPED_TRACE(stored);
    World w(stored);
    TextLabel& title = w.Tagged(*w.screen, "title", "title");
    w.scene.Load();
    EXPECT_EQ(title.GetText(), "Title");
    EXPECT_EQ(w.hp.Store().GetInt("GameLanguage", 1), stored);
    // World cleared its own preset write from the trace, so an empty result means that the game
    // did not write a corrected number back.
    EXPECT_TRUE(w.hp.trace.Matching(" store ").empty());
    const std::vector<std::string> errors = w.ConsoleErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("GameLanguage: the stored value " + std::to_string(stored) + " "),
              std::string::npos)
        << errors[0];
  }
}

TEST(GameDictionaryTest, EachActiveTextFollowsALanguageChangeWhileItIsActive) {
  World w(1);
  std::array<TextLabel*, 3> labels{&w.Tagged(*w.screen, "a", "title"), &w.Tagged(*w.screen, "b", "start"),
                                   &w.Tagged(*w.screen, "c", "title")};
  w.scene.Load();
  EXPECT_EQ(w.languageChanged.HandlerCount(), 3u);

  // Three subscribers run three full sweeps, with the result of one.
  w.hp.Store().SetInt("GameLanguage", 4);
  w.languageChanged.Raise();
  EXPECT_EQ(labels[0]->GetText(), "Titre");
  EXPECT_EQ(labels[1]->GetText(), "Jouer");
  EXPECT_EQ(labels[2]->GetText(), "Titre");
  // The event runs three sweeps, yet the trace gains one line for this label: setting a text it
  // already shows leaves none.
  EXPECT_EQ(w.hp.trace.Matching("text a ").size(), 2u);  // English at start, then French once

  w.screen->SetActive(false);
  // Hiding the parent unsubscribes all three labels, so the event raised below reaches nobody and
  // the French texts stay.
  EXPECT_EQ(w.languageChanged.HandlerCount(), 0u);
  w.hp.Store().SetInt("GameLanguage", 2);
  w.languageChanged.Raise();
  EXPECT_EQ(labels[0]->GetText(), "Titre");
}

TEST(GameDictionaryTest, ALookUpBeforeTheStartIsEnglishAndTheStartThenSelectsTheStoredLanguage) {
  World w(2);
  TextLabel& title = w.Tagged(*w.screen, "title", "title");
  // The early look-up must work without Load having run, but must not settle the language: the
  // stored 2 takes effect at the start.
  EXPECT_EQ(w.dictionary->GetLocalizedText("title"), "Title");
  w.scene.Load();
  EXPECT_EQ(title.GetText(), "Título");
  EXPECT_EQ(w.dictionary->GetLocalizedText("title"), "Título");
}

TEST(GameDictionaryTest, AKeyMissingInTheCurrentLanguageGivesNothingWithoutFallback) {
  World w(5);
  TextLabel& label = w.Tagged(*w.screen, "label", "only.en");
  w.scene.Load();
  // The two look-ups report a missing text differently, as nullopt and as an empty string. The
  // sweep must treat it as missing and leave the label alone, not blank it.
  EXPECT_EQ(w.dictionary->TryGetLocalizedText("only.en"), std::nullopt);
  EXPECT_EQ(w.dictionary->GetLocalizedText("only.en"), "");
  EXPECT_EQ(label.GetText(), "before");

  // Sweeps in the language passed in, although the store still holds 5.
  w.dictionary->ReplaceAllText(1);
  EXPECT_EQ(label.GetText(), "English only");
}

TEST(GameDictionaryTest, SheetFaultsReachTheConsoleOncePerRun) {
  World w(1);
  // Read after texts.csv, before zz_english.csv.
  w.root.Write("Localization/u_broken.csv", "Key,English,Spanish\nshort,Short\ntitle,Again,Otra\n");
  w.Tagged(*w.screen, "title", "title", /*translateAllOnLoad=*/true);
  w.scene.Load();
  // The event, the sweep and the look-up all use the table again. Reading the sheets anew for any
  // of them would repeat the errors and break the count of two.
  w.languageChanged.Raise();
  w.dictionary->ReplaceAllText(2);
  w.dictionary->GetLocalizedText("start");

  const std::vector<std::string> errors = w.ConsoleErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Localization/u_broken.csv line 2, key \\\"short\\\": "), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[1].find("Localization/u_broken.csv line 3, key \\\"title\\\": the key is given again"),
            std::string::npos)
      << errors[1];
  EXPECT_EQ(w.dictionary->GetLocalizedText("title"), "Título");  // the first text is kept
}

TEST(GameDictionaryTest, WithoutSheetsTheGameRunsOnWithOneConsoleError) {
  World w(3);
  // Changing the folder after World is built still works, because the sheets are not read before
  // Load or a first look-up.
  w.dictionary->resourceRoot = w.root.File("nowhere");
  TextLabel& title = w.Tagged(*w.screen, "title", "title", /*translateAllOnLoad=*/true);
  w.scene.Load();
  w.languageChanged.Raise();
  EXPECT_EQ(title.GetText(), "before");
  EXPECT_EQ(w.dictionary->GetLocalizedText("title"), "");
  const std::vector<std::string> errors = w.ConsoleErrors();
  // The failed read is remembered: the sweep on load, the event and the look-up together add a
  // single error.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot read the folder"), std::string::npos) << errors[0];
}

TEST(GameDictionaryTest, ALaterDictionaryRemovesItselfAndTheFirstStaysPublished) {
  {
    World w(1);
    w.scene.Load();
    Element& second = w.scene.AddRoot("GameDictionary2");
    second.Add<GameDictionary>();
    EXPECT_EQ(GameDictionary::Instance, w.dictionary);
    // The second dictionary is taken out by the next frame and not inside Add, so the scene has to
    // step before its element is gone.
    w.Frame();
    EXPECT_EQ(w.scene.FindByName("GameDictionary2"), nullptr);
    EXPECT_EQ(GameDictionary::Instance, w.dictionary);
    EXPECT_TRUE(w.dictionary->GetElement().KeptAcrossLoads());
  }
  // The inner block has destroyed the World by now, and the published pointer must not outlive it,
  // or the next World's dictionary would find one already there.
  EXPECT_EQ(GameDictionary::Instance, nullptr);
}

TEST(GameDictionaryTest, LanguageScreensSwitchOnTheStoredLanguagesToggle) {
  struct Case {
    int stored;
    std::size_t on;
    bool notified;
  };
  // In range, the toggle's index is the stored number less one, so 5 switches on index 4. Out of
  // range, 9 falls back to the first toggle without notifying.
  for (const Case c : {Case{5, 4, true}, Case{1, 0, true}, Case{9, 0, false}}) {
    SCOPED_TRACE(c.stored);
    World w(c.stored);
    std::vector<Toggle*> gameToggles;
    std::vector<int> picked;  // what the toggles would pass to the language switch
    Element& screen = w.screen->AddChild("screen_Language");
    // The screen starts hidden so that Load leaves the toggles alone and the SetActive below is
    // what sets them.
    screen.SetActive(false);
    auto& selection = screen.Add<LoadLanguageSelection>();
    for (int id = 1; id <= 6; ++id) {
      Element& e = screen.AddChild("tglGameLanguage[" + std::to_string(id - 1) + "]");
      Toggle& game = e.Add<Toggle>();
      game.onValueChanged = [&picked, id](bool on) {
        if (on) picked.push_back(id);
      };
      gameToggles.push_back(&game);
      selection.tglLanguage.push_back(&e.Add<Toggle>());
    }
    screen.Add<Screen_Language>().tglGameLanguage = &gameToggles;
    w.scene.Load();

    screen.SetActive(true);
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(gameToggles[i]->IsOn(), i == c.on) << i;
      EXPECT_EQ(selection.tglLanguage[i]->IsOn(), i == c.on) << i;
    }
    // Exactly one callback is expected for a valid number. For 9 there must be none, since it
    // would hand 1 to the language switch though the player chose nothing.
    EXPECT_EQ(picked, c.notified ? std::vector<int>{c.stored} : std::vector<int>{});
    EXPECT_EQ(w.hp.Store().GetInt("GameLanguage", 1), c.stored);
  }
}

}  // namespace
}  // namespace vorlune

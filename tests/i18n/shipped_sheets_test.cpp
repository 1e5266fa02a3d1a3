// The sheets the game ships: read cleanly, and every key the game asks for has a text in all six languages.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "i18n/game_dictionary.h"
#include "i18n/localization_table.h"
#include "i18n/text_keys.h"
#include "prefs/service_ids.h"

namespace vorlune {
namespace {

// Loads the shipped sheets afresh for each test, as gtest builds a new fixture every time. The
// faults of that load are kept in a member because TakeFaults hands them over only once.
class ShippedSheetsTest : public ::testing::Test {
 protected:
  ShippedSheetsTest() : table(std::string(VORLUNE_SOURCE_DIR) + "/resources") {
    table.Load("Localization");
    faults = table.TakeFaults();
  }

  // Every key the game's code and layout ask for.
  static std::vector<std::string> RequiredKeys() {
    std::vector<std::string> keys;
    for (const auto key : text_keys::kGameKeys)
      keys.emplace_back(key);
    for (const auto key : text_keys::kCaptions)
      keys.emplace_back(key);
    for (const auto key : text_keys::kCardAndHintKeys)
      keys.emplace_back(key);
    for (const auto key : text_keys::kLanguageNames)
      keys.emplace_back(key);
    for (const auto key : text_keys::kWaveNames)
      keys.emplace_back(key);
    for (const auto id : kAchievementIds) {
      // Each achievement needs two texts: an id X asks for X.L1 and X.L2.
      keys.push_back(std::string(id) + ".L1");
      keys.push_back(std::string(id) + ".L2");
    }
    return keys;
  }

  // A missing text and an empty one both come back as "", so one empty() check catches either. The
  // language stays selected afterwards.
  std::string Text(std::string_view language, std::string_view key) {
    table.SelectLanguage(language);
    const std::string* text = table.LookUp(key);
    return text != nullptr ? *text : std::string();
  }

  LocalizationTable table;
  std::vector<SheetFault> faults;
};

TEST_F(ShippedSheetsTest, ReadWithoutFaultsInTheSixLanguages) {
  for (const SheetFault& f : faults)
    ADD_FAILURE() << f.Describe();
  std::set<std::string> languages;
  for (const auto& [name, texts] : table.AllLanguages())
    languages.insert(name);
  // Comparing sets makes an extra language fail as well as a missing one, whatever their order.
  EXPECT_EQ(languages, (std::set<std::string>(GameDictionary::kLanguageNames.begin(),
                                              GameDictionary::kLanguageNames.end())));
}

TEST_F(ShippedSheetsTest, EveryKeyHasATextInEveryLanguage) {
  // Gathers the keys of all languages, so a key that has a text in just one of them is demanded of
  // the others too.
  std::set<std::string> keys;
  for (const auto& [name, texts] : table.AllLanguages()) {
    for (const auto& [key, text] : texts)
      keys.insert(key);
  }
  for (const std::string& key : RequiredKeys()) {
    EXPECT_TRUE(keys.count(key)) << "no sheet has " << key;
    // Has to follow the check above, which would otherwise always find the key. Inserting it lets
    // the loop below report each language that lacks it.
    keys.insert(key);
  }
  for (const auto language : GameDictionary::kLanguageNames) {
    for (const std::string& key : keys) {
      EXPECT_FALSE(Text(language, key).empty()) << language << " has no text for " << key;
    }
  }
}

TEST_F(ShippedSheetsTest, TextsJoinedToANumberLeaveRoomForIt) {
  for (const auto language : GameDictionary::kLanguageNames) {
    SCOPED_TRACE(language);
    // The number (or the mode name) follows directly.
    for (const std::string_view key : {std::string_view("P.GameMode"), std::string_view("TurnPlayer"),
                                       std::string_view("NewHS"), std::string_view("LastScore")}) {
      // Without the blank, "Player" and 2 would run together as "Player2". Cells are trimmed, so a
      // sheet must quote a text to keep its trailing blank.
      EXPECT_TRUE(Text(language, key).ends_with(' ')) << key << ": \"" << Text(language, key) << "\"";
    }
    // Shown after a number and a blank.
    for (const char* key : {"Players", "Iterations"}) {
      const std::string text = Text(language, key);
      // The empty test comes first because front() and back() are undefined on an empty string.
      EXPECT_TRUE(!text.empty() && text.front() != ' ' && text.back() != ' ')
          << key << ": \"" << text << "\"";
    }
  }
}

}  // namespace
}  // namespace vorlune

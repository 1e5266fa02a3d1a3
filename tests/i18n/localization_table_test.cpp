/*
 * Feeds CSV text to a LocalizationTable and checks the texts, languages and faults that come out.
 * Sheets arrive either as strings through AddSheet or from a temporary folder through Load or a
 * first LookUp. The table keeps state between calls: the selected language decides what LookUp
 * answers, and TakeFaults empties the list it returns, so the order of the calls within a test
 * matters. Most checks go through TextOf, which selects and looks up in one step.
 */
#include "i18n/localization_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_folder.h"

namespace vorlune {
namespace {

using testing::TempFolder;

std::string TextOf(LocalizationTable& table, std::string_view language, std::string_view key) {
  table.SelectLanguage(language);
  const std::string* text = table.LookUp(key);
  return text != nullptr ? *text : "<none>";
}

TEST(LocalizationTableTest, ReadsCellsOfEveryForm) {
  struct Case {
    const char* what;
    std::string row;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain cell, trimmed", "k,  Hello  ", "Hello"},
      {"quoted comma", "k,\"Hello, world\"", "Hello, world"},
      {"quoted line break", "k,\"one\ntwo\"", "one\ntwo"},
      {"doubled quotes", "k,\"Say \"\"hi\"\"\"", "Say \"hi\""},
      {"quoted white space is kept", "k, \"Player \" ", "Player "},
      {"quoted run inside a cell", "k,Score: \"1,2\" pts", "Score: 1,2 pts"},
      {"empty quoted cell", "k,\"\"", ""},
      {"[Newline] outside quotes", "k,One[Newline]Two", "One\nTwo"},
      {"[Newline] inside quotes", "k,\"One,[Newline]Two\"", "One,\nTwo"},
      {"[newline] and [comma]", "k,a[comma]b[newline]c", "a,b\nc"},
      {"cells beyond the header", "k,first,second,third", "first"},
      {"multi-byte text", "k,Modalità: Velocità", "Modalità: Velocità"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own table, because k and next would otherwise be repeated keys: the
    // first case's texts would be kept and faults recorded.
    LocalizationTable table;
    // The row sits between the header and a further row, so a quoted cell that ran on too far, or
    // a line break wrongly taken as the end of the row, would spoil the text of "next".
    table.AddSheet("Localization/t.csv", "Key,English\n" + c.row + "\nnext,Next\n");
    EXPECT_EQ(TextOf(table, "English", "k"), c.expected);
    // The row after it is read as its own row.
    EXPECT_EQ(TextOf(table, "English", "next"), "Next");
    EXPECT_TRUE(table.TakeFaults().empty());
  }
}

TEST(LocalizationTableTest, MergesSheetsAndAnswersOnlyFromTheCurrentLanguage) {
  LocalizationTable table;
  table.AddSheet("Localization/a.csv", "Key,English,Spanish\nstart,Start,Empezar\nboth,Both,Ambos\n");
  // Spanish is the third column in a.csv but the second here, and the names have blanks around
  // them, so columns have to be matched by trimmed header name and not by position.
  table.AddSheet("Localization/b.csv", "Key , Spanish , Irish\nquit,Salir,Scoir\n");
  EXPECT_TRUE(table.TakeFaults().empty());

  // Has to come before the first TextOf, which would select a language itself.
  EXPECT_EQ(table.CurrentLanguage(), "English");  // before any selection
  EXPECT_EQ(TextOf(table, "Spanish", "start"), "Empezar");
  EXPECT_EQ(TextOf(table, "Spanish", "quit"), "Salir");  // a language that an earlier sheet brought
  EXPECT_EQ(TextOf(table, "Irish", "quit"), "Scoir");
  // No fallback to another language, and a language the table lacks answers nothing.
  EXPECT_EQ(TextOf(table, "English", "quit"), "<none>");
  // "start" comes only from a.csv, which has no Irish column, just as "quit" comes only from
  // b.csv, which has no English one.
  EXPECT_EQ(TextOf(table, "Irish", "start"), "<none>");
  EXPECT_EQ(TextOf(table, "German", "start"), "<none>");
  EXPECT_EQ(TextOf(table, "English", "missing"), "<none>");
}

TEST(LocalizationTableTest, WindowsLineEndsAndByteOrderMarkReadLikeACleanSheet) {
  // Holds a line break inside quotes and a blank row, so the conversion below touches both of them
  // as well as the ordinary row ends.
  const std::string clean = "Key,English,Irish\nk,\"Line one\nline two\",Gaeilge\n\nlast,Last,Deireanach\n";
  std::string windows = "\xEF\xBB\xBF";
  for (const char c : clean)
    windows += c == '\n' ? std::string("\r\n") : std::string(1, c);

  LocalizationTable a;
  a.AddSheet("Localization/clean.csv", clean);
  LocalizationTable b;
  b.AddSheet("Localization/windows.csv", windows);
  EXPECT_TRUE(b.TakeFaults().empty());
  // Compares the texts along with the language names, so one check covers the whole content of
  // both tables.
  EXPECT_EQ(b.AllLanguages(), a.AllLanguages());
  EXPECT_EQ(TextOf(b, "English", "k"), "Line one\nline two");
  EXPECT_EQ(b.AllLanguages().count("English"), 1u);  // the header's first language is not "\xEF\xBB\xBFKey"
}

TEST(LocalizationTableTest, MendsAMalformedSheetAndRecordsEachFaultOnce) {
  LocalizationTable table;
  table.AddSheet("Localization/A.csv",
                 "Key,English,Spanish,Italian\n"     // 1
                 "hello,Hello,Hola,Ciao\n"           // 2
                 "short,Only English\n"              // 3: short row
                 "hello,Hi again,Otra vez,Ancora\n"  // 4: repeated key
                 "multi,\"two\n"                     // 5
                 "lines\",dos,due\n"                 // 6
                 ",orphan,text,\n"                   // 7: no key
                 "tail,Tail,Cola,Coda\n");           // 8
  table.AddSheet("Localization/B.csv",
                 "Key,Spanish,English,Spanish\n"  // 1: Spanish twice
                 "hello,Buenas,Hey,X\n"           // 2: repeated across sheets
                 "tail2,Cola2,Tail2\n"            // 3
                 "open,\"never closed, really\n"  // 4: unterminated quote, and short
                 "after,Después,After\n");        // 5

  using Where = std::tuple<std::string, int, std::string>;
  std::vector<Where> where;
  // Filled in step with the places, so problems[i] belongs to expected[i]. The wording is matched
  // by fragments, the places exactly.
  std::vector<std::string> problems;
  for (const SheetFault& f : table.TakeFaults()) {
    where.emplace_back(f.sheet, f.line, f.key);
    problems.push_back(f.problem);
  }
  const std::vector<Where> expected = {
      {"Localization/A.csv", 3, "short"}, {"Localization/A.csv", 4, "hello"},
      {"Localization/A.csv", 7, ""},      {"Localization/B.csv", 1, ""},
      {"Localization/B.csv", 2, "hello"}, {"Localization/B.csv", 4, "open"},
      {"Localization/B.csv", 4, "open"},
  };
  // Stops the test on a mismatch, since the indexes below would read past the end of a shorter
  // list.
  ASSERT_EQ(where, expected);
  EXPECT_NE(problems[0].find("no text for Spanish, Italian"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("again for English, Spanish, Italian (first in Localization/A.csv line 2)"),
            std::string::npos)
      << problems[1];
  EXPECT_NE(problems[3].find("\"Spanish\" is named twice"), std::string::npos) << problems[3];
  // The languages follow the column order of the repeating sheet. The X under the second "Spanish"
  // is not counted, as that column is ignored.
  EXPECT_NE(problems[4].find("again for Spanish, English"), std::string::npos) << problems[4];
  EXPECT_NE(problems[5].find("quote is not closed"), std::string::npos) << problems[5];
  EXPECT_NE(problems[6].find("no text for English"), std::string::npos) << problems[6];
  EXPECT_TRUE(table.TakeFaults().empty());  // taken once

  // The first text of a repeated key is kept; a short row gives texts only for the cells it has.
  EXPECT_EQ(TextOf(table, "English", "hello"), "Hello");
  EXPECT_EQ(TextOf(table, "Spanish", "hello"), "Hola");
  EXPECT_EQ(TextOf(table, "English", "short"), "Only English");
  // A cell the row does not have gives no text at all, not an empty one.
  EXPECT_EQ(TextOf(table, "Spanish", "short"), "<none>");
  // Everything sound around the faults is read, with the line count right after a two-line cell.
  EXPECT_EQ(TextOf(table, "English", "multi"), "two\nlines");
  EXPECT_EQ(TextOf(table, "Italian", "tail"), "Coda");
  EXPECT_EQ(TextOf(table, "Spanish", "tail2"), "Cola2");  // the later "Spanish" column is ignored
  EXPECT_EQ(TextOf(table, "Spanish", "open"), "never closed, really");
  EXPECT_EQ(TextOf(table, "English", "after"), "After");
  EXPECT_EQ(TextOf(table, "English", ""), "<none>");
}

TEST(LocalizationTableTest, SkipsBlankRowsAndUnnamedColumnsWithoutFaults) {
  LocalizationTable table;
  // The header is the third line here. A row of nothing but commas counts as blank, unlike
  // ",orphan,text," above, which has texts but no key. The unnamed column still takes up its
  // place: "Hola" is the fourth cell and lands under Spanish, the fourth header cell.
  table.AddSheet("Localization/t.csv", "\n  \nKey,English,,Spanish,\n,,,,\nk,Hi,,Hola\n\n");
  EXPECT_TRUE(table.TakeFaults().empty());
  EXPECT_EQ(table.AllLanguages().size(), 2u);
  EXPECT_EQ(TextOf(table, "Spanish", "k"), "Hola");
}

TEST(LocalizationTableTest, LoadsEveryCsvSheetOfTheFolderInFileNameOrder) {
  const TempFolder root("i18n");
  // Written before a.csv although its name sorts after it, so "from a" can win only if the load
  // goes by name and not by order of creation.
  root.Write("Localization/b.csv", "Key,English\nk,from b\nonly.b,B\n");
  root.Write("Localization/a.csv", "Key,English\nk,from a\n");
  root.Write("Localization/notes.txt", "Key,English\nnotes,not a sheet\n");
  // The extension in any case counts; a name that is all extension, and a folder, are not sheets.
  root.Write("Localization/C.CSV", "Key,English\nupper,Upper\n");
  root.Write("Localization/.csv", "Key,English\nhidden,not a sheet\n");
  root.Write("Localization/folder.csv/inner.csv", "Key,English\ninner,not a sheet\n");

  LocalizationTable table(root.Path().string());
  table.SelectLanguage("Spanish");
  table.Load("Localization");
  EXPECT_EQ(table.CurrentLanguage(), "English");
  EXPECT_EQ(TextOf(table, "English", "k"), "from a");
  EXPECT_EQ(TextOf(table, "English", "only.b"), "B");
  EXPECT_EQ(TextOf(table, "English", "upper"), "Upper");
  for (const char* key : {"notes", "hidden", "inner"})
    EXPECT_EQ(TextOf(table, "English", key), "<none>") << key;
  const std::vector<SheetFault> faults = table.TakeFaults();
  // Exactly one fault also shows that the skipped files and the folder are passed over silently.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].Describe(),
            "Localization/b.csv line 2, key \"k\": the key is given again for English (first in "
            "Localization/a.csv line 2); the first text is kept");

  // Once it holds a language, a load does nothing.
  root.Write("Localization/c.csv", "Key,English\nlate,Late\n");
  table.SelectLanguage("English");
  table.Load("Localization");
  EXPECT_EQ(TextOf(table, "English", "late"), "<none>");
}

TEST(LocalizationTableTest, AFirstLookUpLoadsTheSheetsAndMakesEnglishCurrent) {
  const TempFolder root("i18n");
  root.Write("Localization/t.csv", "Key,English,Italian\nk,Hello,Ciao\n");
  LocalizationTable table(root.Path().string());
  table.SelectLanguage("Italian");
  // The selection made before the first load is replaced by English.
  const std::string* text = table.LookUp("k");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, "Hello");
  EXPECT_EQ(TextOf(table, "Italian", "k"), "Ciao");
}

TEST(LocalizationTableTest, AMissingFolderIsAFaultAndEveryLookUpAnswersNothing) {
  const TempFolder root("i18n");
  LocalizationTable table(root.Path().string());
  EXPECT_EQ(table.LookUp("k"), nullptr);
  const std::vector<SheetFault> faults = table.TakeFaults();
  ASSERT_EQ(faults.size(), 1u);
  // No sheet was reached, so the fault carries the folder's name in the sheet field.
  EXPECT_EQ(faults[0].sheet, "Localization");
  EXPECT_NE(faults[0].problem.find("cannot read the folder"), std::string::npos);
  EXPECT_EQ(table.LookUp("k"), nullptr);
  EXPECT_TRUE(table.TakeFaults().empty());  // a look-up loads only when no load has run
}

}  // namespace
}  // namespace vorlune

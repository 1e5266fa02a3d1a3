// The localisation table: comma-separated sheets merged into one table of language name -> (key -> text),
// with a current language for look-ups.
//
// Sheet format. The first non-blank row is the header: its first cell heads the key column, each further cell
// names a language ("English", "Spanish", ...). Every further row is a key followed by its text in each
// header language. Cells are separated by commas and trimmed of surrounding white space. A double quote opens
// a quoted run that ends at the next lone double quote; inside it commas and line breaks are text, a doubled
// quote ("") is one quote, and white space is kept. A run may sit anywhere in a cell ("Score: "5"" is fine).
// In every cell "[Newline]" and "[newline]" become a line feed and "[comma]" a comma. A UTF-8 byte-order mark
// and Windows line ends read like a clean sheet. Blank rows are skipped; cells beyond the header's width are
// ignored.
//
// Faults are mended and recorded (TakeFaults), one record per fault:
//   - a row shorter than the header: the languages it has cells for get their texts, the others none;
//   - a key given twice for one language (in one sheet or across sheets): the first text is kept;
//   - an unterminated quote: the quoted cell ends at the end of the line where its quote opened, and reading
//     goes on with the next line;
//   - a language named twice in one header: the later column is ignored;
//   - a row with texts but no key: skipped;
//   - a sheet without language columns, an unreadable sheet, no sheets at all.
//
// The three operations the game dictionary uses, in this order: Load, SelectLanguage, LookUp.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorlune {

// One fault of a sheet: where it is and what was wrong (and how it was mended).
struct SheetFault {
  std::string sheet;    // "Localization/Texts.csv"
  int line = 0;         // 1-based line of the row in the sheet; 0 when the fault is not about one row
  std::string key;      // the row's key, when it has one
  std::string problem;  // what was wrong, and what the reader did about it

  // One line for the console log: sheet, line, key and problem.
  std::string Describe() const;
};

class LocalizationTable {
 public:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Texts = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;
  using Languages = std::map<std::string, Texts, std::less<>>;

  static constexpr std::string_view kDefaultLanguage = "English";
  static constexpr std::string_view kDefaultResourcePath = "Localization";

  // Sheets are read from <resourceRoot>/<resource path>/*.csv; an empty root means the current folder.
  explicit LocalizationTable(std::string resourceRoot = {});

  const std::string& ResourceRoot() const { return resourceRoot_; }
  void SetResourceRoot(std::string resourceRoot) { resourceRoot_ = std::move(resourceRoot); }

  // Does nothing when the table already holds a language. Otherwise reads every "*.csv" file under the
  // resource path, in file-name order, and makes "English" current.
  void Load(std::string_view resourcePath);
  // Makes the named language current; the table need not have it.
  void SelectLanguage(std::string_view language);
  // The key's text in the current language, or null when the current language or the key is missing. When
  // no load has run yet, first loads "Localization".
  const std::string* LookUp(std::string_view key);

  // Reads one sheet from text and merges it into the table (what Load does for each file).
  void AddSheet(std::string_view sheetName, std::string_view text);
  // Load for a front end that has no files: the sheets (file name, text) given, in file-name order, under
  // the resource path; does nothing when the table already holds a language.
  void LoadGiven(std::string_view resourcePath, std::vector<std::pair<std::string, std::string>> sheets);

  // Whether a load has run (whether or not it found anything).
  bool LoadAttempted() const { return loadAttempted_; }
  const std::string& CurrentLanguage() const { return currentName_; }
  const Languages& AllLanguages() const { return languages_; }
  // The faults recorded since the last call, oldest first.
  std::vector<SheetFault> TakeFaults();

 private:
  struct Origin {
    std::string sheet;
    int line = 0;
  };

  void Fault(std::string_view sheet, int line, std::string_view key, std::string problem);
  void ResolveCurrent();

  std::string resourceRoot_;
  Languages languages_;
  std::string currentName_{kDefaultLanguage};
  const Texts* current_ = nullptr;
  // Where each key was first given, for the reports of repeated keys.
  std::unordered_map<std::string, Origin, StringHash, std::equal_to<>> firstSeen_;
  std::vector<SheetFault> faults_;
  bool loadAttempted_ = false;
};

}  // namespace vorlune

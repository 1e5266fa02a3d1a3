// Fuzzes the localisation sheet reader. Besides not crashing, reading must be lossless for what it read: the
// table it builds, written back as sheets (one per language, every cell quoted) and read again, gives the
// same table with no faults.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "i18n/localization_table.h"

namespace vorlune::fuzz {

namespace {

// A quoted cell: quotes doubled, line feeds written as the "[newline]" marker so that a carriage return in
// the text does not meet a line feed and read back as a Windows line end.
std::string QuotedCell(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') {
      out += "\"\"";
    } else if (c == '\n') {
      out += "[newline]";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

int SheetReader(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LocalizationTable table;
  table.AddSheet("Localization/fuzz.csv", text);

  std::size_t lines = 1;
  for (const char c : text)
    lines += c == '\n' ? 1 : 0;
  for (const SheetFault& fault : table.TakeFaults()) {
    VORLUNE_FUZZ_CHECK(fault.line >= 0 && static_cast<std::size_t>(fault.line) <= lines);
    VORLUNE_FUZZ_CHECK(!fault.problem.empty());
    VORLUNE_FUZZ_CHECK(fault.Describe().starts_with("Localization/fuzz.csv"));
  }

  LocalizationTable reread;
  for (const auto& [language, texts] : table.AllLanguages()) {
    VORLUNE_FUZZ_CHECK(!language.empty());
    std::string sheet = "Key," + QuotedCell(language) + "\n";
    for (const auto& [key, value] : texts) {
      VORLUNE_FUZZ_CHECK(!key.empty());
      sheet += QuotedCell(key) + "," + QuotedCell(value) + "\n";
    }
    reread.AddSheet(language, sheet);
  }
  VORLUNE_FUZZ_CHECK(reread.TakeFaults().empty());
  VORLUNE_FUZZ_CHECK(reread.AllLanguages() == table.AllLanguages());

  // Look-ups answer from the current language only.
  for (const auto& [language, texts] : table.AllLanguages()) {
    table.SelectLanguage(language);
    for (const auto& [key, value] : texts) {
      const std::string* found = table.LookUp(key);
      VORLUNE_FUZZ_CHECK(found != nullptr && *found == value);
    }
  }
  return 0;
}

}  // namespace vorlune::fuzz

#ifdef VORLUNE_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vorlune::fuzz::SheetReader(data, size);
}
#endif

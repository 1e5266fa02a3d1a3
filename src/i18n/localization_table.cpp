/*
 * Reads comma-separated sheets into one set of texts per language and answers look-ups from the
 * selected one. Each sheet is split into rows, its header ties columns to languages, and the first
 * text given for a language and key wins. Bad input is collected as faults that the caller takes
 * away, and reading goes on with what is left. The selected name is stored apart from the pointer
 * to its texts, so the pointer is resolved again when a language is selected and when a sheet may
 * have added one.
 */
#include "i18n/localization_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vorlune {

namespace {

// One row of a sheet after quoting, trimming and marker replacement, with the line it starts on.
struct Row {
  int line = 0;
  int unterminatedQuoteLine = 0;  // non-zero when a quote on this line never closed
  std::vector<std::string> cells;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Drops a UTF-8 byte-order mark and turns Windows line ends into line feeds.
std::string Normalise(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the pair is shortened; a lone carriage return stays in the text and counts as a blank
    // when a cell is trimmed.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// "[Newline]" and "[newline]" become a line feed, "[comma]" a comma; one pass, left to right.
std::string ReplaceMarkers(std::string_view text) {
  if (text.find('[') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("[Newline]") || rest.starts_with("[newline]")) {
      out += '\n';
      i += 9;
    } else if (rest.starts_with("[comma]")) {
      out += ',';
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// A cell being read: its text, and the part of it that came from quoted runs (kept from trimming).
struct Cell {
  std::string text;
  // These start values put no limit on trimming until a quoted run sets them. A cell read as
  // blank, quoted " a", blank has the text "  a " with the bounds 1 and 3, and so finishes as " a"
  // with its inner blank kept.
  std::size_t keepBegin = std::string::npos;
  std::size_t keepEnd = 0;

  std::string Finish() const {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && b < keepBegin && IsBlank(text[b]))
      ++b;
    while (e > b && e > keepEnd && IsBlank(text[e - 1]))
      --e;
    // Markers are replaced only now, after the split, so the comma from "[comma]" cannot divide a
    // cell.
    return ReplaceMarkers(std::string_view(text).substr(b, e - b));
  }
};

// Appends the content of a quoted run, text[begin, end), turning each doubled quote into one.
void AppendQuoted(std::string& out, std::string_view text, std::size_t begin, std::size_t end) {
  for (std::size_t j = begin; j < end; ++j) {
    out += text[j];
    // Skips the second quote of a pair, so ""hi"" inside a run gives "hi" in single quote marks.
    // The test against the end keeps the step within the run.
    if (text[j] == '"' && j + 1 < end && text[j + 1] == '"') ++j;
  }
}

bool AllEmpty(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

// Walks the text once, taking one character or one whole quoted run at a time. A quote opens a run
// anywhere in a cell, not just at its start, so ab"c,d"e is the single cell abc,de.
std::vector<Row> SplitRows(std::string_view raw) {
  const std::string normalised = Normalise(raw);
  const std::string_view t = normalised;
  const std::size_t n = t.size();

  std::vector<Row> rows;
  Row row;
  Cell cell;
  int line = 1;
  row.line = line;
  auto endCell = [&] {
    row.cells.push_back(cell.Finish());
    cell = Cell{};
  };
  auto endRow = [&] {
    endCell();
    // A row holding nothing but blanks and commas is dropped here, yet its line feed has been
    // counted, so the line numbers in later faults stay right.
    if (!AllEmpty(row.cells)) rows.push_back(std::move(row));
    row = Row{};
    row.line = line;
  };

  std::size_t i = 0;
  while (i < n) {
    const char c = t[i];
    if (c == '\n') {
      // Counted before the row ends, because endRow stamps the next row with this number.
      ++line;
      endRow();
      ++i;
    } else if (c == ',') {
      endCell();
      ++i;
    } else if (c == '"') {
      // A quoted run: up to the next quote that is not doubled.
      const std::size_t begin = cell.text.size();
      std::size_t j = i + 1;
      int lineFeeds = 0;
      bool closed = false;
      while (j < n) {
        if (t[j] == '"') {
          if (j + 1 < n && t[j + 1] == '"') {
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        if (t[j] == '\n') ++lineFeeds;
        ++j;
      }
      if (closed) {
        AppendQuoted(cell.text, t, i + 1, j);
        // Line feeds inside the run belong to the cell and never reach the branch that counts
        // lines, so they are added here.
        line += lineFeeds;
        i = j + 1;
      } else {
        // Never closed: the cell ends at the end of this line, and reading goes on with the next one.
        std::size_t eol = t.find('\n', i + 1);
        if (eol == std::string_view::npos) eol = n;
        AppendQuoted(cell.text, t, i + 1, eol);
        if (row.unterminatedQuoteLine == 0) row.unterminatedQuoteLine = line;
        // Stops on the line feed itself, so the main loop counts it and ends the row. The line
        // feeds met while looking for the closing quote are therefore not added, or they would
        // count twice.
        i = eol;
      }
      // The earliest start and the latest end are kept, so with several runs in a cell everything
      // between the first and the last is protected from trimming.
      cell.keepBegin = std::min(cell.keepBegin, begin);
      cell.keepEnd = cell.text.size();
    } else {
      cell.text += c;
      ++i;
    }
  }
  // Ends a last row that has no line feed. After a final line feed this makes an empty row, which
  // endRow drops.
  endRow();
  return rows;
}

std::string JoinNames(const std::vector<std::string_view>& names) {
  std::string out;
  for (const std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// `path` under `root`, unless it is absolute or there is no root.
std::string JoinPath(const std::string& root, std::string_view path) {
  if (root.empty() || path.starts_with('/')) return std::string(path);
  std::string joined = root;
  if (!joined.ends_with('/')) joined += '/';
  joined += path;
  return joined;
}

// The whole file at `path` into `out`; false when it cannot be opened or read. (stdio rather than a file
// stream: streams bring the whole locale library into the browser's module.)
bool ReadWhole(const std::string& path, std::string& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[8192];
  std::size_t got = 0;
  // A count of zero means either the end of the file or an error; ferror tells them apart
  // afterwards.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    out.append(buffer, got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// The names of the regular files in `dir` whose extension is ".csv" in any case, sorted; on failure none, and
// `error` says why. Plain POSIX calls, which the WebAssembly system interface has too.
std::vector<std::string> SheetFiles(const std::string& dir, std::string& error) {
  std::vector<std::string> names;
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) {
    error = std::strerror(errno);
    return names;
  }
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells which, so it must
    // be cleared before each call.
    errno = 0;
    const dirent* entry = readdir(folder);
    if (entry == nullptr) {
      if (errno != 0) {
        error = std::strerror(errno);
        // Drops the names read so far, so the caller gets either the full list or an error, not a
        // part that looks complete.
        names.clear();
      }
      break;
    }
    std::string name = entry->d_name;
    const std::size_t dot = name.rfind('.');
    // Skips names without an extension and names whose only dot comes first, such as ".csv"
    // itself.
    if (dot == std::string::npos || dot == 0) continue;
    std::string extension = name.substr(dot);
    // Folds the ASCII letters by hand, so the result does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    struct stat info {};
    // The extension is tested first, so other files cost no stat call. stat follows links, so a
    // link to a regular file is accepted too.
    if (extension != ".csv" || stat(JoinPath(dir, name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    names.push_back(std::move(name));
  }
  closedir(folder);
  // readdir promises no order, and the first text for a key wins, so sorting is what makes the
  // result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string SheetFault::Describe() const {
  std::string out = sheet;
  if (line > 0) out += " line " + std::to_string(line);
  if (!key.empty()) out += ", key \"" + key + "\"";
  out += ": " + problem;
  return out;
}

LocalizationTable::LocalizationTable(std::string resourceRoot) : resourceRoot_(std::move(resourceRoot)) {}

void LocalizationTable::Load(std::string_view resourcePath) {
  if (!languages_.empty()) return;
  // Set before anything is read, so that a failed load counts as well and LookUp does not return
  // to the folder for every key.
  loadAttempted_ = true;

  const std::string dir = JoinPath(resourceRoot_, resourcePath);
  std::string error;
  std::vector<std::string> files = SheetFiles(dir, error);
  if (!error.empty()) {
    Fault(resourcePath, 0, {}, "cannot read the folder " + dir + " (" + error + ")");
  } else if (files.empty()) {
    Fault(resourcePath, 0, {}, "no sheets (*.csv) in " + dir);
  }

  for (const std::string& file : files) {
    const std::string sheetName = std::string(resourcePath) + "/" + file;
    std::string content;
    if (!ReadWhole(JoinPath(dir, file), content)) {
      Fault(sheetName, 0, {}, "cannot read the sheet");
      // One unreadable sheet costs only its own texts; the others are still loaded.
      continue;
    }
    AddSheet(sheetName, content);
  }
  SelectLanguage(kDefaultLanguage);
}

void LocalizationTable::LoadGiven(std::string_view resourcePath,
                                  std::vector<std::pair<std::string, std::string>> sheets) {
  if (!languages_.empty()) return;
  loadAttempted_ = true;
  if (sheets.empty()) Fault(resourcePath, 0, {}, "no sheets were given");
  // Same order as for sheets from a folder, so a repeated key resolves the same way whatever order
  // they were handed over in.
  std::sort(sheets.begin(), sheets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, text] : sheets)
    AddSheet(std::string(resourcePath) + "/" + name, text);
  SelectLanguage(kDefaultLanguage);
}

// The name is kept even when no sheet has it; look-ups then find nothing until a sheet brings that
// language.
void LocalizationTable::SelectLanguage(std::string_view language) {
  currentName_ = std::string(language);
  ResolveCurrent();
}

// The result points into the table, so a caller that keeps the text should copy it. Null stands
// for an unknown language or a missing key, while an empty cell is found as an empty text.
const std::string* LocalizationTable::LookUp(std::string_view key) {
  if (!loadAttempted_ && languages_.empty()) Load(kDefaultResourcePath);
  if (current_ == nullptr) return nullptr;
  const auto it = current_->find(key);
  return it == current_->end() ? nullptr : &it->second;
}

void LocalizationTable::AddSheet(std::string_view sheetName, std::string_view text) {
  const std::vector<Row> rows = SplitRows(text);
  if (rows.empty()) {
    Fault(sheetName, 0, {}, "the sheet is empty");
    return;
  }

  // The header: one column per named language.
  struct Column {
    std::size_t index;
    // The name and the texts both refer to entries of languages_, which must therefore stay in
    // place while later columns are added.
    std::string_view name;
    Texts* texts;
  };
  const Row& header = rows.front();
  if (header.unterminatedQuoteLine != 0) {
    Fault(sheetName, header.unterminatedQuoteLine, {},
          "a quote in the header is not closed; the cell ends at the end of its line");
  }
  std::vector<Column> columns;
  std::size_t width = 0;
  // Column 0 holds the keys, so its header cell is not read as a language.
  for (std::size_t k = 1; k < header.cells.size(); ++k) {
    const std::string& name = header.cells[k];
    if (name.empty()) continue;
    if (std::any_of(columns.begin(), columns.end(), [&](const Column& c) { return c.name == name; })) {
      Fault(sheetName, header.line, {},
            "the language \"" + name + "\" is named twice in the header; its later column is ignored");
      continue;
    }
    // A language known from an earlier sheet is reused, so several sheets add to the same texts.
    auto [it, added] = languages_.try_emplace(name);
    columns.push_back({k, it->first, &it->second});
    // Ends up just past the last accepted column: the header key,English,,French, gives the
    // columns 1 and 3 and the width 4.
    width = k + 1;
  }
  if (columns.empty()) {
    Fault(sheetName, header.line, {}, "the header names no language; the sheet is ignored");
    return;
  }
  // This sheet may be the first to name the selected language, so the pointer is looked up again.
  ResolveCurrent();

  for (std::size_t r = 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    // There is at least one cell, since SplitRows closes a cell before it stores a row.
    const std::string& key = row.cells.front();
    if (row.unterminatedQuoteLine != 0) {
      Fault(sheetName, row.unterminatedQuoteLine, key,
            "a quote is not closed; the cell ends at the end of its line");
    }
    if (key.empty()) {
      Fault(sheetName, row.line, {}, "the row has texts but no key; it is skipped");
      continue;
    }

    std::vector<std::string_view> missing;
    std::vector<std::string_view> repeated;
    for (const Column& column : columns) {
      // With columns 1 and 3, a row of two cells gives a text for column 1 and reports column 3 as
      // missing. Nothing is stored for it, unlike an empty cell, which is stored as an empty text.
      if (column.index >= row.cells.size()) {
        missing.push_back(column.name);
        continue;
      }
      // Repeats are judged per language, so a second sheet may give the same key for another
      // language without a fault.
      if (!column.texts->try_emplace(key, row.cells[column.index]).second) repeated.push_back(column.name);
    }
    // An existing entry is left alone, so a later repeat can name the place where the key first
    // appeared.
    const auto [origin, firstTime] = firstSeen_.try_emplace(key, Origin{std::string(sheetName), row.line});

    if (!missing.empty()) {
      Fault(sheetName, row.line, key,
            "the row has " + std::to_string(row.cells.size()) + " cells, the header " +
                std::to_string(width) + "; no text for " + JoinNames(missing));
    }
    if (!repeated.empty()) {
      Fault(sheetName, row.line, key,
            "the key is given again for " + JoinNames(repeated) + " (first in " + origin->second.sheet +
                " line " + std::to_string(origin->second.line) + "); the first text is kept");
    }
  }
}

std::vector<SheetFault> LocalizationTable::TakeFaults() {
  // Hands the list over and leaves an empty one, so each fault is delivered once.
  return std::exchange(faults_, {});
}

void LocalizationTable::Fault(std::string_view sheet, int line, std::string_view key, std::string problem) {
  faults_.push_back(SheetFault{std::string(sheet), line, std::string(key), std::move(problem)});
}

void LocalizationTable::ResolveCurrent() {
  const auto it = languages_.find(currentName_);
  current_ = it == languages_.end() ? nullptr : &it->second;
}

}  // namespace vorlune

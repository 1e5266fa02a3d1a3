/*
 * Turns the `# checks:` lines of a script into picks and copies the trace lines that match at
 * least one of them. FromScript cuts out the words and hands each to Add, which records it in the
 * filter; Apply then asks Keeps about the lines of the trace. Picks can only widen the result, so
 * their order does not matter, and a filter without any keeps nothing.
 */
#include "trace_filter.h"

namespace vorlune::scenarios {

namespace {

constexpr std::string_view kChecks = "# checks:";

// Counting '\r' as space keeps the carriage return of a CRLF script out of the last word.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i]))
      ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSpace(text[i]))
      ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Lines come without their newline, and a final newline adds no extra line: "a\n\nb\n" gives "a",
// "" and "b".
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    each(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

// Pass error in empty: only the first problem is stored, and reading goes on after it, so the
// caller must test error before using the filter.
TraceFilter TraceFilter::FromScript(std::string_view script, std::string& error) {
  TraceFilter filter;
  bool any = false;
  int number = 0;
  ForEachLine(script, [&](std::string_view line) {
    ++number;
    if (!line.starts_with(kChecks)) return;
    // Set before any word is read, so a bare `# checks:` line is accepted and picks nothing.
    any = true;
    std::string_view rest = line.substr(kChecks.size());
    while (!rest.empty()) {
      while (!rest.empty() && IsSpace(rest.front()))
        rest.remove_prefix(1);
      if (rest.empty()) break;
      // A quoted word runs to the next quote, spaces and all; any other to the next space.
      std::size_t end = 0;
      if (rest.front() == '"') {
        end = rest.find('"', 1);
        // Without a closing quote the word takes the rest of the line, and Add then rejects it.
        end = end == std::string_view::npos ? rest.size() : end + 1;
      } else {
        while (end < rest.size() && !IsSpace(rest[end]))
          ++end;
      }
      const std::string_view word = rest.substr(0, end);
      rest.remove_prefix(end);
      if (!filter.Add(word) && error.empty())
        error = "line " + std::to_string(number) + ": cannot read the check " + std::string(word);
    }
  });
  if (!any && error.empty()) error = "no \"# checks:\" line says which trace lines the script is about";
  return filter;
}

bool TraceFilter::Add(std::string_view word) {
  if (word == "all") {
    all_ = true;
    return true;
  }
  // Adds no pick and cancels none: `none tone` still keeps the tone lines.
  if (word == "none") return true;
  Pick pick;
  if (word.starts_with('"')) {
    // The size test refuses `""`, whose empty text would be found in every line.
    if (word.size() < 3 || !word.ends_with('"')) return false;
    pick.text = std::string(word.substr(1, word.size() - 2));
    picks_.push_back(std::move(pick));
    return true;
  }
  const std::size_t colon = word.find(':');
  pick.kind = std::string(word.substr(0, colon));
  if (colon != std::string_view::npos) {
    std::string_view name = word.substr(colon + 1);
    if (pick.kind == "*") pick.kind.clear();
    if (name.ends_with('*')) {
      pick.prefix = true;
      name.remove_suffix(1);
    }
    // `show:` is malformed, but `show:*` leaves an empty prefix that fits every name.
    if (name.empty() && !pick.prefix) return false;
    if (name.find_first_of(":*") != std::string_view::npos) return false;
    pick.name = std::string(name);
  }
  if (pick.kind.find('*') != std::string::npos) return false;
  if (pick.kind.empty() && !pick.name) return false;
  picks_.push_back(std::move(pick));
  return true;
}

bool TraceFilter::Keeps(std::string_view line) const {
  if (all_) return true;
  const auto words = Words(line);
  // Applies to quoted picks too; only `all` gets past it.
  if (words.size() < 2) return false;  // not a trace line
  const std::string_view kind = words[1];
  const std::string_view name = words.size() > 2 ? words[2] : std::string_view{};
  for (const Pick& pick : picks_) {
    if (pick.text) {
      if (line.find(*pick.text) != std::string_view::npos) return true;
      continue;
    }
    if (!pick.kind.empty() && pick.kind != kind) continue;
    if (!pick.name) return true;
    if (pick.prefix ? name.starts_with(*pick.name) : name == *pick.name) return true;
  }
  return false;
}

std::string TraceFilter::Apply(std::string_view trace) const {
  std::string kept;
  ForEachLine(trace, [&](std::string_view line) {
    // Empty lines are dropped even under `all`.
    if (!line.empty() && Keeps(line)) {
      kept += line;
      kept += '\n';
    }
  });
  return kept;
}

}  // namespace vorlune::scenarios

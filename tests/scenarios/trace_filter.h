// Which trace lines a scenario is about. A scenario script says so in comment lines that the runner ignores:
//
//   # checks: tone clip show:buttonShade* text:tIterationNumber* *:AchievementPanel*
//
// Each word picks lines of the trace (`<time> <kind> <fields>`):
//   KIND        every line of that kind (`tone`, `state`, `entry`)
//   KIND:NAME   lines of that kind whose first field is NAME (`show:centerButton`, `store:GameMode`)
//   *:NAME      lines of any kind whose first field is NAME
//   "TEXT"      lines that contain TEXT, spaces and all (no quote inside)
//   all         every line (for a scenario about everything)
//   none        no line (for a scenario about its exit status and its error)
// A NAME ending in `*` matches every name that begins with the rest. Several `# checks:` lines add up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlune::scenarios {

class TraceFilter {
 public:
  // The filter of a script's `# checks:` lines; an error text when it has none or a word is malformed.
  static TraceFilter FromScript(std::string_view script, std::string& error);

  // Adds one word; false when it is malformed.
  bool Add(std::string_view word);
  bool Keeps(std::string_view line) const;
  // The kept lines of a trace, each ending in a newline.
  std::string Apply(std::string_view trace) const;

 private:
  struct Pick {
    std::string kind;                 // empty: any kind
    std::optional<std::string> name;  // none: any name
    bool prefix = false;              // the name is a prefix
    std::optional<std::string> text;  // when set, the line only has to contain it
  };
  std::vector<Pick> picks_;
  bool all_ = false;
};

}  // namespace vorlune::scenarios

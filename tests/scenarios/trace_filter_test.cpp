#include "trace_filter.h"

#include <gtest/gtest.h>

namespace vorlune::scenarios {
namespace {

constexpr std::string_view kTrace =
    "0.000 show buttonShade[2]\n"
    "0.000 tone 2 6500 1\n"
    "0.050 hide buttonShade[2]\n"
    "1.517 show buttonShade_x\n"
    "1.517 text tIterationNumber[0] \"1\"\n"
    "1.517 text txtStart \"Start\"\n"
    "1.517 store GameMode 1\n"
    "1.517 event GameMode\n";

TraceFilter Filter(std::string_view checks) {
  std::string error;
  auto filter = TraceFilter::FromScript(checks, error);
  EXPECT_EQ(error, "") << checks;
  return filter;
}

TEST(TraceFilter, PicksLinesByKindAndName) {
  struct Case {
    std::string_view checks;
    std::string_view kept;
  };
  const Case cases[] = {
      {"# checks: tone", "0.000 tone 2 6500 1\n"},
      {"# checks: show:buttonShade[2]", "0.000 show buttonShade[2]\n"},
      // A prefix, and the kind still counts: the hide line stays out.
      {"# checks: show:buttonShade*", "0.000 show buttonShade[2]\n1.517 show buttonShade_x\n"},
      // Any kind about one name: the store write and the event, not the text that merely contains it.
      {"# checks: *:GameMode", "1.517 store GameMode 1\n1.517 event GameMode\n"},
      {"# checks: text:tIteration*", "1.517 text tIterationNumber[0] \"1\"\n"},
      // Several lines add up; a kind alone does not match a name.
      {"# checks: tone\nwait 1\n# checks: store:GameMode buttonShade[2]",
       "0.000 tone 2 6500 1\n1.517 store GameMode 1\n"},
      // A quoted text, spaces and all, anywhere in the line.
      {"# checks: \"Shade[2]\" \"tone 2 \"",
       "0.000 show buttonShade[2]\n0.000 tone 2 6500 1\n0.050 hide buttonShade[2]\n"},
      {"# checks: none", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Filter(c.checks).Apply(kTrace), c.kept) << c.checks;
  EXPECT_EQ(Filter("# checks: all").Apply(kTrace), kTrace);
}

TEST(TraceFilter, ScriptsThatDoNotSayOrSayItWrongAreRefused) {
  struct Case {
    std::string_view script;
    std::string_view error;
  };
  const Case cases[] = {
      {"# A scenario.\nstart\n", "no \"# checks:\" line says which trace lines the script is about"},
      {"#checks: tone\n", "no \"# checks:\" line says which trace lines the script is about"},
      {"# A scenario.\n# checks: tone show:\n", "line 2: cannot read the check show:"},
      {"# checks: *\n", "line 1: cannot read the check *"},
      {"# checks: sh*w:x\n", "line 1: cannot read the check sh*w:x"},
      {"# checks: show:a*b\n", "line 1: cannot read the check show:a*b"},
      {"# checks: show:a:b\n", "line 1: cannot read the check show:a:b"},
      {"# checks: \"\" tone\n", "line 1: cannot read the check \"\""},
      {"# checks: tone \"open\n", "line 1: cannot read the check \"open"},
  };
  for (const Case& c : cases) {
    std::string error;
    TraceFilter::FromScript(c.script, error);
    EXPECT_EQ(error, c.error) << c.script;
  }
}

}  // namespace
}  // namespace vorlune::scenarios

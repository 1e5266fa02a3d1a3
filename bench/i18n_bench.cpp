// Localisation: reading the shipped sheets, one look-up, and one translation sweep over a screen of labels,
// each timed call by call. The budgets: the sheets are read once, at start, 5 ms at p99 (well inside the
// start's allowance over a bare window); a look-up and a sweep (a language change) run inside a frame, 100 us
// at p99. The references, from the same run: the sheets' bytes copied, their files read without parsing, a
// hash map's look-up of the same key, and the same labels given their texts directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "i18n/game_dictionary.h"
#include "i18n/localization_table.h"
#include "i18n/translatable_text.h"
#include "judge.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"

namespace vorlune {
namespace {

using bench::Bound;
using bench::Reference;
using bench::Samples;

const std::string kResources = std::string(VORLUNE_SOURCE_DIR) + "/resources";
constexpr double kStartBudget_us = 5000.0;
constexpr double kFrameBudget_us = 100.0;

std::vector<std::pair<std::string, std::string>> ShippedSheets() {
  std::vector<std::pair<std::string, std::string>> sheets;
  for (const auto& file : std::filesystem::directory_iterator(kResources + "/Localization")) {
    std::ifstream in(file.path(), std::ios::binary);
    sheets.emplace_back(file.path().filename().string(),
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  return sheets;
}

// Times `step` `times` times, each on its own.
template <typename Step>
Samples TimeEach(int times, Step step) {
  Samples us;
  for (int i = 0; i < times; ++i) {
    const auto start = std::chrono::steady_clock::now();
    step();
    us.Add(bench::MicrosecondsSince(start));
  }
  return us;
}

// Parsing and merging the shipped sheets, from memory (the file reads are left out).
void BM_ReadShippedSheets(benchmark::State& state) {
  const auto sheets = ShippedSheets();
  std::size_t bytes = 0;
  for (const auto& [name, text] : sheets)
    bytes += text.size();
  const Samples us = bench::TimeIterations(state, [&] {
    LocalizationTable table;
    for (const auto& [name, text] : sheets)
      table.AddSheet(name, text);
    benchmark::DoNotOptimize(table.AllLanguages().size());
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  const Samples copied = TimeEach(2000, [&] {
    std::vector<std::string> copies;
    for (const auto& [name, text] : sheets)
      copies.push_back(text);
    benchmark::DoNotOptimize(copies.data());
  });
  bench::Judge("sheets parsed from memory, p99", us.Quantile(0.99), "us", Bound::AtMost, kStartBudget_us,
               {"their bytes copied, p99", copied.Quantile(0.99)});
}
BENCHMARK(BM_ReadShippedSheets);

// Load from the folder, as the game does once per run.
void BM_LoadShippedFolder(benchmark::State& state) {
  const Samples us = bench::TimeIterations(state, [] {
    LocalizationTable table(kResources);
    table.Load("Localization");
    benchmark::DoNotOptimize(table.AllLanguages().size());
  });
  const Samples read = TimeEach(500, [] { benchmark::DoNotOptimize(ShippedSheets().size()); });
  bench::Judge("sheets loaded from their folder, p99", us.Quantile(0.99), "us", Bound::AtMost,
               kStartBudget_us, {"their files read, not parsed, p99", read.Quantile(0.99)});
}
BENCHMARK(BM_LoadShippedFolder);

void BM_LookUp(benchmark::State& state) {
  LocalizationTable table(kResources);
  table.Load("Localization");
  table.SelectLanguage("Irish");
  const Samples us = bench::TimeIterations(state, [&] { benchmark::DoNotOptimize(table.LookUp("Mode.D4")); });
  const std::unordered_map<std::string, std::string> map{{"Mode.D4", *table.LookUp("Mode.D4")}};
  const std::string key = "Mode.D4";
  const Samples found = TimeEach(200000, [&] { benchmark::DoNotOptimize(map.find(key)); });
  bench::Judge("a look-up, p99", us.Quantile(0.99), "us", Bound::AtMost, kFrameBudget_us,
               {"a hash map's look-up of the same key, p99", found.Quantile(0.99)});
}
BENCHMARK(BM_LookUp);

// One sweep over a screen of N tagged labels, switching between two languages so every label changes.
void BM_TranslationSweep(benchmark::State& state) {
  HeadlessPlatform hp;
  Scene scene(hp.Services(), 1);
  auto& dictionary = scene.AddRoot("GameDictionary").Add<GameDictionary>();
  dictionary.resourceRoot = kResources;
  Element& screen = scene.AddRoot("screen");
  const char* keys[] = {"Menu.Start", "Menu.Close", "Menu.Quit", "P.M1", "Mode.D1", "Shift.CW"};
  std::vector<TextLabel*> labels;
  for (int i = 0; i < state.range(0); ++i) {
    auto& label = screen.AddChild("label" + std::to_string(i)).Add<TextLabel>();
    MakeTranslatable(label, keys[i % 6], nullptr);
    labels.push_back(&label);
  }
  scene.Load();
  int language = 1;
  const Samples us = bench::TimeIterations(state, [&] {
    language = 3 - language;
    dictionary.ReplaceAllText(language);
  });
  // The reference: the labels given the two languages' texts directly, as the sweep leaves them.
  std::vector<std::string> texts[2];
  for (int turn = 0; turn < 2; ++turn) {
    dictionary.ReplaceAllText(turn + 1);
    for (TextLabel* label : labels)
      texts[turn].push_back(label->GetText());
  }
  int turn = 0;
  const Samples set = TimeEach(100000, [&] {
    turn = 1 - turn;
    for (std::size_t i = 0; i < labels.size(); ++i)
      labels[i]->SetText(texts[turn][i]);
  });
  bench::Judge("a translation sweep over " + std::to_string(state.range(0)) + " labels, p99",
               us.Quantile(0.99), "us", Bound::AtMost, kFrameBudget_us,
               {"the same labels given their texts, p99", set.Quantile(0.99)});
}
BENCHMARK(BM_TranslationSweep)->Arg(40);

}  // namespace
}  // namespace vorlune

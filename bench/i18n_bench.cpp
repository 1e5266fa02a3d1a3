// Localisation: reading the shipped sheets, one look-up, and one translation sweep over a screen of labels.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "i18n/game_dictionary.h"
#include "i18n/localization_table.h"
#include "i18n/translatable_text.h"
#include "platform/components.h"
#include "platform/headless.h"
#include "platform/scene.h"

namespace vorlune {
namespace {

const std::string kResources = std::string(VORLUNE_SOURCE_DIR) + "/resources";

std::vector<std::pair<std::string, std::string>> ShippedSheets() {
  std::vector<std::pair<std::string, std::string>> sheets;
  for (const auto& file : std::filesystem::directory_iterator(kResources + "/Localization")) {
    std::ifstream in(file.path(), std::ios::binary);
    sheets.emplace_back(file.path().filename().string(),
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  return sheets;
}

// Parsing and merging the shipped sheets, from memory (the file reads are left out).
void BM_ReadShippedSheets(benchmark::State& state) {
  const auto sheets = ShippedSheets();
  std::size_t bytes = 0;
  for (const auto& [name, text] : sheets)
    bytes += text.size();
  for (auto _ : state) {
    LocalizationTable table;
    for (const auto& [name, text] : sheets)
      table.AddSheet(name, text);
    benchmark::DoNotOptimize(table.AllLanguages().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReadShippedSheets);

// Load from the folder, as the game does once per run.
void BM_LoadShippedFolder(benchmark::State& state) {
  for (auto _ : state) {
    LocalizationTable table(kResources);
    table.Load("Localization");
    benchmark::DoNotOptimize(table.AllLanguages().size());
  }
}
BENCHMARK(BM_LoadShippedFolder);

void BM_LookUp(benchmark::State& state) {
  LocalizationTable table(kResources);
  table.Load("Localization");
  table.SelectLanguage("Irish");
  for (auto _ : state)
    benchmark::DoNotOptimize(table.LookUp("Mode.D4"));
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
  for (int i = 0; i < state.range(0); ++i) {
    auto& label = screen.AddChild("label" + std::to_string(i)).Add<TextLabel>();
    MakeTranslatable(label, keys[i % 6], nullptr);
  }
  scene.Load();
  int language = 1;
  for (auto _ : state) {
    language = 3 - language;
    dictionary.ReplaceAllText(language);
  }
}
BENCHMARK(BM_TranslationSweep)->Arg(40);

}  // namespace
}  // namespace vorlune

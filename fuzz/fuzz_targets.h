// Fuzz entry functions. Each takes one input, checks the invariants of the code it drives and returns 0; a
// broken invariant prints what broke and aborts. libFuzzer calls them through LLVMFuzzerTestOneInput
// (scripts/fuzz.sh builds one program per target with VORLUNE_LIBFUZZER defined); the i18n and sim tests
// replay the seed corpus in fuzz/corpus/<target>/ through the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlune::fuzz {

// The localisation sheet reader: any bytes read as a sheet.
int SheetReader(const std::uint8_t* data, std::size_t size);
// The store's colour text parser (ParseHtmlColour).
int HtmlColour(const std::uint8_t* data, std::size_t size);
// The headless runner: any bytes read as a script.
int RunnerScript(const std::uint8_t* data, std::size_t size);

}  // namespace vorlune::fuzz

# Cross-compiles the game core for WebAssembly (wasm32-wasi) with Debian's clang 16, its wasi-libc and its
# libc++ for wasm32 (scripts/deps.sh --web installs them). Programs are WASI commands unless a target links
# with -mexec-model=reactor; they run under node's wasi module through scripts/wasi-run.mjs.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# cmake/Platform/WASI.cmake: this CMake does not know the system yet.
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")

set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-16)
set(CMAKE_RANLIB llvm-ranlib-16)

# This libc++ is built without threads, file system or exceptions.
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -isystem /usr/lib/llvm-16/include/wasm32-wasi/c++/v1 -isystem /usr/include/wasm32-wasi -fno-exceptions")
set(CMAKE_C_FLAGS_INIT "-isystem /usr/include/wasm32-wasi")
# -O0 last on the link line: clang 16 runs binaryen's wasm-opt over an optimised link's output wherever it is
# installed, without telling it the module's features (so it refuses the module); the site's build runs
# wasm-opt itself, with them. Linking does no code generation, so the module is as optimised as before.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wno-unused-command-line-argument -fuse-ld=lld -L/usr/lib/llvm-16/lib/wasm32-wasi -L/usr/lib/wasm32-wasi -O0")
# The C and C++ libraries come with debug information: a release module leaves it out (function names stay).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-Wl,--strip-debug")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-Wl,--strip-debug")

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the programs in node; the source tree is opened to them under its own path.
get_filename_component(_vorlune_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR node "${_vorlune_source_dir}/scripts/wasi-run.mjs" --dir "${_vorlune_source_dir}")

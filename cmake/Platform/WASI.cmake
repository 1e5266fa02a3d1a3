# What CMake needs to know of the WebAssembly system interface as a platform (cmake/wasm32-wasi.cmake): programs
# are .wasm modules and every library is static.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

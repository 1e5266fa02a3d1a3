// The one place that brings in the coroutine library, so a toolchain that only has the experimental header
// can be served here.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace vorlune::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace vorlune::coro
#else
#include <experimental/coroutine>
namespace vorlune::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace vorlune::coro
#endif

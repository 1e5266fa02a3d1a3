// The time the desktop loop and its renderer go by: seconds on a steady clock, from any start. The game runs
// on the machine's; a test that asserts on times gives the app one that it steps itself, so that frames run,
// rests end and decorations are shown again when the test says the time has come, however busy the machine.
#pragma once

#include <functional>

namespace vorlune {

using LoopClock = std::function<double()>;

// SDL's performance counter, in seconds.
LoopClock MachineClock();

}  // namespace vorlune

// The game screen's short sound effects, synthesised once when the layout is built.
#pragma once

#include "platform/services.h"

namespace vorlune {

AudioClip WonRoundClip();   // a quick rising two-note chime
AudioClip LostRoundClip();  // a falling buzz
AudioClip ClockTicClip();   // a short high click
AudioClip ClockTocClip();   // a short low click
// A rising fanfare for a milestone badge: one more note for each bigger milestone (0, 1 or 2).
AudioClip CelebrateClip(int flourish);

}  // namespace vorlune

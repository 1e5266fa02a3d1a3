// The game screen's short sound effects, synthesised once when the layout is built. Each is levelled for the
// volume the game plays it at (so a clip played at 0.25 holds samples beyond 1), to sound a little under a
// key tone at full scale.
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

/*
 * Runs the countdown from the fixed-step update: Reset_Restart arms it, each step grows the
 * current message, and animationEnded stops the work after the last message, on Stop or on
 * enabling.
 */
#include "game/start_message.h"

#include <algorithm>

namespace vorlune {

void StartMessage::OnEnable() {
  SetLabelScale(scale_Start);
  tMessage->SetText("");
  animationEnded = true;
}

void StartMessage::Reset_Restart() {
  stepIDX = 0;
  alpha_Cur = 1.0f;
  scale_Cur = scale_Start;
  SetLabelScale(scale_Start);
  tMessage->SetText(messages.at(0));
  animationEnded = false;
}

void StartMessage::Stop() {
  tMessage->SetText("");
  animationEnded = true;
}

void StartMessage::FixedUpdate(float dt_sec) {
  const auto count = static_cast<int>(messages.size());
  if (animationEnded || stepIDX >= count) return;

  scale_Cur += dt_sec * speed;
  float a = 1.0f;
  if (useAlpha) {
    // With the default scales, scale 0.5 gives alpha 0.8, and the 0.1 floor is reached at scale
    // 2.25.
    a = 1.0f - scale_Cur / scale_End;
    a = a < 0.1f ? 0.1f : std::min(a, 1.0f);
  }
  alpha_Cur = a;
  SetLabelScale(scale_Cur);
  tMessage->SetColour(tMessage->GetColour().WithAlpha(alpha_Cur));

  if (scale_Cur >= scale_End) {
    scale_Cur = scale_Start;
    ++stepIDX;
    if (stepIDX < count) {
      SetLabelScale(scale_Start);
      tMessage->SetText(messages[static_cast<std::size_t>(stepIDX)]);
      alpha_Cur = 1.0f;
    } else {
      tMessage->SetText("");
      // Set before the signal, so that a restart made by a handler is not undone.
      animationEnded = true;
      Raise(StartGameSignal);
    }
  }
}

}  // namespace vorlune

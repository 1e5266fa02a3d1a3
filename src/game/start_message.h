// The countdown before a game: each message grows from the start scale to the end scale (optionally fading),
// then the next one follows; after the last one the label is emptied and StartGameSignal is raised.
#pragma once

#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/element.h"
#include "platform/event.h"

namespace vorlune {

class StartMessage : public ComponentOf<StartMessage> {
 public:
  static inline StaticEvent<> StartGameSignal{"StartGameSignal"};

  // Configured by the layout.
  std::vector<std::string> messages;
  float speed = 4.0f;  // scale per second
  float scale_Start = 0.5f;
  float scale_End = 2.5f;
  TextLabel* tMessage = nullptr;
  bool useAlpha = false;

  // Starts the countdown from the first message.
  void Reset_Restart();
  // Ends a running countdown silently: the label is emptied and no signal comes.
  void Stop();

  bool AnimationEnded() const { return animationEnded; }
  int StepIndex() const { return stepIDX; }
  float CurrentAlpha() const { return alpha_Cur; }

 protected:
  void OnEnable() override;
  void FixedUpdate(float dt_sec) override;

 private:
  void SetLabelScale(float scale) { tMessage->GetElement().scale = scale; }

  int stepIDX = 0;
  float scale_Cur = 0.0f;
  bool animationEnded = false;
  float alpha_Cur = 1.0f;
};

}  // namespace vorlune

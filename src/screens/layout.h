// The screen layout: builds every screen element and wires every component field. The same layout runs in the
// game and in the headless runner.
#pragma once

#include "platform/scene.h"
#include "services/backends.h"

namespace vorlune {

// Logical size of the portrait screen.
inline constexpr float kScreenWidth = 1080.0f;
inline constexpr float kScreenHeight = 1920.0f;

// Builds the whole layout into an empty scene (before Scene::Load); the online-service facades talk to the
// given backends, which must outlive the scene.
void BuildLayout(Scene& scene, const ServiceBackends& backends);

}  // namespace vorlune

// The screen layout: builds every screen element and wires every component field. The same layout runs in the
// game and in the headless runner.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/scene.h"
#include "services/backends.h"

namespace vorlune {

// Logical size of the portrait screen.
inline constexpr float kScreenWidth = 1080.0f;
inline constexpr float kScreenHeight = 1920.0f;

// Builds the whole layout into an empty scene (before Scene::Load). The online-service facades talk to the
// given backends, which must outlive the scene; the localisation sheets are read from
// <resourceRoot>/Localization.
void BuildLayout(Scene& scene, const ServiceBackends& backends, const std::string& resourceRoot);
// As above, for a front end without files: the sheets (file name, text) are given.
void BuildLayout(Scene& scene, const ServiceBackends& backends,
                 std::vector<std::pair<std::string, std::string>> sheets);

}  // namespace vorlune

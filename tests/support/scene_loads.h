// What loading another scene does to the one that runs, for the tests of the elements kept across loads (the
// game itself never loads another scene).
#pragma once

#include "platform/scene.h"

namespace vorlune::testing {

// Removes every root that is not kept across loads (the first step of loading another scene), at the end of
// the frame as Scene::Remove does.
inline void UnloadRoots(Scene& scene) {
  for (const auto& root : scene.Roots()) {
    if (!root->KeptAcrossLoads()) scene.Remove(*root);
  }
}

}  // namespace vorlune::testing

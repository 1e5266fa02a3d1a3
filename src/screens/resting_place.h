// Where a pop-up may rest on the screen as it is drawn now: clear of every control, slider and toggle (their
// whole touch area) and of every title (a text at the title size or larger) that can be seen, and inside the
// screen. Texts of other sizes may lie under it.
#pragma once

#include <optional>

#include "platform/element.h"
#include "platform/scene.h"

namespace vorlune {

// The centre, on the logical screen of size `screen`, of the free place for a box of `size` nearest to
// `preferred`; none when there is none. What lies under `ignore` (the pop-ups' parent) is not in the way.
std::optional<Vec2> FreePlaceFor(const Scene& scene, Vec2 screen, Vec2 size, const Element& ignore,
                                 Vec2 preferred);

}  // namespace vorlune

// Two-dimensional gradient noise for the noise wave style of the key tones.
#pragma once

namespace vorlune {

// Smooth gradient noise at (x, y), in 0..1. It is 0.5 at every whole-number lattice point and varies smoothly
// between them; the same coordinates give the same value on every run and platform. Coordinates that are not
// finite give 0.5.
float Perlin(float x, float y);

}  // namespace vorlune

#pragma once

namespace vz::geo {

/// Marks the upper halves of the CPU's AVX registers as unused (x86-64 with AVX; elsewhere it
/// does nothing). Some library the GUI loads leaves them in use, and until they are cleared
/// every plain SSE floating-point instruction pays a transition penalty: the trigonometry of
/// a distance runs about ten times slower. Changes no value; cheap enough to call before any
/// loop of arithmetic.
void clearUpperVectorState();

} // namespace vz::geo

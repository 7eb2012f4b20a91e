#include "core/geo/VectorState.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vz::geo {
namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// Only this function is built for AVX; it runs only where the CPU has it.
__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}
#endif

} // namespace

void clearUpperVectorState()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpper();
#endif
}

} // namespace vz::geo

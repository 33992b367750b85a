#include "engine/render/RowMath.h"

// These loops are the whole point of the file: vectorised with a tail loop, whatever the build's
// optimisation level would allow by itself.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#define PRELUDE_NO_CARRIED_DEPENDENCE _Pragma("GCC ivdep")
#else
#define PRELUDE_NO_CARRIED_DEPENDENCE
#endif

// GCC builds an AVX2 copy of each loop beside the baseline one and picks between them at load time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define PRELUDE_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define PRELUDE_ROW_LOOP
#endif

namespace prelude::rowmath {

PRELUDE_ROW_LOOP void Add(float* out, const float* a, const float* b, int n) {
    PRELUDE_NO_CARRIED_DEPENDENCE
    for (int i = 0; i < n; ++i) out[i] = a[i] + b[i];
}

PRELUDE_ROW_LOOP void AddPairs(float* __restrict sum, float* __restrict pair, const float* __restrict a, const float* __restrict b, int n) {
    for (int i = 0; i < n; ++i) {
        const float p = a[i] + b[i];
        sum[i] = pair[i] + p;
        pair[i] = p;
    }
}

PRELUDE_ROW_LOOP void Mix(float* __restrict out, const float* __restrict a, float wa, const float* __restrict b, float wb, int n) {
    for (int i = 0; i < n; ++i) out[i] = a[i] * wa + b[i] * wb;
}

PRELUDE_ROW_LOOP void MulAdd(float* out, const float* base, const float* add, float k, int n) {
    // out may be base itself: each element is read before it is written, at the same index.
    PRELUDE_NO_CARRIED_DEPENDENCE
    for (int i = 0; i < n; ++i) out[i] = base[i] + add[i] * k;
}

}  // namespace prelude::rowmath

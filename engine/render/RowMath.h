#pragma once

namespace prelude::rowmath {

// Loops over rows of floats (n floats, any alignment) that the passes spend their time in. Each is
// vectorised at build time: on x86-64 for SSE2 and AVX2, the processor's best version picked when
// first called; on arm64 for NEON, which every arm64 processor has.
// out = a + b (out may be a)
void Add(float* out, const float* a, const float* b, int n);
// sum = pair + (a + b), then pair = a + b
void AddPairs(float* sum, float* pair, const float* a, const float* b, int n);
// out = a·wa + b·wb
void Mix(float* out, const float* a, float wa, const float* b, float wb, int n);
// out = base + add·k (out may be base)
void MulAdd(float* out, const float* base, const float* add, float k, int n);

}  // namespace prelude::rowmath

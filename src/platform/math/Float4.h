#pragma once
// Four floats worked on together, in the machine's vector registers where it has them (SSE on x86,
// NEON on ARM) and one by one elsewhere. Each lane computes exactly what the same scalar
// expression computes (IEEE arithmetic and square root are correctly rounded either way), so code
// that tests four points at once gives the results of code that tests them in turn. Masks hold
// all ones or zero a lane; Bits packs them into the low four bits of an int, lane 0 lowest.
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace platform {

using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline Float4 Splat4(float f) { return Float4{f, f, f, f}; }

// a where the mask is set, else b.
inline Float4 Select4(Mask4 mask, Float4 a, Float4 b) {
    return reinterpret_cast<Float4>((reinterpret_cast<Mask4>(a) & mask) | (reinterpret_cast<Mask4>(b) & ~mask));
}

// v where the mask is set, else +0.
inline Float4 Masked4(Mask4 mask, Float4 v) { return reinterpret_cast<Float4>(reinterpret_cast<Mask4>(v) & mask); }

inline Float4 Sqrt4(Float4 v) {
#if defined(__SSE2__)
    return _mm_sqrt_ps(v);
#elif defined(__aarch64__) && defined(__ARM_NEON)
    return reinterpret_cast<Float4>(vsqrtq_f32(reinterpret_cast<float32x4_t>(v)));
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Lane by lane `b < a ? b : a` and `a < b ? b : a`: std::min and std::max, ties and all.
inline Float4 Min4(Float4 a, Float4 b) {
#if defined(__SSE2__)
    return _mm_min_ps(b, a);
#else
    return Select4(b < a, b, a);
#endif
}

inline Float4 Max4(Float4 a, Float4 b) {
#if defined(__SSE2__)
    return _mm_max_ps(b, a);
#else
    return Select4(a < b, b, a);
#endif
}

inline int Bits4(Mask4 mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask));
#else
    return (mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8);
#endif
}

// Rows to columns: afterwards a holds lane 0 of each (as they were, in order), b lane 1, and so on.
inline void Transpose4(Float4& a, Float4& b, Float4& c, Float4& d) {
#if defined(__SSE2__)
    _MM_TRANSPOSE4_PS(a, b, c, d);
#else
    const Float4 rows[4] = {a, b, c, d};
    Float4* columns[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) *columns[i] = Float4{rows[0][i], rows[1][i], rows[2][i], rows[3][i]};
#endif
}

// Lane i of the result: the smallest (or the largest) of the four lanes of the i-th argument.
inline Float4 LeastOfEach4(Float4 a, Float4 b, Float4 c, Float4 d) {
    Transpose4(a, b, c, d);
    return Min4(Min4(a, b), Min4(c, d));
}

inline Float4 GreatestOfEach4(Float4 a, Float4 b, Float4 c, Float4 d) {
    Transpose4(a, b, c, d);
    return Max4(Max4(a, b), Max4(c, d));
}

}  // namespace platform

// The one place where the instruction set is chosen, at run time.
//
//   WithWidestVectors([&](auto vectorBytes) { ... });
//
// compiles the body, and everything that it calls and the compiler can see, once per instruction
// set, and runs the best that this processor has. vectorBytes is the register size as a
// compile-time constant; plain loops may ignore it and leave the rest to the vectoriser.
#pragma once

#include <algorithm>
#include <type_traits>

// A build can leave out the wider sets, which is how the narrower ones get tested on any machine.
#ifndef NORV_VECTOR_BYTES
#define NORV_VECTOR_BYTES 64
#endif

// Only what is inlined gets the wider instructions. With assertions and sanitizers, that much
// inlining takes minutes to compile, so those builds run the same logic in narrow instructions.
#ifdef NDEBUG
#define NORV_FLATTEN [[gnu::flatten]]
#else
#define NORV_FLATTEN
#endif

namespace norv::platform {

template <int kBytes>
using VectorBytes = std::integral_constant<int, kBytes>;

template <typename Body>
NORV_FLATTEN auto RunPortable(Body& body) {
  return body(VectorBytes<16>{});
}

#ifdef __x86_64__

template <typename Body>
NORV_FLATTEN [[gnu::target("avx2,fma")]] auto RunWithAvx2(Body& body) {
  return body(VectorBytes<32>{});
}

template <typename Body>
NORV_FLATTEN [[gnu::target("avx2,fma,avx512f,avx512vl,avx512dq")]] auto RunWithAvx512(Body& body) {
  return body(VectorBytes<64>{});
}

// The widest that both the processor and the build have.
inline int WidestVectorBytes() {
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const bool avx512 = __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
  return std::min(!avx2 ? 16 : avx512 ? 64 : 32, NORV_VECTOR_BYTES);
}

#else

inline int WidestVectorBytes() { return 16; }

#endif

template <typename Body>
auto WithWidestVectors(Body body) {
#if defined(__x86_64__) && NORV_VECTOR_BYTES >= 64
  if (WidestVectorBytes() >= 64) return RunWithAvx512(body);
#endif
#if defined(__x86_64__) && NORV_VECTOR_BYTES >= 32
  if (WidestVectorBytes() >= 32) return RunWithAvx2(body);
#endif
  return RunPortable(body);
}

}  // namespace norv::platform

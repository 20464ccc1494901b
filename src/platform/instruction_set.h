// The one place where the instruction set is chosen, at run time.
//
//   WithWidestVectors([&](auto vectorBytes) { ... });
//
// compiles the body, and everything that it calls and the compiler can see, once per instruction
// set, and runs the best that this processor has. vectorBytes is the register size as a
// compile-time constant; plain loops may ignore it and leave the rest to the vectoriser.
#pragma once

#include <type_traits>

namespace norv::platform {

template <int kBytes>
using VectorBytes = std::integral_constant<int, kBytes>;

template <typename Body>
[[gnu::flatten]] auto RunPortable(Body& body) {
  return body(VectorBytes<16>{});
}

#ifdef __x86_64__

template <typename Body>
[[gnu::flatten, gnu::target("avx2,fma")]] auto RunWithAvx2(Body& body) {
  return body(VectorBytes<32>{});
}

template <typename Body>
[[gnu::flatten, gnu::target("avx2,fma,avx512f,avx512vl,avx512dq")]] auto RunWithAvx512(Body& body) {
  return body(VectorBytes<64>{});
}

// The size of this processor's widest vector registers.
inline int WidestVectorBytes() {
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return 16;
  return __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") ? 64 : 32;
}

// vectorBytes is a parameter so that tests can reach the narrower sets on any machine.
template <typename Body>
auto WithWidestVectors(Body body, int vectorBytes = WidestVectorBytes()) {
  if (vectorBytes == 64) return RunWithAvx512(body);
  if (vectorBytes == 32) return RunWithAvx2(body);
  return RunPortable(body);
}

#else

inline int WidestVectorBytes() { return 16; }

template <typename Body>
auto WithWidestVectors(Body body, int /*vectorBytes*/ = 16) {
  return RunPortable(body);
}

#endif

}  // namespace norv::platform

// Factorizations that delay most of their pivots, against a dense factorization of the same order.
#pragma once

namespace norv::bench {

// `tiny` shrinks the problems until the run only shows that the program works.
void RegisterDelays(bool tiny);

}  // namespace norv::bench

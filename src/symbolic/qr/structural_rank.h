// Whether any values could give F full column rank.
#pragma once

#include "symbolic/qr/factored_pattern.h"

namespace norv {

// True if the columns of F that take part can each be matched with a row of their own, among the
// rows that take part. Without such a matching every choice of values leaves F rank deficient.
// `work` lends StructuralRankWorkBytes.
bool HasFullStructuralRank(const FactoredPattern& pattern, Carver work);

CheckedSize StructuralRankWorkBytes(const FactoredPattern& pattern);

}  // namespace norv

#include "direct/family.h"

#include "direct/factor.h"

namespace norv {

SymbolicOperations SymbolicOperationsFor(NorvFactorizationType type) {
  switch (FamilyOf(type)) {
    case Family::kLU:
      return {};

    case Family::kQR:
      return {};

    default:
      return {};
  }
}

template <Element T>
NumericOperations<T> NumericOperationsFor(NorvFactorizationType type) {
  switch (FamilyOf(type)) {
    case Family::kLU:
      return {};

    case Family::kQR:
      return {};

    default:
      return {};
  }
}

#define NORV_INSTANTIATE(T, Suffix) \
  template NumericOperations<T> NumericOperationsFor(NorvFactorizationType);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv

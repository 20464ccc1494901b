// LDL^H with the pivots taken as they come: stable for definite and quasi-definite matrices.
#include "platform/instruction_set.h"
#include "symmetric/ldlt/elimination.h"
#include "symmetric/ldlt/kernels.h"

namespace norv {

template <Element T>
int FactorLDLTNoPivotNode(MatrixView<T> block) {
  return platform::WithWidestVectors([&](auto) {
    LeftLookingUpdates<T> updates(block);
    for (int k = 0; k < block.columns(); ++k) {
      updates.reach(k);
      if (std::real(block(k, k)) == 0) return k;
      block(k, k) = EliminateLDLTPivot1x1(block, k);
      updates.addPivot(1);
    }
    return block.columns();
  });
}

#define NORV_INSTANTIATE(T, Suffix) template int FactorLDLTNoPivotNode(MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv

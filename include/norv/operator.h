// A linear operator that the caller supplies as code in place of a matrix.
#pragma once

#include <cblas.h>
#include <norv/matrix.h>

#include <memory>
#include <type_traits>

/// A reference to any function, lambda or other callable of the form
///
///   void (bool addTo, CBLAS_TRANSPOSE trans, Operand X, Operand Y)
///
/// that sets Y = op(A) X, or with addTo Y += op(A) X, and throws nothing. op(A) is A for
/// CblasNoTrans, and its adjoint for CblasTrans (real elements) or CblasConjTrans (complex ones).
/// Only LSMR asks for the adjoint or for addTo. A dense matrix operand may be the caller's own X or
/// R, with its stride and orientation.
///
/// Like std::string_view it owns nothing: pass a lambda straight to the call, or give the lambda a
/// name. A variable of this type that is initialised from a temporary dangles.
template <typename Operand>
class NorvOperator {
 public:
  template <typename Callable,
            typename = std::enable_if_t<
                !std::is_same_v<std::decay_t<Callable>, NorvOperator> &&
                std::is_invocable_v<Callable&, bool, CBLAS_TRANSPOSE, Operand, Operand>>>
  NorvOperator(Callable&& callable)
      : callable_(const_cast<void*>(reinterpret_cast<const void*>(std::addressof(callable)))),
        call_([](void* erased, bool addTo, CBLAS_TRANSPOSE trans, Operand X, Operand Y) {
          (*reinterpret_cast<std::add_pointer_t<Callable>>(erased))(addTo, trans, X, Y);
        }) {}

  void operator()(bool addTo, CBLAS_TRANSPOSE trans, Operand X, Operand Y) const {
    call_(callable_, addTo, trans, X, Y);
  }

 private:
  void* callable_;
  void (*call_)(void*, bool, CBLAS_TRANSPOSE, Operand, Operand);
};

/// As parameters these take no part in deducing T, which lets a lambda convert to them.
template <typename T>
using NorvMatrixOperator = std::type_identity_t<NorvOperator<DenseMatrix<T>>>;
NORV_SUFFIXED_ALIASES(NorvMatrixOperator);

template <typename T>
using NorvVectorOperator = std::type_identity_t<NorvOperator<DenseVector<T>>>;
NORV_SUFFIXED_ALIASES(NorvVectorOperator);

// What the one-call solves of CG and the GMRES family share: the workspace, and the test of each
// column's residual norm against the one it started with.
#pragma once

#include "core/allocation.h"
#include "core/error_frame.h"
#include "iterative/driver_options.h"
#include "iterative/linear_system.h"

namespace norv {

template <Element T>
class ResidualDriver {
 public:
  // From NorvCGOptions or NorvGMRESOptions.
  ResidualDriver(const auto& options, const LinearSystem<T>& system)
      : system_(system),
        errors_(options.errorHandler),
        statusHandler_(options.statusHandler),
        limit_(options.iterationLimit == 0 ? 100 : options.iterationLimit),
        absTolerance_(Real<T>(options.absTolerance)),
        relTolerance_(RelativeTolerance<T>(options.relTolerance)) {}

  // Allocates the workspace and computes the starting residual. Reports a failure.
  bool start(CheckedSize stateBytes);

  int limit() const { return limit_; }
  StepArguments<T> step(int iteration) const { return {iteration, state_, converged_.data(), R_}; }

  // Tests the measures that a step left in R. True once every column has passed.
  bool flagConvergedColumns();

  // With the true residual in R, takes the flag from each column whose estimate was further off
  // than `steps` steps of any method can explain. True if every flag stands.
  bool confirmConvergedColumns(int steps);

  // Shows the latest measure of the first column.
  void reportProgress(int steps) const;
  NorvIterationStatus reportLimitReached() const;

 private:
  Real<T> threshold(int j) const { return initialNorms_[j] * relTolerance_ + absTolerance_; }
  bool allConverged() const { return std::ranges::find(converged_, false) == converged_.end(); }

  const LinearSystem<T>& system_;
  ErrorFrame errors_;
  NorvStatusHandler statusHandler_;
  int limit_;
  Real<T> absTolerance_;
  Real<T> relTolerance_;

  Allocation workspace_;
  DenseMatrix<T> R_;
  std::span<Real<T>> initialNorms_;
  std::span<bool> converged_;
  void* state_ = nullptr;
  Real<T> firstMeasure_ = 0;
};

}  // namespace norv

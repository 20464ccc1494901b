// Norv: sparse linear solvers. This header gathers the whole interface, one header per topic.
//
// Errors. An entry point that finds a bad argument, or cannot allocate, hands a message to the
// errorHandler of the options in force and returns its failure result. Where there is no handler,
// or no options to take one from, it writes the message to the standard error stream and STOPS THE
// PROCESS. Nothing is ever thrown.
#pragma once

#include <norv/conversion.h>
#include <norv/factorization.h>
#include <norv/iterative.h>
#include <norv/matrix.h>
#include <norv/matrix_file.h>
#include <norv/multiply.h>
#include <norv/rank_two.h>
#include <norv/subfactor.h>
#include <norv/symbolic.h>
#include <norv/update.h>

// The per-type entry points with C names that lie under the overloads. They check no arguments.
#include <norv/unchecked/factorization.h>
#include <norv/unchecked/families.h>
#include <norv/unchecked/iterative.h>
#include <norv/unchecked/matrix.h>
#include <norv/unchecked/ordering.h>
#include <norv/unchecked/subfactor.h>
#include <norv/unchecked/symbolic.h>
#include <norv/unchecked/update.h>

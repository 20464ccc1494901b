// The readers and the writer behind the entry points. All of them expect the "C" locale.
#pragma once

#include "dense/element.h"

#include <norv/matrix.h>

#include <cstdio>
#include <span>

namespace norv {

// Each reader returns a block for free(), or NULL after a message. `title` may be empty.
template <Element T>
NorvMatrix<T>* ReadMatrixMarket(std::FILE* file, std::span<char> title);

template <Element T>
NorvMatrix<T>* ReadHarwellBoeing(std::FILE* file, std::span<char> title);

template <Element T>
int WriteHarwellBoeing(std::FILE* file, const char* title, const NorvMatrix<T>& matrix);

}  // namespace norv

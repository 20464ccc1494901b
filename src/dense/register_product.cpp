// C is computed in tiles that stay in registers while a strip of A and a few columns of B pass by:
//
//                      columns
//                     +-------+
//               depth |   B   |
//         +-------+   +-------+
//    rows |   A   |   | tile  |    up to three registers high, and as wide as there are registers
//         +-------+   +-------+
//
// A strip that many tiles will use, or that is transposed, is first packed into a small buffer.

#include "dense/register_product.h"

#include "dense/lanes.h"
#include "dense/op_view.h"
#include "platform/instruction_set.h"

#include <algorithm>
#include "dense/unrolling.h"

namespace norv::dense {
namespace {

// C = alpha a b + beta C, or a part of such a product.
template <Element T>
struct Product {
  T alpha;
  OpView<T> a;
  OpView<T> b;
  T beta;
  MatrixView<T> c;
  int depth;
  int firstRowOffset;  // Column j of C is wanted from row j + firstRowOffset down.
};

constexpr int kEveryRow = -(1 << 30);  // The firstRowOffset of a C that is wanted whole.

constexpr int kTileRegisters = 3;
constexpr int kStripDepth = 128;    // A packed strip then fills at most 24 KiB of the first cache.
constexpr int kPanelColumns = 384;  // The part of B that all strips use stays in the second cache.
constexpr int kStreamedDepth = 8;   // With a thin C, this many columns of A stream from memory.
constexpr int kThinColumns = 2;
constexpr int kColumnsWorthPacking = 32;
constexpr int kMostColumnsByDots = 4;  // Transposing A into strips pays only if more use them.

// The tile at column j of a strip. A complex column of B acts as two real ones: A Re(B) and A Im(B)
// are summed apart, and only then combined.
template <typename L, int kHeight, int kWidth, Element T>
class Tile {
 public:
  Tile(const Product<T>& p, int j)
      : p_(p), j_(j), lastCount_(p.c.rows() - (kHeight - 1) * L::kCount) {
    Unrolled<kWidth>([&](int w) {
      Unrolled<L::kParts>(
          [&](int part) { Unrolled<kHeight>([&](int h) { sums_[w][part][h] = L{}; }); });
    });
  }

  // Adds column k of A times row k of B.
  void add(int k) {
    const T* column = p_.a.data + k * p_.a.columnStep;
    L a[kHeight];
    Unrolled<kHeight - 1>([&](int h) { a[h] = L::Load(column + h * L::kCount); });
    a[kHeight - 1] = L::Load(column + (kHeight - 1) * L::kCount, lastCount_);
    Unrolled<kWidth>([&](int w) {
      const auto* b = reinterpret_cast<const Real<T>*>(p_.b.address(k, j_ + w));
      Unrolled<L::kParts>([&](int part) {
        Unrolled<kHeight>([&](int h) { sums_[w][part][h].v += a[h].v * b[part]; });
      });
    });
  }

  // firstWanted(w, h) is the first lane of a register that belongs to the result.
  void store(bool overwrite, auto firstWanted) const {
    Unrolled<kWidth>([&](int w) {
      Unrolled<kHeight>([&](int h) { storeRegister(w, h, firstWanted(w, h), overwrite); });
    });
  }

 private:
  void storeRegister(int w, int h, int first, bool overwrite) const {
    const bool isLast = h == kHeight - 1;
    const int end = isLast ? lastCount_ : L::kCount;
    if (first > 0 && first >= end) return;
    L result = sums_[w][0][h];
    if constexpr (kIsComplex<T>)
      result.v += sums_[w][1][h].timesI().v * Real<T>(p_.b.conjugated ? -1 : 1);
    T* c = &p_.c(h * L::kCount, j_ + w);
    result = result * p_.alpha;
    if (!overwrite) result = result + (isLast ? L::Load(c, end) : L::Load(c)) * p_.beta;
    result.store(c, first, end);
  }

  const Product<T>& p_;
  int j_;
  int lastCount_;  // The elements in the last register of a column.
  L sums_[kWidth][L::kParts][kHeight];
};

template <typename L, int kHeight, int kWidth, Element T>
void MultiplyTile(const Product<T>& p, int j) {
  Tile<L, kHeight, kWidth, T> tile(p, j);
  for (int k = 0; k < p.depth; ++k) tile.add(k);

  // The two common cases get a copy each, with nothing left to decide per register.
  const auto everyLane = [](int, int) { return 0; };
  if (j + kWidth - 1 + p.firstRowOffset > 0) {
    tile.store(p.beta == T(0),
               [&](int w, int h) { return std::max(0, j + w + p.firstRowOffset - h * L::kCount); });
  } else if (p.beta == T(0)) {
    tile.store(true, everyLane);
  } else {
    tile.store(false, everyLane);
  }
}

// The tiles of a strip from column j on: the widest that fit, then narrower ones.
template <typename L, int kHeight, int kWidth, Element T>
void MultiplyTiles(const Product<T>& p, int j) {
  for (; j + kWidth <= p.c.columns(); j += kWidth) MultiplyTile<L, kHeight, kWidth>(p, j);
  if constexpr (kWidth > 1) MultiplyTiles<L, kHeight, kWidth / 2>(p, j);
}

// Copies the strip of op(A), with its columns a full tile's height apart.
template <typename L, Element T>
void PackStrip(const Product<T>& p, T* packed) {
  constexpr int kRows = kTileRegisters * L::kCount;
  const int rows = p.c.rows();
  for (int k = 0; k < p.depth; ++k, packed += kRows) {
    if (p.a.rowStep != 1 || p.a.conjugated) {
      for (int i = 0; i < rows; ++i) packed[i] = p.a(i, k);
      continue;
    }
    Unrolled<kTileRegisters>([&](int h) {
      const int i = h * L::kCount;
      if (i < rows) L::Load(p.a.address(i, k), std::min(L::kCount, rows - i)).store(packed + i);
    });
  }
}

// A product whose C is at most one tile high, and whose depth is at most kStripDepth.
template <typename L, Element T>
void MultiplyStrip(Product<T> p) {
  constexpr int kRows = kTileRegisters * L::kCount;
  constexpr int kWidth = (sizeof(L) == 64 ? 8 : 4) / L::kParts;  // Of 32 registers, or of 16.
  alignas(64) Real<T> buffer[kRows * kStripDepth * L::kParts];
  if (p.a.rowStep != 1 || p.a.conjugated || p.c.columns() >= kColumnsWorthPacking) {
    T* packed = reinterpret_cast<T*>(buffer);
    PackStrip<L>(p, packed);
    p.a = OpView<T>(CblasNoTrans, MatrixView<const T>(packed, kRows, p.depth));
  }
  if (p.c.rows() > 2 * L::kCount) return MultiplyTiles<L, 3, kWidth>(p, 0);
  if (p.c.rows() > L::kCount) return MultiplyTiles<L, 2, kWidth>(p, 0);
  MultiplyTiles<L, 1, kWidth>(p, 0);
}

template <typename L, Element T>
void MultiplyByStrips(const Product<T>& p) {
  constexpr int kRows = kTileRegisters * L::kCount;
  const bool streamed = p.c.columns() <= kThinColumns && p.c.rows() > 4 * kRows;
  const int depthStep = streamed ? kStreamedDepth : kStripDepth;
  for (int j = 0; j < p.c.columns(); j += kPanelColumns) {
    const int panelColumns = std::min(kPanelColumns, p.c.columns() - j);
    // One pass even at depth 0, which scales C.
    for (int k = 0; k == 0 || k < p.depth; k += depthStep) {
      for (int i = std::max(0, j + p.firstRowOffset); i < p.c.rows(); i += kRows) {
        const int rows = std::min(kRows, p.c.rows() - i);
        const int offset = p.firstRowOffset == kEveryRow ? kEveryRow : j - i;
        const int wantedColumns = std::min(panelColumns, rows - offset);
        MultiplyStrip<L, T>({.alpha = p.alpha,
                             .a = p.a.from(i, k),
                             .b = p.b.from(k, j),
                             .beta = k == 0 ? p.beta : T(1),
                             .c = p.c.block(i, j, rows, wantedColumns),
                             .depth = std::min(depthStep, p.depth - k),
                             .firstRowOffset = offset});
      }
    }
  }
}

// kHeight elements of column j of C, from row i down, as dot products of packed vectors.
template <typename L, int kHeight, Element T>
void DotProducts(const Product<T>& p, int i, int j) {
  // For complex elements, straight holds (ar br, ai bi) and crossed (-ar bi, ai br).
  L straight[kHeight] = {};
  L crossed[kHeight] = {};
  const auto add = [&](int k, auto... count) {
    const L b = L::Load(p.b.address(0, j) + k, count...);
    Unrolled<kHeight>([&](int h) {
      const L a = L::Load(p.a.address(i + h, 0) + k, count...);
      straight[h].v += a.v * b.v;
      if constexpr (kIsComplex<T>) crossed[h].v += a.v * b.timesI().v;
    });
  };
  int k = 0;
  for (; k + L::kCount <= p.depth; k += L::kCount) add(k);
  if (k < p.depth) add(k, p.depth - k);

  Unrolled<kHeight>([&](int h) {
    T sum = straight[h].sum();
    if constexpr (kIsComplex<T>) {
      const T cross = crossed[h].sum();
      const Real<T> sign = p.a.conjugated ? -1 : 1;
      sum = {sum.real() - sign * sum.imag(), sign * cross.imag() - cross.real()};
    }
    T& c = p.c(i + h, j);
    c = p.beta == T(0) ? p.alpha * sum : p.alpha * sum + p.beta * c;
  });
}

template <typename L, int kHeight, Element T>
void MultiplyByDots(const Product<T>& p, int i) {
  for (; i + kHeight <= p.c.rows(); i += kHeight) {
    for (int j = 0; j < p.c.columns(); ++j) DotProducts<L, kHeight>(p, i, j);
  }
  if constexpr (kHeight > 1) MultiplyByDots<L, kHeight / 2>(p, i);
}

template <Element T>
void Multiply(const Product<T>& p) {
  platform::WithWidestVectors([&](auto bytes) { MultiplyByStrips<Lanes<T, bytes>>(p); });
}

}  // namespace

template <Element T>
void RegisterProduct(CBLAS_TRANSPOSE opA, CBLAS_TRANSPOSE opB, Scalar<T> alpha,
                     ConstMatrixView<T> a, ConstMatrixView<T> b, Scalar<T> beta, MatrixView<T> c) {
  const int depth = opA == CblasNoTrans ? a.columns() : a.rows();
  assert(c.rows() == (opA == CblasNoTrans ? a.rows() : a.columns()));
  assert(c.columns() == (opB == CblasNoTrans ? b.columns() : b.rows()));
  assert(depth == (opB == CblasNoTrans ? b.rows() : b.columns()));
  const Product<T> p = {alpha, {opA, a}, {opB, b}, beta, c, depth, kEveryRow};
  const bool thin = std::min(c.rows(), c.columns()) <= kMostColumnsByDots;
  if (thin && opA != CblasNoTrans && opB == CblasNoTrans) {
    platform::WithWidestVectors([&](auto bytes) { MultiplyByDots<Lanes<T, bytes>, 4>(p, 0); });
  } else {
    Multiply(p);
  }
}

template <Element T>
void LowerRegisterProduct(Scalar<T> alpha, ConstMatrixView<T> a, ConstMatrixView<T> b,
                          Scalar<T> beta, MatrixView<T> c) {
  assert(a.rows() == c.rows() && b.rows() == c.columns() && a.columns() == b.columns());
  Multiply<T>({alpha, {CblasNoTrans, a}, {kAdjoint<T>, b}, beta, c, a.columns(), 0});
}

#define NORV_INSTANTIATE(T, Suffix)                                                          \
  template void RegisterProduct<T>(CBLAS_TRANSPOSE, CBLAS_TRANSPOSE, T, MatrixView<const T>, \
                                   MatrixView<const T>, T, MatrixView<T>);                   \
  template void LowerRegisterProduct<T>(T, MatrixView<const T>, MatrixView<const T>, T,      \
                                        MatrixView<T>);
NORV_FOR_EACH_ELEMENT(NORV_INSTANTIATE)

}  // namespace norv::dense

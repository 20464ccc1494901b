// Real matrices come from a folder outside the repository, named by the environment variable
// NORV_TEST_MATRICES. Its index.tsv lists the files with their shapes and properties.
#pragma once

#include "support/matrix_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norv::test {

// One line of index.tsv.
struct IndexRow {
  std::string file;
  std::string format;  // The MatrixMarket banner, or "HB", the type and the Fortran formats.
  int rows = 0;
  int columns = 0;
  int64_t entries = 0;
  std::string category;  // Such as "spd", "indefinite", "unsymmetric" or "rectangular".
  std::string notes;

  bool mentions(const std::string& text) const { return notes.find(text) != std::string::npos; }

  // The number in the notes that is the first group of a regular expression, as in
  // "cond2 ([^ ;,]+)" or "([0-9]+) BTF blocks".
  std::optional<double> number(const std::string& pattern) const;
};

// A fixture for tests that need the folder; without it they are skipped.
class RealMatrices : public testing::Test {
 public:
  static std::string PathOf(const std::string& name);
  static std::vector<IndexRow> Index();
  static IndexRow IndexRowOf(const std::string& name);

  // A name that ends in .mtx is MatrixMarket, any other Harwell-Boeing. NULL if it is refused.
  template <typename T = double>
  static FileMatrix<T> Load(const std::string& name) {
    const NorvFileFormat format =
        name.ends_with(".mtx") ? NorvFileFormatMatrixMarket : NorvFileFormatHarwellBoeing;
    return FileMatrix<T>(kReadMatrix<T>(Open(name).get(), format, 0, nullptr));
  }

 protected:
  void SetUp() override;

 private:
  static File Open(const std::string& name);
};

}  // namespace norv::test

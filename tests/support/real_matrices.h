// Real matrices come from a folder outside the repository, named by the environment variable
// NORV_TEST_MATRICES. Its index.tsv lists the files with their shapes and properties.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace norv::test {

// A fixture for tests that need the folder; without it they are skipped.
class RealMatrices : public testing::Test {
 protected:
  void SetUp() override {
    if (!Folder() || !*Folder()) GTEST_SKIP() << "NORV_TEST_MATRICES is not set";
  }

  static std::string PathOf(const std::string& name) { return Folder() + ("/" + name); }

 private:
  static const char* Folder() { return std::getenv("NORV_TEST_MATRICES"); }
};

}  // namespace norv::test

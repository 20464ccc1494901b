/*
 * Finds the test matrices in a folder named by the environment and reads their index. SetUp skips
 * a test when the folder is unset or empty, and the path functions rely on that, since they use
 * the name unchecked. Index parses the whole file on each call, and IndexRowOf searches its
 * result.
 */
#include "support/real_matrices.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <regex.h>

namespace norv::test {
namespace {

const char* Folder() { return std::getenv("NORV_TEST_MATRICES"); }

IndexRow ParseIndexRow(const std::string& line) {
  std::istringstream fields(line);
  const auto next = [&] {
    std::string field;
    std::getline(fields, field, '\t');
    return field;
  };
  // Braces evaluate their items from left to right, which keeps the calls in step with the fields.
  // Parentheses would not promise that.
  return {next(), next(), std::stoi(next()), std::stoi(next()), std::stol(next()), next(), next()};
}

}  // namespace

std::optional<double> IndexRow::number(const std::string& pattern) const {
  regex_t expression;
  if (regcomp(&expression, pattern.c_str(), REG_EXTENDED) != 0)
    throw std::invalid_argument(pattern);
  // The first slot is the whole match, the second the group. "([0-9]+) BTF blocks" finds 12 in "12
  // BTF blocks".
  regmatch_t groups[2];
  const bool found = regexec(&expression, notes.c_str(), 2, groups, 0) == 0;
  regfree(&expression);
  if (!found) return std::nullopt;
  return std::stod(notes.substr(groups[1].rm_so, groups[1].rm_eo - groups[1].rm_so));
}

void RealMatrices::SetUp() {
  if (!Folder() || !*Folder()) GTEST_SKIP() << "NORV_TEST_MATRICES is not set";
}

std::string RealMatrices::PathOf(const std::string& name) { return Folder() + ("/" + name); }

File RealMatrices::Open(const std::string& name) {
  File file(std::fopen(PathOf(name).c_str(), "r"));
  if (!file) throw std::runtime_error("Cannot open " + PathOf(name));
  return file;
}

std::vector<IndexRow> RealMatrices::Index() {
  std::ifstream file(PathOf("index.tsv"));
  std::string line;
  // Reads past the header line, and notices a missing file.
  if (!std::getline(file, line)) throw std::runtime_error("Cannot read " + PathOf("index.tsv"));
  std::vector<IndexRow> rows;
  while (std::getline(file, line)) rows.push_back(ParseIndexRow(line));
  return rows;
}

IndexRow RealMatrices::IndexRowOf(const std::string& name) {
  for (const IndexRow& row : Index()) {
    if (row.file == name) return row;
  }
  throw std::runtime_error(name + " is not in index.tsv");
}

}  // namespace norv::test

#pragma once
// The golden transcripts the effect tests keep in tests/golden: a run's lines against
// the kept ones; on a difference the run's own lines are written beside the test log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tovel::test {

inline void expect_golden(const std::vector<std::string>& lines, const std::string& name) {
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-effect/tests/golden/" + name);
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden == lines) return;
  std::filesystem::create_directories(TOVEL_TEST_TMP);
  const std::string kept = TOVEL_TEST_TMP "/" + name;
  std::ofstream out(kept);
  for (const std::string& line : lines) out << line << '\n';
  ADD_FAILURE() << name << " differs from the golden one; this run's is in " << kept;
}

}  // namespace tovel::test

// The field UI's headless harness: a test host runs the area host's frame order over the
// small synthetic tables for N frames with scripted pads and prints, a frame a line, the
// calls it made and a hash of the controller's words. The kept lines are the golden
// file; "--check FILE" compares a run with it and names the first differing frame.
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "steps_host.h"

int main(int argc, char** argv) {
  int frames = 600;
  std::string check;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) frames = std::stoi(argv[++i]);
    if (a == "--check" && i + 1 < argc) check = argv[++i];
  }
  const std::vector<std::string> lines = tovel::fieldui::testing::run_steps(frames);
  if (check.empty()) {
    for (const std::string& l : lines) std::cout << l << '\n';
    return 0;
  }
  std::ifstream in(check);
  std::string kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!std::getline(in, kept)) {
      std::cerr << fmt::format("the kept file ends before frame {}\n", i);
      return 1;
    }
    if (kept != lines[i]) {
      std::cerr << fmt::format("frame {} differs:\n  kept: {}\n  this: {}\n", i, kept, lines[i]);
      return 1;
    }
  }
  if (std::getline(in, kept)) {
    std::cerr << "the kept file has more frames than this run\n";
    return 1;
  }
  return 0;
}

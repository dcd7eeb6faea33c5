#pragma once
// A build's progress that goes nowhere and never asks to cancel: what a benchmark's own
// builds report to.
#include "tovel/build/driver.h"

namespace tovel::build {

struct QuietProgress final : BuildProgress {
  void line(std::string_view) override {}
  void progress(const ProgressEvent&) override {}
  bool cancel_requested() override { return false; }
};

}  // namespace tovel::build

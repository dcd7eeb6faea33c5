// The benchmark programs' main: it runs them as the library's own main does, through the
// reporter that --benchmark_format picks, and ends with a failure when a benchmark
// stopped with an error, so a run of the tests or of `make bench` cannot pass over one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Hands every call to the display reporter the flags chose and keeps the names of the
// runs that ended in an error.
class ErrorKeeping : public benchmark::BenchmarkReporter {
 public:
  explicit ErrorKeeping(benchmark::BenchmarkReporter* inner) : inner_(inner) {}

  bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) failed_.push_back(run.benchmark_name() + ": " + run.error_message);
    inner_->ReportRuns(runs);
  }
  void Finalize() override { inner_->Finalize(); }

  const std::vector<std::string>& failed() const { return failed_; }

 private:
  benchmark::BenchmarkReporter* inner_;
  std::vector<std::string> failed_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ErrorKeeping reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string& line : reporter.failed()) std::fprintf(stderr, "benchmark failed: %s\n", line.c_str());
  return reporter.failed().empty() ? 0 : 1;
}

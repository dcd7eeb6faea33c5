#pragma once
// The headless step programs keep one line a frame ("frame N HASH part=... ...") in a
// golden file; these compare a run with the file and name what differs.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

// The names of the parts in which two lines of `names.size()` parts differ; "the line's
// form" or "the frame number" when those differ, "the whole hash" when only it does.
std::vector<std::string> differing_hash_parts(std::string_view kept, std::string_view now,
                                              std::span<const std::string_view> names);

// The value of a "--frames N" argument: a whole decimal number and nothing else.
std::optional<std::uint32_t> frame_count(std::string_view text);

// The parts joined with ", ".
std::string joined(const std::vector<std::string>& parts);

// 0 when the file holds exactly the run's lines; else 1, after printing the first frame
// that differs (with `differing`'s account of it), a short file or a long one.
int check_step_lines(std::span<const std::string> lines, const std::string& file,
                     const std::function<std::string(const std::string& kept, const std::string& now)>& differing);

// What a step program is asked: "--frames N" (needed), "--check FILE" and, where the
// program takes it, "--png DIR".
struct StepArgs {
  std::uint32_t frames = 0;
  std::string check;
  std::string png;
};

// None when an argument is unknown or lacks its value, or no frame count is given.
std::optional<StepArgs> step_args(int argc, char** argv, bool takes_png = false);

// The end of a step program: with a file to check, `check_step_lines` (the difference
// told by `differing`, else both lines quoted); else every line printed. The exit code.
int finish_step_lines(
    std::span<const std::string> lines, const std::string& check,
    const std::function<std::string(const std::string& kept, const std::string& now)>& differing = nullptr);

}  // namespace tovel::test

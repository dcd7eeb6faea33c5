// A scripted run of the top page: the intro skipped, the board opened, a post read and
// the board closed, then log in, 300 frames in all. Each frame's state is hashed; a second
// process runs the same script and must give the same hashes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "page_fixture.h"

namespace tovel::toppage {
namespace {

using testing::kCancel;
using testing::kConfirm;

std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// The pad of frame f (1-based) of the script.
std::uint32_t scripted(int f) {
  switch (f) {
    case 4: return kCancel;           // the intro ends
    case 6: return 0x4000;            // the board
    case 8: return kConfirm;          // picked; the board opens 31 frames later
    case 45: return kConfirm;         // thread 0
    case 47: return kConfirm;         // its first post
    case 49: case 51: return 0x4000;  // scrolled
    case 53: return kCancel;          // read
    case 55: return kCancel;          // out of the thread
    case 57: return kCancel;          // off the board
    case 60: return 0x1000;           // log in
    case 62: return kConfirm;
    default: return 0;
  }
}

std::vector<std::uint64_t> run_script() {
  testing::PageRun run(kPostUnread);
  std::vector<std::uint64_t> hashes;
  for (int f = 1; f <= 300; ++f) {
    const gs::GsFrame frame = run.frame(scripted(f));
    std::uint64_t h = 0xcbf29ce484222325ull;
    const std::string status = run.page.status();
    h = fnv(h, status.data(), status.size());
    for (const MenuCode& c : run.page.requests) h = fnv(h, &c.code, 1), h = fnv(h, &c.a, 4), h = fnv(h, &c.b, 8);
    const auto board = run.page.save.save->bytes_at(kBoardStates, 256);
    h = fnv(h, board.data(), board.size());
    const std::size_t items = frame.items.size();
    h = fnv(h, &items, sizeof items);
    for (const gs::GsItem& item : frame.items)
      if (const auto* b = std::get_if<gs::GsBatch>(&item))
        for (const gs::GsVertex& v : b->vertices) h = fnv(h, &v.x, 4), h = fnv(h, &v.y, 4), h = fnv(h, v.rgba.data(), 4);
    hashes.push_back(h);
  }
  return hashes;
}

TEST(TopPageRun, ThreeHundredScriptedFramesHashAlikeInTwoProcesses) {
  const std::vector<std::uint64_t> here = run_script();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    const std::vector<std::uint64_t> there = run_script();
    const auto* p = reinterpret_cast<const char*>(there.data());
    std::size_t left = there.size() * sizeof(std::uint64_t);
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) _exit(2);
      p += n, left -= std::size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::vector<std::uint64_t> there(here.size());
  auto* p = reinterpret_cast<char*>(there.data());
  std::size_t left = there.size() * sizeof(std::uint64_t);
  while (left > 0) {
    const ssize_t n = read(fds[0], p, left);
    if (n <= 0) break;
    p += n, left -= std::size_t(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(left, 0u);
  EXPECT_EQ(here, there);

  std::filesystem::create_directories(TOVEL_TEST_TMP);
  std::ofstream out(std::filesystem::path(TOVEL_TEST_TMP) / "top_page_run.txt");
  for (std::size_t f = 0; f < here.size(); ++f) out << f + 1 << ' ' << std::hex << here[f] << std::dec << '\n';
  std::printf("top page run: frame 300 state %016llx\n", static_cast<unsigned long long>(here.back()));
}

TEST(TopPageRun, TheScriptReadsAPostAndLogsIn) {
  testing::PageRun run(kPostUnread);
  std::vector<std::string> requests;
  for (int f = 1; f <= 300; ++f) {
    run.frame(scripted(f));
    for (std::string& r : run.new_requests()) requests.push_back(std::move(r));
    if (f == 44) {
      EXPECT_EQ(run.page.control.mode, TopPageControl::kBoard);
    }
    if (f == 58) {
      EXPECT_EQ(run.page.control.mode, TopPageControl::kCommands);
    }
  }
  EXPECT_EQ(post_state(*run.page.save.save, 0, 0), kPostRead);
  EXPECT_EQ(post_state(*run.page.save.save, 1, 0), kPostUnread);
  EXPECT_EQ(run.page.phase, 2);
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(requests.end() - 3, requests.end()),
            (std::vector<std::string>{"20:5:8", "21:0:9", "20:6:7"}));
}

}  // namespace
}  // namespace tovel::toppage

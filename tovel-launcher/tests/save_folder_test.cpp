// The save-folder checks and the copy of the saves, on real folders.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/launcher/save_folder.h"
#include "folder_snapshot.h"

namespace tovel {
namespace {

using test::read_text;

namespace fs = std::filesystem;


// Every entry below the folder, links not followed, as sorted relative names.
std::vector<std::string> tree(const fs::path& root) {
  // An unreadable or missing root gives an empty list rather than an exception: both the
  // iterator's constructor and increment report through ec, and either error ends the walk.
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    out.push_back(fs::relative(it->path(), root).string());
  // Directory order is unspecified, so the names are sorted before they are compared with literal
  // lists; a leading dot sorts before letters, hence ".hidden" ahead of "a.bin".
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SaveFolder, ChecksAProposedFolder) {
  const fs::path dir = test::scratch_dir("save_folder_check");
  const fs::path cur = dir / "cur";
  fs::create_directories(cur);
  fs::create_directories(dir / "dots");
  // An empty dot-file makes "dots" a folder that has an entry and still has to count as holding no
  // saves.
  std::ofstream(dir / "dots" / ".write-check");
  fs::create_directories(dir / "full");
  std::ofstream(dir / "full" / "card.bin") << "x";
  std::ofstream(dir / "file") << "x";
  struct Case {
    const char* name;
    bool current_holds;
    fs::path proposed;
    std::expected<SaveMove, std::string> want;
  } cases[] = {
      {"the same folder", false, cur, std::unexpected(std::string("That is the save folder already."))},
      {"the same with a trailing slash", false, dir / "cur/", std::unexpected(std::string("That is the save folder already."))},
      {"inside the current one", false, cur / "in",
       std::unexpected((cur / "in").string() + " and " + cur.string() +
                       " are one inside the other; choose a folder of its own.")},
      {"the current one's parent", false, dir,
       std::unexpected(dir.string() + " and " + cur.string() + " are one inside the other; choose a folder of its own.")},
      {"a name that only starts alike", false, dir / "cur2", SaveMove::NothingToMove},
      {"nothing to move", false, dir / "full", SaveMove::NothingToMove},
      {"dot-files count as empty", true, dir / "dots", SaveMove::MoveSaves},
      {"a new folder", true, dir / "new" / "deep", SaveMove::MoveSaves},
      {"both hold saves", true, dir / "full", SaveMove::BothHoldSaves},
  };
  // The cases share one set of folders, so each puts cur/card.bin into the state it needs before
  // the check, whatever the case before it left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // check looks. Removing a card.bin that is not there is no error, which the first case relies
    // on.
    if (c.current_holds) std::ofstream(cur / "card.bin") << "mine";
    else fs::remove(cur / "card.bin");
    EXPECT_EQ(check_save_folder(cur, c.proposed), c.want);
  }
  // A regular file stands where a parent folder would have to be, so creating "saves" fails even
  // for root, which permission bits would not stop.
  auto refused = check_save_folder(cur, dir / "file" / "saves");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("tovel quodle cannot write to " + (dir / "file" / "saves").string() + " ("))
      << refused.error();
  EXPECT_TRUE(refused.error().ends_with("). Choose another folder."));
  EXPECT_FALSE(fs::exists(dir / "new" / "deep" / ".write-check"));
}

TEST(SaveFolder, CopiesEveryFileAndLeavesLinksBehind) {
  const fs::path dir = test::scratch_dir("save_folder_copy");
  fs::create_directories(dir / "from" / "sub");
  std::ofstream(dir / "from" / "a.bin") << "aaa";
  std::ofstream(dir / "from" / ".hidden") << "h";
  std::ofstream(dir / "from" / "sub" / "b.bin") << "bb";
  // The link's target lies outside "from"; a copy that followed the link would put this text into
  // the new folder.
  std::ofstream(dir / "secret") << "not a save";
  fs::create_symlink(dir / "secret", dir / "from" / "link.bin");
  // 0640 differs from the 0644 a new file gets under the common umask of 022, so finding it on the
  // copy shows that the mode was carried over.
  fs::permissions(dir / "from" / "a.bin", fs::perms(0640), fs::perm_options::replace);

  auto copied = copy_saves(dir / "from", dir / "to");
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(*copied, 3u);  // folders and the link do not count
  EXPECT_EQ(tree(dir / "to"), (std::vector<std::string>{".hidden", "a.bin", "sub", "sub/b.bin"}));
  EXPECT_EQ(read_text(dir / "to" / "sub" / "b.bin"), "bb");
  EXPECT_EQ(fs::status(dir / "to" / "a.bin").permissions(), fs::perms(0640));
  // The five are .hidden, a.bin, link.bin, sub and sub/b.bin.
  EXPECT_EQ(tree(dir / "from").size(), 5u);  // the originals stay

  auto again = copy_saves(dir / "from", dir / "to");
  EXPECT_EQ(again, std::unexpected(std::string("the new folder already holds saves")));
  EXPECT_EQ(read_text(dir / "to" / "a.bin"), "aaa");
}

// A copy that fails part-way (here at a file-size limit, as a full disc would) leaves
// the new folder exactly as it was: no scratch file, no half copy, no folder it made.
TEST(SaveFolder, AFailedCopyLeavesNothingBehind) {
  const fs::path dir = test::scratch_dir("save_folder_fail");
  fs::create_directories(dir / "from" / "sub");
  std::ofstream(dir / "from" / "a.bin") << "small";
  std::ofstream(dir / "from" / "sub" / "big.bin") << std::string(64 * 1024, 'x');
  fs::create_directories(dir / "to");
  // A dot-file lets the folder pass as empty, so the copy gets as far as big.bin, and it shows
  // that the clean-up spares what was there before.
  std::ofstream(dir / "to" / ".keep") << "k";

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The limit is set in a child because it covers the whole process, and a lowered hard limit
  // cannot be raised again without privilege.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
    // EFBIG, which copy_saves can report.
    signal(SIGXFSZ, SIG_IGN);
    // At 1024 bytes the 5 bytes of a.bin fit and the 65536 of big.bin do not. The pipe is not a
    // regular file, so the limit does not touch the message below.
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto copied = copy_saves(dir / "from", dir / "to");
    std::string why = copied ? "copied" : copied.error();
    (void)!write(pipe_fds[1], why.data(), why.size());
    // _exit skips the exit handlers and the flushing of stdio buffers inherited from the parent,
    // and keeps the child from running on into the other tests.
    _exit(0);
  }
  // Until the parent closes its own copy of the write end, the read loop below would not see the
  // end of the pipe.
  close(pipe_fds[1]);
  std::string why;
  char buf[512];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) why.append(buf, std::size_t(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_NE(why.find("big.bin"), std::string::npos) << why;
  EXPECT_NE(why.find("File too large"), std::string::npos) << why;
  // The small a.bin may have been copied before big.bin failed, so it has to be gone again too.
  EXPECT_EQ(tree(dir / "to"), std::vector<std::string>{".keep"});
  EXPECT_EQ(tree(dir / "from"), (std::vector<std::string>{"a.bin", "sub", "sub/big.bin"}));
}

}  // namespace
}  // namespace tovel

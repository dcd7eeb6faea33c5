// The update check: the semantic-version order, the reading of the host's answer, and
// the whole check against a small HTTP server on 127.0.0.1 that the test runs itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/launcher/launcher.h"
#include "tovel/launcher/page_items.h"
#include "tovel/launcher/semver.h"
#include "tovel/launcher/update_check.h"
#include "folder_snapshot.h"

namespace tovel {
namespace {

using test::read_text;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(SemVer, OrdersAsTheRulesSay) {
  // Each is below the next.
  const char* ladder[] = {"0.1.3",       "0.1.4",       "0.1.5",      "0.2.0-beta.1", "1.0.0-alpha",
                          "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
                          "1.0.0-rc.1",  "1.0.0",       "1.0.1",      "1.1.0",        "1.10.0",
                          "2.0.0",       "18446744073709551615.0.0"};
  // Neighbours are compared, 16 pairs from 17 versions. Among them, beta.2 before beta.11 needs
  // numbers compared as numbers, alpha.1 before alpha.beta puts numeric parts below words, and
  // rc.1 before 1.0.0 puts a pre-release below its release. The last major number is the largest
  // 64-bit unsigned value.
  for (std::size_t i = 0; i + 1 < std::size(ladder); ++i) {
    SCOPED_TRACE(fmt::format("{} < {}", ladder[i], ladder[i + 1]));
    auto a = SemVer::parse(ladder[i]), b = SemVer::parse(ladder[i + 1]);
    // Fatal on purpose: the lines below dereference both results.
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
    EXPECT_EQ(a->text(), ladder[i]);
  }
  EXPECT_LT(*SemVer::parse("1.0.0+a"), *SemVer::parse("1.0.0+b"));  // build metadata breaks a tie last
  // Metadata a sorts before b, yet the higher patch number decides first.
  EXPECT_GT(*SemVer::parse("1.0.1+a"), *SemVer::parse("1.0.0+b"));
  EXPECT_EQ(SemVer::parse("1.2.3-x.7+build.5")->text(), "1.2.3-x.7+build.5");
  // The refused forms include leading zeros, empty parts between or after separators, a trailing
  // space and a major number too large for 64 bits.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", "1..3",
                          "latest", "1.2.3-a..b", "-1.2.3", "1.2.3 ", "99999999999999999999.0.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(SemVer::parse(bad));
  }
}

// Flattens the answer variant to one line so that the tables below can compare plain strings;
// whatever is neither Failed nor Available reads as NewestVersion.
std::string describe(const UpdateAnswer& a) {
  if (auto* f = std::get_if<update_answer::Failed>(&a)) return "Failed: " + f->message;
  if (auto* n = std::get_if<update_answer::Available>(&a)) return fmt::format("Available {} {}", n->info.version, n->info.page);
  return "NewestVersion";
}

TEST(UpdateCheck, ReadsTheAnswerAndComparesTheTag) {
  // The base for a release's page when the answer has no html_url: "/tag/" and the tag are
  // appended, with the tag's v kept, although the version itself drops it.
  const std::string pages = "https://host.invalid/o/r/releases";
  struct Case {
    const char* name;
    const char* body;
    std::string want;
  } cases[] = {
      {"a newer tag with a v", R"({"tag_name":"v0.1.5","html_url":"https://x/0.1.5"})", "Available 0.1.5 https://x/0.1.5"},
      {"every leading v goes", R"({"tag_name":"vv1.2.0","html_url":"https://x/"})", "Available 1.2.0 https://x/"},
      {"the same version", R"({"tag_name":"v0.1.4"})", "NewestVersion"},
      {"an older one", R"({"tag_name":"0.1.3"})", "NewestVersion"},
      {"a pre-release not marked", R"({"tag_name":"0.2.0-beta.1","prerelease":false,"html_url":"h"})", "Available 0.2.0-beta.1 h"},
      {"a marked pre-release", R"({"tag_name":"0.2.0-beta.1","prerelease":true})", "NewestVersion"},
      {"a draft", R"({"tag_name":"9.0.0","draft":true})", "NewestVersion"},
      {"the string true is not true", R"({"tag_name":"0.1.5","prerelease":"true","html_url":"h"})", "Available 0.1.5 h"},
      {"a numeric tag", R"({"tag_name":5})", "Failed: no tag_name in the answer"},
      {"no tag", R"({"name":"x"})", "Failed: no tag_name in the answer"},
      {"not an object", R"([1,2])", "Failed: no tag_name in the answer"},
      {"the word latest", R"({"tag_name":"latest"})", "Failed: tag latest: not three numbers joined by dots"},
      {"a draft with a bad tag still fails", R"({"tag_name":"x","draft":true})", "Failed: tag x: not three numbers joined by dots"},
      {"no html_url", R"({"tag_name":"v0.3.0"})", "Available 0.3.0 https://host.invalid/o/r/releases/tag/v0.3.0"},
  };
  // Every body is judged against a running 0.1.4. The draft with the tag "x" fixes the order of
  // the steps: the tag is parsed before the draft flag can end the check quietly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(check_release("0.1.4", c.body, pages)), c.want);
  }
  // The start of the JSON parser's message is compared; its details are left open.
  EXPECT_TRUE(describe(check_release("0.1.4", "{not json", pages)).starts_with("Failed: [json.exception.parse_error"));
  // The body {} has no tag_name either, so this message shows that the running version is checked
  // before the tag is looked for.
  EXPECT_EQ(describe(check_release("x", "{}", pages)), "Failed: this version, x: not three numbers joined by dots");
}

using Answers = std::map<std::string, std::string>;

// Serves one canned answer per path; "/silent" accepts and never answers.
class LocalServer {
 public:
  // Binding to port 0, left by the zeroed address, lets the kernel pick a free port, and
  // getsockname reads it back for url(). The thread starts last, when the socket listens and every
  // member it uses is set.
  explicit LocalServer(Answers answers) : answers_(std::move(answers)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: stop_ ends the loop, join waits for the thread, and after that held_ and
  // fd_ can be closed without a lock because nothing else uses them.
  ~LocalServer() {
    stop_ = true;
    thread_.join();
    for (int c : held_) ::close(c);
    ::close(fd_);
  }
  std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }
  // Returns a copy taken under the lock, since the server thread may replace last_ at the next
  // request.
  std::string last_request() {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms timeout is what lets an idle server notice stop_; a blocking accept would keep
      // the destructor waiting in join.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string request;
      char buf[4096];
      // A request may arrive in several pieces, so reading goes on to the blank line that ends the
      // headers; a GET has no body to wait for.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, std::size_t(n));
      }
      {
        // Stored before the reply is sent, so a test that has its answer finds the matching
        // request in last_request().
        std::lock_guard lock(mutex_);
        last_ = request;
      }
      // For "GET /latest HTTP/1.1" the path starts at 4 and the next space is at 11, so 7
      // characters are taken: "/latest".
      std::string path = request.substr(4, request.find(' ', 4) - 4);
      if (path == "/silent") {
        // The socket stays open until the destructor, so the client runs into its own time limit
        // instead of seeing a closed connection.
        held_.push_back(c);
        continue;
      }
      auto it = answers_.find(path);
      // A path without an entry gets a 404, which the tests use as "/missing". MSG_NOSIGNAL below
      // keeps a client that has gone away from ending the test process with SIGPIPE.
      std::string reply = it == answers_.end()
                              ? "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"
                              : fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\n"
                                            "Connection: close\r\n\r\n{}",
                                            it->second.size(), it->second);
      (void)!::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  Answers answers_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Connections to "/silent", touched by the server thread alone until it has been joined.
  std::vector<int> held_;
  std::mutex mutex_;
  std::string last_;
};

// The 20 s are well above the 5 s and 2 s limits the checks here are given, so a check that
// overruns its own limit by far shows up as a failure.
UpdateAnswer wait_for(std::future<UpdateAnswer> f) {
  EXPECT_EQ(f.wait_for(20s), std::future_status::ready);
  return f.get();
}

TEST(UpdateCheck, AsksTheServerOnceWithItsHeadersAndKeepsToTheTimeLimit) {
  LocalServer server(Answers{{"/latest", R"({"tag_name":"v0.1.5","html_url":"https://x/v0.1.5"})"}});
  UpdateSource s{server.url("/latest"), "https://x/releases", 5000ms};
  EXPECT_EQ(describe(wait_for(start_update_check(s, "0.1.4"))), "Available 0.1.5 https://x/v0.1.5");
  // Copied now, because the requests below overwrite it on the server.
  const std::string request = server.last_request();
  EXPECT_NE(request.find("GET /latest HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(request.find("User-Agent: tovel-quodle/0.1.4\r\n"), std::string::npos);
  EXPECT_NE(request.find("Accept: application/vnd.github+json\r\n"), std::string::npos);

  s.latest_release = server.url("/missing");
  EXPECT_EQ(describe(wait_for(start_update_check(s, "0.1.4"))),
            "Failed: HTTP status 404 from " + server.url("/missing"));

  // A server that accepts and never answers: the check ends at its limit, and the caller
  // was never held up: the answer is not there yet when the check has started.
  s.latest_release = server.url("/silent");
  // Shortened because the test has to sit out the whole limit.
  s.limit = 2s;
  auto pending = start_update_check(s, "0.1.4");
  // "/silent" sends nothing, so just the 2 s limit can finish this check; had the start waited for
  // it, the future would be ready here.
  EXPECT_NE(pending.wait_for(0s), std::future_status::ready);
  EXPECT_TRUE(describe(wait_for(std::move(pending))).starts_with("Failed: Operation timed out"));
}

// Records what would have been opened, so the test can compare the targets without starting a
// browser.
struct OpenerDesktop final : Desktop {
  std::vector<std::string> opened;
  void open(const std::string& target) override { opened.push_back(target); }
  // An empty future with no state behind it, enough here because these tests open no chooser.
  std::future<DialogAnswer> choose(ChooserKind) override { return {}; }
};


// The launcher starts the check, logs its answer, offers the release on the Library
// page; Get opens its page, Skip hides it, also after a restart.
TEST(UpdateCheck, TheLauncherOffersANewerReleaseUntilItIsSkipped) {
  // Neither answer has an html_url, so the page comes from the releases address. The two tags hold
  // the launcher's version between them: the expectations need it to be at least 0.1.4 and below
  // 0.1.5.
  LocalServer server(Answers{{"/latest", R"({"tag_name":"v0.1.5"})"}, {"/same", R"({"tag_name":"0.1.4"})"}});
  const fs::path data = test::scratch_dir("update_launcher");
  auto desktop = std::make_shared<OpenerDesktop>();
  // Each call builds a new launcher on the same data folder, which is how the test plays a
  // restart; the desktop is shared, so its record of opened pages carries on too.
  auto open = [&](const char* path) {
    LauncherEnv env;
    env.desktop = desktop;
    env.updates = UpdateSource{server.url(path), "https://x/releases", 5000ms};
    return std::make_unique<Launcher>(LauncherStart{data, "/bin/false", std::nullopt, {}, Page::Library}, env);
  };
  // Polls for up to 400 rounds of 10 ms, about 4 s, and then returns either way, leaving the
  // expectations after it to report a check that has not ended.
  auto settle = [](Launcher& l) {
    for (int i = 0; i < 400 && l.update_check_running(); ++i) {
      std::this_thread::sleep_for(10ms);
      l.poll();
    }
  };
  auto l = open("/latest");
  settle(*l);
  ASSERT_TRUE(l->update_offer());
  EXPECT_EQ(l->update_offer()->page, "https://x/releases/tag/v0.1.5");
  EXPECT_EQ(page_items(*l)[0], (PageItem{PageItem::UpdateNotice, 0}));
  EXPECT_NE(read_text(*l->log_path()).find("update check: 0.1.5 is out (https://x/releases/tag/v0.1.5)\n"), std::string::npos);
  l->act(LauncherAction::plain(LauncherAction::Tag::UpdateGet), false);
  EXPECT_EQ(desktop->opened, std::vector<std::string>{"https://x/releases/tag/v0.1.5"});
  l->act(LauncherAction::plain(LauncherAction::Tag::UpdateSkip), false);
  EXPECT_FALSE(l->update_offer());
  // Ends the first launcher completely before the next one starts, so the skip has to come back
  // from the data folder.
  l.reset();

  l = open("/latest");
  // Needed before the next expectation: while the check is still running there is no offer anyway,
  // and the test would pass without proving the skip.
  settle(*l);
  EXPECT_FALSE(l->update_offer());  // skipped across the restart
  l = open("/same");
  settle(*l);
  EXPECT_NE(read_text(*l->log_path()).find("update check: this is the newest version\n"), std::string::npos);
  l = open("/missing");
  settle(*l);
  EXPECT_NE(read_text(*l->log_path()).find("update check failed: HTTP status 404"), std::string::npos);

  // Off in the settings: no check at all.
  l->act(LauncherAction::plain(LauncherAction::Tag::UpdateCheck), false);
  // The action above switched the check off in the launcher before this one, so the setting too
  // has to survive through the data folder.
  l = open("/latest");
  // Asked without settling first, because settling would wait for a wrongly started check to end
  // and so hide it.
  EXPECT_FALSE(l->update_check_running());
}

}  // namespace
}  // namespace tovel

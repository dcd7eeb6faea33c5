/*
 * Records the pad input and console commands of a session and reads them back for replay. PadLog
 * copies the card folder when it is constructed and keeps a history from then on, whether or not a
 * file is open, so start can write the session so far and later calls append to it. The log and
 * its ".card" folder therefore describe the same starting point. For replay, open_replay copies
 * that card and loads the lines into a queue, and next_replay_pad hands out one pad sample per
 * call, running the console commands between them.
 */
#include "tovel/game/padlog.h"

#include <chrono>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "tovel/data/log.h"
#include "tovel/game/folder_copy.h"
#include "tovel/game/mode.h"
#include "tovel/data/utf8.h"
#include "game_log.h"
#include "path_failure.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kBuffer = 8192;

// ASCII and the other Unicode white-space characters, by their UTF-8 bytes.
std::size_t space_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
  auto is = [&](std::string_view seq) { return s.substr(i, seq.size()) == seq; };
  if (is("\xC2\x85") || is("\xC2\xA0")) return 2;
  if (is("\xE1\x9A\x80") || is("\xE2\x80\xA8") || is("\xE2\x80\xA9") || is("\xE2\x80\xAF") || is("\xE2\x81\x9F") ||
      is("\xE3\x80\x80"))
    return 3;
  // Covers U+2000 to U+200A, which differ only in the third byte. In valid UTF-8 that byte is at
  // least 0x80, so an upper bound is enough.
  if (b == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      static_cast<unsigned char>(s[i + 2]) <= 0x8A)
    return 3;
  return 0;
}

// Runs of spaces yield no empty words, because a word is stored only when i has moved past start.
// The views point into s, which must outlive them.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = 0;
  while (i < s.size()) {
    if (std::size_t n = space_at(s, i)) {
      if (i > start) out.push_back(s.substr(start, i - start));
      i += n;
      start = i;
    } else {
      ++i;
    }
  }
  if (i > start) out.push_back(s.substr(start, i - start));
  return out;
}

// The limit is tested after each digit, so v is at most limit before the next multiplication. The
// limits used here, 255 and 0xFFFFFFFF, leave ample room for that in 64 bits.
std::optional<std::uint64_t> parse_digits(std::string_view w, unsigned base, std::uint64_t limit) {
  if (!w.empty() && w.front() == '+') w.remove_prefix(1);
  if (w.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : w) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return std::nullopt;
    v = v * base + d;
    if (v > limit) return std::nullopt;
  }
  return v;
}

}  // namespace

// This is the part of a line that replay depends on. parse_pad_log_line looks for "| bytes " and
// for the word "buttons" in fifth place, so a change here needs the same change there.
std::string pad_part(const PadSample& p) {
  return fmt::format("bytes {} {} {} {} buttons {:04x}", p.lx, p.ly, p.rx, p.ry, p.buttons);
}

// Reads the files into memory with names relative to the card folder; prefix grows by one folder
// per level. Links, and files that cannot be opened or read, are left out without an error, so the
// snapshot may be partial.
void snapshot_card_folder(const fs::path& folder, const fs::path& prefix, std::vector<CardFile>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const fs::file_status st = it->symlink_status(ec);
    if (ec || fs::is_symlink(st)) continue;
    const fs::path name = prefix / it->path().filename();
    if (fs::is_directory(st)) {
      snapshot_card_folder(it->path(), name, out);
    } else if (fs::is_regular_file(st)) {
      std::ifstream in(it->path(), std::ios::binary);
      if (!in) continue;
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) continue;
      out.push_back({name, std::move(bytes)});
    }
  }
}

PadLog::PadLog(const std::optional<fs::path>& card) {
  if (card) snapshot_card_folder(*card, {}, card_);
}

// Writes the header, the history and the card, and only then takes over the new file. If a step
// fails, the members are unchanged and no log counts as open, though partly written files may
// remain on disk. Returns the number of pad samples written, not counting console lines.
std::expected<std::uint64_t, std::string> PadLog::start(const fs::path& path, std::string_view header) {
  std::error_code ec;
  if (!path.parent_path().empty()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(path_failure(path, ec));
  }
  // Declared before the stream so that it is destroyed after it on an early return; the stream
  // still writes from this buffer when it closes.
  auto buffer = std::make_unique<char[]>(kBuffer);
  auto file = std::make_unique<std::ofstream>();
  file->rdbuf()->pubsetbuf(buffer.get(), kBuffer);
  file->open(path, std::ios::binary | std::ios::trunc);
  if (!*file) return std::unexpected(path_failure(path, std::error_code(errno, std::generic_category())));
  *file << header << "\n";
  std::uint64_t pads = 0;
  // Rewrites earlier input in a form the parser accepts, such as "0 kept | bytes 128 128 128 128
  // buttons 0000 |". Only pad samples are numbered, while console entries keep their place between
  // them.
  for (const LogEntry& e : history_) {
    if (const auto* p = std::get_if<PadSample>(&e)) *file << fmt::format("{} kept | {} |\n", pads++, pad_part(*p));
    else *file << "console " << std::get<ConsoleEntry>(e).text << "\n";
  }
  if (!*file) return std::unexpected(path_failure(path, std::error_code(EIO, std::generic_category())));

  const fs::path card = path.string() + ".card";
  const fs::file_status st = fs::symlink_status(card, ec);
  // An older card folder of the same name is removed first, or its leftover files would mix with
  // the snapshot. A link is removed itself, not the folder it points at.
  if (fs::exists(st) || fs::is_symlink(st)) {
    if (fs::is_directory(st)) fs::remove_all(card, ec);
    else fs::remove(card, ec);
    if (ec) return std::unexpected(path_failure(path, ec));
  }
  for (const CardFile& f : card_) {
    const fs::path to = card / f.relative;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return std::unexpected(path_failure(path, ec));
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    if (!out) return std::unexpected(path_failure(path, std::error_code(errno ? errno : EIO, std::generic_category())));
  }
  // Needed when the snapshot holds no files. open_replay then finds an empty folder and replays
  // with an empty card, where a missing folder would make it use the current one.
  fs::create_directories(card, ec);
  if (ec) return std::unexpected(path_failure(path, ec));
  file->flush();
  if (!*file) return std::unexpected(path_failure(path, std::error_code(EIO, std::generic_category())));
  buffer_ = std::move(buffer);
  file_ = std::move(file);
  path_ = path;
  return pads;
}

std::optional<fs::path> PadLog::stop() {
  if (!file_) return std::nullopt;
  file_->flush();
  // The stream goes before its buffer, because closing it may still write from that memory.
  file_.reset();
  buffer_.reset();
  auto p = std::move(path_);
  // A moved-from optional still holds a value, so it needs the reset to become empty.
  path_.reset();
  return p;
}

// The entry joins the history even with no file open, so a log started later includes it. The text
// must be a single line, since the parser takes one entry per line.
void PadLog::record_console(std::string_view text) {
  history_.push_back(ConsoleEntry{std::string(text)});
  if (file_) {
    *file_ << "console " << text << "\n";
    file_->flush();
  }
}

// Keeps just the buttons and the four stick bytes, the same fields a log line carries. The history
// therefore holds no more than a replay could restore.
void PadLog::add_pad(const PadSample& sample) {
  PadSample kept;
  kept.buttons = sample.buttons;
  kept.lx = sample.lx, kept.ly = sample.ly, kept.rx = sample.rx, kept.ry = sample.ry;
  history_.push_back(kept);
}

void PadLog::write_pad_line(const Mode& mode, std::uint64_t frame, const PadSample& sample, const PadFrame& pad,
                            std::string_view diagnostic) {
  add_pad(sample);
  if (file_) {
    *file_ << fmt::format("{} {} | {} | l {:.3f} {} r {:.3f} {} direct {:04x} | {}\n", frame, diagnostic,
                          pad_part(sample), pad.left_angle, pad.left_magnitude, pad.right_angle, pad.right_magnitude,
                          pad.held, mode.status_text());
  }
  // Pad lines are flushed once per 60 history entries, not per frame. Console entries count too,
  // but record_console flushes those itself, so no multiple of 60 passes without a flush.
  if (file_ && history_.size() % 60 == 0) file_->flush();
}

void PadLog::write_quit_prompt_line(std::uint64_t frame, const PadSample& sample, std::string_view status) {
  add_pad(sample);
  if (file_) *file_ << fmt::format("{} quit prompt | {} | {}\n", frame, pad_part(sample), status);
  if (file_ && history_.size() % 60 == 0) file_->flush();
}

// Written without "| bytes ", so the step itself adds no pad sample to a replay, and nothing goes
// into the history.
void PadLog::write_prompt_step(std::uint64_t step, std::string_view state) {
  if (file_) *file_ << fmt::format("quit prompt step {}: {}\n", step, state);
}

void PadLog::flush() {
  if (file_) file_->flush();
}

// Has three outcomes: an entry, an empty optional for a line that is neither console nor pad
// input, such as a header, and BadLine for a pad line whose fields do not parse. Text after the
// button mask is ignored.
std::expected<std::optional<LogEntry>, BadLine> parse_pad_log_line(std::string_view line) {
  if (line.size() >= 8 && line.starts_with("console ")) return LogEntry{ConsoleEntry{std::string(line.substr(8))}};
  const std::size_t at = line.find("| bytes ");
  if (at == std::string_view::npos) return std::optional<LogEntry>();
  const auto w = split_words(line.substr(at + 8));
  if (w.size() < 6 || w[4] != "buttons") return std::unexpected(BadLine{});
  PadSample p;
  std::uint8_t* bytes[4] = {&p.lx, &p.ly, &p.rx, &p.ry};
  for (int i = 0; i < 4; ++i) {
    auto v = parse_digits(w[std::size_t(i)], 10, 255);
    if (!v) return std::unexpected(BadLine{});
    *bytes[i] = std::uint8_t(*v);
  }
  auto mask = parse_digits(w[5], 16, 0xFFFFFFFFull);
  if (!mask) return std::unexpected(BadLine{});
  p.buttons = std::uint32_t(*mask);
  return LogEntry{p};
}

std::expected<ReplayQueue, std::string> read_pad_log(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(path_failure(path, std::error_code(errno ? errno : ENOENT, std::generic_category())));
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return std::unexpected(path_failure(path, std::error_code(EIO, std::generic_category())));
  const std::string text = buf.str();
  if (!utf8::valid(text)) return std::unexpected(fmt::format("{}: stream did not contain valid UTF-8", path.string()));
  ReplayQueue queue;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
    // A carriage return is dropped only before a newline, so a log with Windows line ends reads
    // the same.
    if (nl != std::string::npos && line.ends_with('\r')) line.remove_suffix(1);
    auto parsed = parse_pad_log_line(line);
    // One bad pad line rejects the whole log, since dropping a frame would shift all the input
    // after it.
    if (!parsed) return std::unexpected(fmt::format("{}: a pad line I cannot read: {}", path.string(), line));
    if (*parsed) queue.push_back(std::move(**parsed));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return queue;
}

std::size_t pad_entries(const ReplayQueue& queue) {
  std::size_t n = 0;
  for (const LogEntry& e : queue) n += std::holds_alternative<PadSample>(e);
  return n;
}

// The replay runs on a scratch copy, so the kept card stays as recorded and the log can be
// replayed again. A missing or uncopyable card is only a warning and leaves the caller's card in
// place; an unreadable log is an error.
std::expected<Replay, std::string> open_replay(const fs::path& file, const std::optional<fs::path>& card) {
  Replay out{{}, card};
  const fs::path kept = file.string() + ".card", scratch = file.string() + ".card-replay";
  std::error_code ec;
  // The kept card itself must be a folder, not a link to one.
  if (fs::is_directory(fs::symlink_status(kept, ec))) {
    if (auto ok = copy_folder(kept, scratch); ok) out.card = scratch;
    else kLog.warn("{}: {}", scratch.string(), ok.error());
  } else {
    kLog.warn("{}: no card kept with the log; the current card is used", kept.string());
  }
  auto queue = read_pad_log(file);
  if (!queue) return std::unexpected(queue.error());
  out.queue = std::move(*queue);
  kLog.info("replay: {} frames from {}", pad_entries(out.queue), file.string());
  return out;
}

std::optional<PadSample> next_replay_pad(ReplayQueue& queue, const std::function<std::string(const std::string&)>& run,
                                         std::uint64_t frame) {
  while (!queue.empty()) {
    // Taken off the queue before run is called, so the command is already gone if run looks at or
    // changes the queue.
    LogEntry e = std::move(queue.front());
    queue.pop_front();
    if (auto* c = std::get_if<ConsoleEntry>(&e)) {
      const std::string reply = run(c->text);
      kLog.info("replay console> {}: {}", c->text, reply);
      continue;
    }
    // Logged along with the last sample, which still drives this frame; the player has the pad
    // from the next one.
    if (queue.empty()) kLog.info("replay: done at frame {}; the pad is yours", frame + 1);
    return std::get<PadSample>(e);
  }
  return std::nullopt;
}

std::string pad_log_command(PadLog& log, const std::vector<std::string>& args, std::string_view header,
                            const fs::path& folder) {
  if (!args.empty() && args[0] == "stop") {
    auto closed = log.stop();
    if (!closed) return "no pad log is being written";
    return fmt::format("pad log closed: {} (and {}.card)", closed->string(), closed->string());
  }
  // A second start must not reach PadLog::start, which replaces buffer_ while an open stream would
  // still be using it.
  if (log.is_open()) return fmt::format("already writing {} (pad_log stop ends it)", log.path()->string());
  fs::path path;
  if (args.empty()) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives a negative count, which is raised to 0 to keep the file name
    // plain.
    const auto secs = std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count(), 0);
    path = folder / fmt::format("pad-{}.log", secs);
  } else {
    path = args[0];
  }
  auto started = log.start(path, header);
  if (!started) return started.error();
  return fmt::format("writing {} ({} frames since power-on so far, the card into {}.card); pad_log stop ends it. Send both.",
                     path.string(), *started, path.string());
}

}  // namespace tovel

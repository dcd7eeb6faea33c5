/*
 * Filters log events by target and level, writes them to standard error and keeps warnings and
 * errors as text until they are taken. An event first meets the current filter, an atomically
 * swapped pointer, then goes to its target's spdlog logger, and last to the captured lines.
 * Capturing begins with the first install; before that the default filter applies and the sink is
 * built on first use. The writer and the captured lines have a mutex each, and event never holds
 * both at once.
 */
#include "tovel/data/log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace tovel::log {

namespace {

// Ignores case but wants the whole word: "WARN" matches, "warning" does not, and Filter::parse
// then takes it for a target. The cast matters because tolower is undefined for negative char
// values.
std::optional<Level> level_named(std::string_view word) {
  std::string w(word);
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (w == "trace") return Level::Trace;
  if (w == "debug") return Level::Debug;
  if (w == "info") return Level::Info;
  if (w == "warn") return Level::Warn;
  if (w == "error") return Level::Error;
  if (w == "off") return Level::Off;
  return std::nullopt;
}

bool target_text(std::string_view t) {
  if (t.empty()) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.';
  });
}

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The level as the writer shows it, five columns wide like the rest of the line's fields.
class LevelFlag : public spdlog::custom_flag_formatter {
 public:
  // Trace has no case of its own and takes the initial text. The four-letter names get a leading
  // space to keep the width.
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    std::string_view text = "TRACE";
    switch (msg.level) {
      case spdlog::level::debug: text = "DEBUG"; break;
      case spdlog::level::info: text = " INFO"; break;
      case spdlog::level::warn: text = " WARN"; break;
      case spdlog::level::err: text = "ERROR"; break;
      default: break;
    }
    dest.append(text.data(), text.data() + text.size());
  }
  // spdlog clones a formatter together with its custom flags, so each flag must be able to copy
  // itself.
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

spdlog::level::level_enum spd_level(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Off: break;
  }
  return spdlog::level::off;
}

// One spdlog logger per target, all writing through one standard-error sink. They are
// kept out of spdlog's global registry so no library sharing the process can clash.
struct Writer {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> sink;
  // std::less<> lets find take a string_view without building a string for each lookup.
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  bool capture = false;

  // The caller must hold mutex. Existing loggers point at the old sink, so they are dropped and
  // made again on demand; one already handed out keeps its sink alive through the shared pointer.
  void make_sink() {
    auto mode = isatty(STDERR_FILENO) == 1 ? spdlog::color_mode::always : spdlog::color_mode::never;
    sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
    // The custom flag must be added before set_pattern, which compiles the pattern and looks up
    // '*' then. %^ and %$ enclose the coloured part, and the literal Z is true only because the
    // formatter uses UTC.
    formatter->add_flag<LevelFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %n: %v");
    sink->set_formatter(std::move(formatter));
    loggers.clear();
  }

  // Finds or creates the target's logger under the lock, and returns shared ownership so that the
  // caller can log after the lock is released.
  std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    std::lock_guard lock(mutex);
    if (!sink) make_sink();
    auto it = loggers.find(target);
    if (it != loggers.end()) return it->second;
    auto l = std::make_shared<spdlog::logger>(std::string(target), sink);
    // The filter has already decided by the time a line gets here. At spdlog's default level of
    // info, trace and debug lines would be lost.
    l->set_level(spdlog::level::trace);
    loggers.emplace(std::string(target), l);
    return l;
  }
};

// Held for the whole process (never freed) so that logging from static destructors
// still finds them.
Writer& writer() {
  static Writer* w = new Writer;
  return *w;
}

std::atomic<const Filter*>& current_filter() {
  // The parse result is dereferenced unchecked, so Filter::kDefault has to stay a valid filter
  // text.
  static const Filter* kDefaultFilter = new Filter(*Filter::parse(Filter::kDefault));
  static std::atomic<const Filter*> current{kDefaultFilter};
  return current;
}

struct Captured {
  std::mutex mutex;
  std::vector<std::string> lines;
};

Captured& captured() {
  static Captured* c = new Captured;
  return *c;
}

// " name=value" for each field, as both the writer and the console show them.
void append_fields(std::string& line, std::span<const Field> fields) {
  for (const Field& f : fields) {
    line += ' ';
    line += f.name;
    line += '=';
    line += f.value;
  }
}

}  // namespace

// Reads comma-separated directives: a level, a target, or target=level. Blank parts are skipped,
// but one malformed part rejects the whole text, as does text without any directive. "warn,
// net=debug," gives Warn with an empty target, which matches everything, and Debug for net.
std::optional<Filter> Filter::parse(std::string_view text) {
  Filter f;
  bool any = false;
  while (true) {
    auto comma = text.find(',');
    std::string_view part = trim(text.substr(0, comma));
    if (!part.empty()) {
      auto eq = part.find('=');
      Directive d;
      if (eq == std::string_view::npos) {
        // Levels are tried before targets, so a target called "info" can only be named in the form
        // info=trace.
        if (auto level = level_named(part)) {
          d.level = *level;
        } else if (target_text(part)) {
          d.target = std::string(part);  // a target alone lets everything of it through
          d.level = Level::Trace;
        } else {
          return std::nullopt;
        }
      } else {
        auto target = trim(part.substr(0, eq));
        auto level = level_named(trim(part.substr(eq + 1)));
        if (!target_text(target) || !level) return std::nullopt;
        d.target = std::string(target);
        d.level = *level;
      }
      // Relies on Level running from most to least verbose. Off is left out, so
      // "a=warn,b=debug,c=off" leaves Debug here.
      if (d.level != Level::Off && (f.most_verbose_ == Level::Off || d.level < f.most_verbose_))
        f.most_verbose_ = d.level;
      f.directives_.push_back(std::move(d));
      any = true;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (!any) return std::nullopt;
  return f;
}

// An unset variable and one that does not parse both give the default, without a message.
Filter Filter::from_env() {
  if (const char* v = std::getenv("TOVEL_LOG")) {
    if (auto f = parse(v)) return *f;
  }
  return *parse(kDefault);
}

// The longest matching prefix wins, and >= lets the later of two equal ones win. With
// "info,net=debug,net=warn" the target net::tcp gets Warn. The match is plain text, so net also
// covers network; a target nothing matches is Off.
Level Filter::level_for(std::string_view target) const {
  const Directive* best = nullptr;
  for (const Directive& d : directives_) {
    if (!target.starts_with(d.target)) continue;
    if (best == nullptr || d.target.size() >= best->target.size()) best = &d;
  }
  return best ? best->level : Level::Off;
}

// Every filter ever installed stays alive for the whole process: another thread may still
// be reading the one it replaced. Keeping them listed (not merely never freed) lets the leak
// checker see they are held, however often a program reinstalls its filter.
namespace {
std::vector<const Filter*>& installed_filters() {
  static auto* kept = new std::vector<const Filter*>;
  return *kept;
}
}  // namespace

// Works on a copy, so the caller's filter may go away afterwards. The copy is listed before it is
// published, and the sink is rebuilt, which checks again whether standard error is a terminal.
void install(const Filter& filter) {
  auto* kept = new Filter(filter);
  {
    static std::mutex m;
    std::lock_guard lock(m);
    installed_filters().push_back(kept);
  }
  current_filter().store(kept);
  Writer& w = writer();
  std::lock_guard lock(w.mutex);
  w.make_sink();
  w.capture = true;
}

bool Target::enabled(Level level) const { return current_filter().load()->enabled(name_, level); }

void Target::event(Level level, std::string_view message, std::initializer_list<Field> fields) const {
  if (!enabled(level)) return;
  std::span<const Field> list(fields.begin(), fields.size());
  std::string line(message);
  append_fields(line, list);
  Writer& w = writer();
  // logger() locks w.mutex itself, so this must stay outside the lock taken below: std::mutex is
  // not recursive.
  w.logger(name_)->log(spd_level(level), spdlog::string_view_t(line.data(), line.size()));
  bool capture;
  {
    std::lock_guard lock(w.mutex);
    capture = w.capture;
  }
  if (capture) ConsoleLog::record(level, message, list);
}

// Keeps only warnings and errors, as in "WARN: disk low free=3". Lines pile up until take() is
// called.
void ConsoleLog::record(Level level, std::string_view message, std::span<const Field> fields) {
  if (level != Level::Warn && level != Level::Error) return;
  std::string line = level == Level::Warn ? "WARN: " : "ERROR: ";
  line += message;
  append_fields(line, fields);
  Captured& c = captured();
  std::lock_guard lock(c.mutex);
  c.lines.push_back(std::move(line));
}

// Swaps in an empty list under the lock, so each line is handed out once.
std::vector<std::string> ConsoleLog::take() {
  Captured& c = captured();
  std::lock_guard lock(c.mutex);
  return std::exchange(c.lines, {});
}

}  // namespace tovel::log

#pragma once
// Structured logging with one target per module ("tovel_game::session"). Every library
// logs through this light header; the process-wide filter, the standard-error writer
// and the capture of warnings for the debug console are installed by init_logging.
//
//   static const tovel::log::Target kLog{"tovel_data::archive"};
//   kLog.warn("{}: not in DATA.BIN", name);
//   kLog.event(tovel::log::Level::Warn, "gave up", {{"path", path}});
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

namespace tovel::log {

enum class Level : int { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Off = 5 };

// A named field beside the message, shown as " name=value" (value already in its debug form).
struct Field {
  std::string_view name;
  std::string value;
};

class Target {
 public:
  explicit constexpr Target(std::string_view name) : name_(name) {}
  std::string_view name() const { return name_; }

  // Whether an event of this level passes the filter for this target.
  bool enabled(Level level) const;

  void event(Level level, std::string_view message, std::initializer_list<Field> fields = {}) const;

  template <class... A>
  void trace(fmt::format_string<A...> f, A&&... a) const { emit(Level::Trace, f, std::forward<A>(a)...); }
  template <class... A>
  void debug(fmt::format_string<A...> f, A&&... a) const { emit(Level::Debug, f, std::forward<A>(a)...); }
  template <class... A>
  void info(fmt::format_string<A...> f, A&&... a) const { emit(Level::Info, f, std::forward<A>(a)...); }
  template <class... A>
  void warn(fmt::format_string<A...> f, A&&... a) const { emit(Level::Warn, f, std::forward<A>(a)...); }
  template <class... A>
  void error(fmt::format_string<A...> f, A&&... a) const { emit(Level::Error, f, std::forward<A>(a)...); }

 private:
  template <class... A>
  void emit(Level level, fmt::format_string<A...> f, A&&... a) const {
    if (enabled(level)) event(level, fmt::format(f, std::forward<A>(a)...));
  }
  std::string_view name_;
};

// The level filter: comma-separated directives, each a bare level ("warn") or a target
// prefix with a level ("tovel=info", "tovel_game::session=debug"). An event's target is
// judged by the longest directive prefix it begins with, else by the bare level, else
// it is off. Level names are trace, debug, info, warn, error and off, in any case.
class Filter {
 public:
  static constexpr std::string_view kDefault = "warn,tovel=info";

  // None when any directive does not read.
  static std::optional<Filter> parse(std::string_view text);
  // The filter of TOVEL_LOG, or the default when it is unset, empty or does not read.
  static Filter from_env();

  Level level_for(std::string_view target) const;
  bool enabled(std::string_view target, Level level) const {
    return level != Level::Off && level >= level_for(target);
  }
  // The most verbose level any directive lets through (Off when none does).
  Level most_verbose() const { return most_verbose_; }

 private:
  struct Directive {
    std::string target;  // empty: the bare level
    Level level;
  };
  std::vector<Directive> directives_;
  Level most_verbose_ = Level::Off;
};

// Installs the process-wide filter and the standard-error writer, colours exactly when
// standard error is a terminal at this call, and starts copying warnings and errors into
// ConsoleLog. Until it runs, events pass the default filter and are written without
// capture. Each call replaces the last; the game's init_logging calls it once.
void install(const Filter& filter);

// The warnings and errors of the running game, kept for its debug console: any thread
// appends, the frame loop takes them once per game step.
class ConsoleLog {
 public:
  // Appends "WARN: message name=value..." (or "ERROR: ...") for a warning or an error;
  // anything quieter is ignored.
  static void record(Level level, std::string_view message, std::span<const Field> fields);
  // The lines recorded since the last call.
  static std::vector<std::string> take();
};

}  // namespace tovel::log

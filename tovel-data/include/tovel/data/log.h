#pragma once
// Structured logging with one target per module ("tovel_game::session"). Every library
// logs through this light header; the process-wide filter, the standard-error writer
// and the capture of warnings for the debug console are installed by init_logging.
//
//   static const tovel::log::Target kLog{"tovel_data::archive"};
//   kLog.warn("{}: not in DATA.BIN", name);
//   kLog.event(tovel::log::Level::Warn, "gave up", {{"path", path}});
#include <initializer_list>
#include <string>
#include <string_view>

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

}  // namespace tovel::log

// The settings on the game's command line, and the texts that describe their values
// to the player in errors and help.
#include <fmt/format.h>

#include "settings/numbers.h"
#include "tovel/game/settings.h"

namespace tovel {

using namespace settings_text;
using K = SettingKind::Tag;
using F = SettingFlag::Tag;

// Turns command-line flags into setting values and words the texts that describe them, all driven
// by the rows of setting_table. parse_setting_flag matches an argument to a row's flag, takes a
// value from the remaining arguments if the flag's tag calls for one, and returns the setting's id
// with the coerced value. Its complaints mostly use setting_usage, so the wording follows the
// row's kind.
std::string setting_usage(const SettingDesc& d) {
  const SettingKind& k = d.kind;
  switch (k.tag) {
    case K::Toggle: return "on or off";
    case K::IntRange: return fmt::format("N, N from {} to {}", k.imin, k.imax);
    case K::FloatRange: return fmt::format("N, N from {} to {}", shortest(k.fmin), shortest(k.fmax));
    case K::VolumeLevel: return "N, N from 0 to 256";
    case K::Choice: {
      // A choice with a unit is described as a number, with its first entry as the example: the
      // frame cap reads "N (0 for no cap)".
      if (k.unit) {
        if (k.choices.empty()) return "N";
        return fmt::format("N ({} for {})", d.value_text(k.choices.front().value),
                           ascii_lower(k.choices.front().label));
      }
      std::string out;
      // Flag words win over the choices' values, so the voice setting lists "en, english, jp, ja,
      // japanese" and not 1 and 0.
      for (const SettingFlag& f : d.flags) {
        if (f.tag != F::Named) continue;
        for (const FlagWord& w : f.words) {
          if (!out.empty()) out += ", ";
          out += w.word;
        }
        return out;
      }
      for (const Choice& c : k.choices) {
        if (!out.empty()) out += ", ";
        out += d.value_text(c.value);
      }
      return out;
    }
  }
  return {};
}

std::string setting_value_form(const SettingDesc& d) {
  if (d.kind.tag == K::Toggle) return "on|off";
  // Only a Value flag lends its metavar. A row with just Optional or Named flags, such as
  // disc_speed, shows N.
  for (const SettingFlag& f : d.flags)
    if (f.tag == F::Value) return std::string(f.metavar);
  return "N";
}

std::string flag_usage(const SettingFlag& f) {
  switch (f.tag) {
    case F::Fixed: return std::string(f.name);
    case F::Value: return fmt::format("{} {}", f.name, f.metavar);
    case F::Optional: return fmt::format("{} [{}]", f.name, f.metavar);
    case F::Named: {
      std::string words;
      for (const FlagWord& w : f.words) {
        if (!words.empty()) words += '|';
        words += w.word;
      }
      return fmt::format("{} {}", f.name, words);
    }
  }
  return {};
}

std::string settings_help() {
  std::string out;
  for (const SettingDesc& d : setting_table()) {
    if (!d.console) continue;
    std::string flags;
    for (const SettingFlag& f : d.flags) {
      if (!flags.empty()) flags += ", ";
      flags += f.name;
    }
    if (!out.empty()) out += '\n';
    out += fmt::format("{} [{}]  {}{}", d.key, setting_value_form(d), d.help,
                       flags.empty() ? std::string() : fmt::format(" ({})", flags));
  }
  return out;
}

// An empty result means the argument is no setting flag, and rest is then untouched. Otherwise the
// result holds the setting or an error text, and rest has moved past any value taken.
std::optional<std::expected<FlagSetting, std::string>> parse_setting_flag(std::string_view arg,
                                                                          std::span<const std::string>& rest) {
  const SettingDesc* desc = nullptr;
  const SettingFlag* flag = nullptr;
  for (const SettingDesc& d : setting_table()) {
    for (const SettingFlag& f : d.flags)
      if (f.name == arg) {
        desc = &d, flag = &f;
        break;
      }
    if (flag) break;
  }
  if (!flag) return std::nullopt;

  auto wants = [&](std::string_view got) {
    return std::unexpected(fmt::format("{} wants {}, not {}", flag->name, setting_usage(*desc), got));
  };
  auto take = [&]() -> std::optional<std::string> {
    if (rest.empty()) return std::nullopt;
    std::string next = rest.front();
    rest = rest.subspan(1);
    return next;
  };

  SettingValue value;
  switch (flag->tag) {
    case F::Fixed: value = flag->value; break;
    case F::Value: {
      auto next = take();
      if (!next) return wants("nothing");
      auto v = desc->parse_text(*next);
      if (!v) return wants(*next);
      value = *v;
      break;
    }
    case F::Optional: {
      // A following "--" argument is left for the next call and the flag's own value is used, so a
      // bare --dvd means 3. Anything else is taken as the speed, and is an error if it is not one.
      if (rest.empty() || rest.front().starts_with("--")) {
        value = flag->value;
        break;
      }
      std::string next = *take();
      auto v = desc->parse_text(next);
      // The negated test also refuses a value that is not a number. Zero is refused too, although
      // the setting itself has 0 as a choice.
      if (!v || !(v->as_float() > 0))
        return std::unexpected(
            fmt::format("{} wants a {} above 0, not {}", flag->name, ascii_lower(flag->metavar), next));
      value = *v;
      break;
    }
    case F::Named: {
      auto next = take();
      if (!next) return wants("nothing");
      std::string word = ascii_lower(*next);
      const FlagWord* hit = nullptr;
      // The typed word was lowered above, so the table's words have to be lower case to match.
      for (const FlagWord& w : flag->words)
        if (w.word == word) {
          hit = &w;
          break;
        }
      if (!hit) return wants(word);
      value = hit->value;
      break;
    }
  }
  return FlagSetting{desc->id, desc->coerce(value)};
}

}  // namespace tovel

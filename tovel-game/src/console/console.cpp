// The debug console's state, keys, history, completion and scrolling.
#include "tovel/game/console.h"
#include "text_trim.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "file_out.h"
#include "tovel/data/utf8.h"

namespace tovel {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Runs of blanks are skipped as a whole, so leading, trailing and doubled blanks make no empty
// words: "  item  3 " gives "item" and "3". The words are copies and may outlive s.
std::vector<std::string> console_words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !is_blank(s[j])) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Goes back one byte and then over continuation bytes, so the result is the first byte of the
// character before `at`. With next_char() it keeps cursor_, a byte offset into line_, on character
// boundaries.
std::size_t prev_char(const std::string& s, std::size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && continuation(s[at])) --at;
  return at;
}

std::size_t next_char(const std::string& s, std::size_t at) {
  if (at >= s.size()) return s.size();
  ++at;
  while (at < s.size() && continuation(s[at])) ++at;
  return at;
}

// A newline at the very end starts no further line: "a\n\nb\n" gives "a", "" and "b", and empty
// text gives no lines at all.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view piece = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // The '\r' goes only as half of a "\r\n" pair; a last piece with no '\n' after it keeps its
    // own.
    if (nl != std::string_view::npos && !piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    out.emplace_back(piece);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace

// Joins the keys in down_ with those in tapped_, then forgets the taps. A key in tapped_ alone is
// therefore reported by one call, while one in down_ stays for the next.
std::set<KeyCode> HeldKeys::take() {
  std::set<KeyCode> seen = down_;
  seen.insert(tapped_.begin(), tapped_.end());
  tapped_.clear();
  return seen;
}

std::optional<Key> pad_key(KeyCode code) {
  using namespace keycode;
  switch (code) {
    case kUp: return Key::Up;
    case kDown: return Key::Down;
    case kLeft: return Key::Left;
    case kRight: return Key::Right;
    case kZ: return Key::Z;
    case kX: return Key::X;
    case kA: return Key::A;
    case kS: return Key::S;
    case kQ: return Key::Q;
    case kW: return Key::W;
    case kDigit1: return Key::Digit1;
    case kDigit2: return Key::Digit2;
    case kEnter: return Key::Enter;
    case kBackspace: return Key::Backspace;
    case kC: return Key::C;
    case kV: return Key::V;
    case kI: return Key::I;
    case kJ: return Key::J;
    case kK: return Key::K;
    case kL: return Key::L;
    default: return std::nullopt;
  }
}

// The first double blank ends the usage part: "item CAT ID  gives one" yields the name "item" with
// the arguments "CAT" and "ID". A line that starts with two blanks has an empty usage part and
// gives nullopt. The arguments keep their order, since complete() picks them by position.
std::optional<HelpEntry> parse_help_line(std::string_view line) {
  const std::size_t dbl = line.find("  ");
  const std::vector<std::string> w = console_words(dbl == std::string_view::npos ? line : line.substr(0, dbl));
  if (w.empty()) return std::nullopt;
  return HelpEntry{w[0], std::vector<std::string>(w.begin() + 1, w.end())};
}

void Console::load_history(const std::filesystem::path& path) {
  // Stored before the read, so submit() has a path to write to even when the file is absent,
  // unreadable or not valid UTF-8.
  history_path_ = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad() || !utf8::valid(text.str())) return;
  for (std::string& l : split_lines(text.str())) history_.push_back(std::move(l));
  // One past the newest entry means that nothing is recalled; the first Up then steps back onto
  // the newest line.
  history_pos_ = history_.size();
}

void Console::print(std::string_view text) {
  for (std::string& l : split_lines(text)) output_.push_back(std::move(l));
  if (output_.size() > kMaxOutput) output_.erase(output_.begin(), output_.end() - kMaxOutput);
}

// total_rows_ and visible_rows_ come from the last draw_overlay(). Until a drawing has counted
// wrapped rows, the number of output lines stands in for them. With 58 rows and 22 visible the
// result is 36.
std::int64_t Console::max_scroll() const {
  if (total_rows_ == 0) return output_.empty() ? 0 : std::int64_t(output_.size()) - 1;
  return std::max<std::int64_t>(total_rows_ - visible_rows_, 0);
}

void Console::set_scroll(std::int64_t v) { scroll_ = std::clamp<std::int64_t>(v, 0, max_scroll()); }

// Hands back a line only when Enter submits one that is not blank. Editing keys return before
// `text` is looked at, so a key that carries both a code and a text is not also typed.
std::optional<std::string> Console::key(KeyCode k, std::optional<std::string_view> text, bool ctrl) {
  using namespace keycode;
  if (ctrl) {
    switch (k) {
      case kA: cursor_ = 0; return std::nullopt;
      case kE: cursor_ = line_.size(); return std::nullopt;
      case kL: output_.clear(); scroll_ = 0; return std::nullopt;
      case kU: line_.clear(); cursor_ = 0; return std::nullopt;
      // Other Ctrl combinations go on to the plain keys, so Ctrl+Left still moves the cursor, but
      // the test after the second switch stops them from typing text.
      default: break;
    }
  }
  switch (k) {
    case kBackspace:
      if (cursor_ > 0) {
        const std::size_t p = prev_char(line_, cursor_);
        line_.erase(p, cursor_ - p);
        cursor_ = p;
      }
      return std::nullopt;
    case kDelete:
      if (cursor_ < line_.size()) line_.erase(cursor_, next_char(line_, cursor_) - cursor_);
      return std::nullopt;
    case kHome: cursor_ = 0; return std::nullopt;
    case kEnd: cursor_ = line_.size(); return std::nullopt;
    case kLeft: cursor_ = prev_char(line_, cursor_); return std::nullopt;
    case kRight: cursor_ = next_char(line_, cursor_); return std::nullopt;
    case kUp:
      if (history_pos_ > 0) {
        --history_pos_;
        // The recalled line is a copy: editing it leaves the history entry as it was.
        line_ = history_[history_pos_];
        cursor_ = line_.size();
      }
      return std::nullopt;
    case kDown:
      if (history_pos_ < history_.size()) {
        ++history_pos_;
        // Stepping down past the newest entry leaves an empty line and history_pos_ at
        // history_.size().
        line_ = history_pos_ < history_.size() ? history_[history_pos_] : std::string();
        cursor_ = line_.size();
      }
      return std::nullopt;
    // scroll_ counts rows back from the newest output, so paging up raises it and 0 shows the end.
    case kPageUp: set_scroll(scroll_ + 8); return std::nullopt;
    case kPageDown: set_scroll(scroll_ - 8); return std::nullopt;
    case kTab: complete(); return std::nullopt;
    case kEnter:
    case kKeypadEnter: return submit();
    case kEscape: open = false; return std::nullopt;
    default: break;
  }
  if (ctrl || !text) return std::nullopt;
  // The text may hold several characters, and each is filtered by itself. What passes is plain
  // ASCII, so moving cursor_ by one byte per insert is right. The kMaxTyped limit holds for typing
  // alone; history recall and complete() set line_ without it.
  for (char c : *text) {
    // Each byte of a multi-byte character is above 126, so the whole character is dropped.
    if (c < 32 || c > 126 || c == '`' || line_.size() >= kMaxTyped) continue;
    line_.insert(line_.begin() + std::ptrdiff_t(cursor_), c);
    ++cursor_;
  }
  return std::nullopt;
}

// Empties the input and returns to the newest output even for a blank line, which is otherwise
// ignored. The history gets the trimmed text, while the echo and the caller get the line as typed.
std::optional<std::string> Console::submit() {
  std::string taken = std::move(line_);
  line_.clear();
  cursor_ = 0;
  scroll_ = 0;
  const std::string trimmed(trim(taken));
  if (trimmed.empty()) return std::nullopt;
  // Only a repeat of the newest entry is skipped: "a", "b", "a" makes three entries.
  if (history_.empty() || history_.back() != trimmed) {
    history_.push_back(trimmed);
    if (history_path_) {
      std::string text;
      // The file is rewritten with the last kMaxHistory entries, while history_ in memory keeps
      // the older ones too.
      const std::size_t from = history_.size() > kMaxHistory ? history_.size() - kMaxHistory : 0;
      for (std::size_t i = from; i < history_.size(); ++i) text += history_[i] + "\n";
      // Losing the history file only costs the next run its recall.
      (void)write_file_replacing(*history_path_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
  }
  // Reset for a repeated line as well, so the next Up starts from the newest entry wherever the
  // recall had got to.
  history_pos_ = history_.size();
  // The "> " marks an echo for the drawing code, which colours it differently and keeps it out of
  // the two-column layout.
  print("> " + taken);
  return taken;
}

// Replaces the earlier commands. The set leaves commands_ sorted and without duplicates, while
// help_entries_ keeps an entry per usable line in the order given. complete() takes the first
// entry of a name, so line order matters for a command listed twice.
void Console::set_commands(std::string_view help) {
  help_entries_.clear();
  std::set<std::string> names;
  for (const std::string& l : split_lines(help)) {
    if (auto e = parse_help_line(l)) {
      // The name is copied before the entry is moved from on the next line.
      names.insert(e->name);
      help_entries_.push_back(std::move(*e));
    }
  }
  commands_.assign(names.begin(), names.end());
}

// Completes the last word of the line, wherever the cursor stands, and leaves the cursor at the
// end. For "item sw" the prefix is "item " and the word "sw"; with one word before it, the
// candidates come from the command's first argument. With no earlier word they come from
// commands_.
void Console::complete() {
  const std::size_t blank = line_.rfind(' ');
  const std::string prefix = blank == std::string::npos ? std::string() : line_.substr(0, blank + 1);
  const std::string word = blank == std::string::npos ? line_ : line_.substr(blank + 1);
  const std::vector<std::string> prefix_words = console_words(prefix);
  const std::size_t k = prefix_words.size();

  std::vector<std::string> candidates;
  if (k == 0) {
    for (const std::string& c : commands_)
      if (c.starts_with(word)) candidates.push_back(c);
  } else {
    const auto entry = std::find_if(help_entries_.begin(), help_entries_.end(),
                                    [&](const HelpEntry& e) { return e.name == prefix_words[0]; });
    // The k earlier words include the command itself, so the word being completed is argument k,
    // stored at args[k - 1].
    if (entry != help_entries_.end() && entry->args.size() >= k) {
      // Brackets around an optional argument are stripped before the split at '|': "[on|off]"
      // offers "on" and "off".
      std::string_view desc = entry->args[k - 1];
      while (!desc.empty() && (desc.front() == '[' || desc.front() == ']')) desc.remove_prefix(1);
      while (!desc.empty() && (desc.back() == '[' || desc.back() == ']')) desc.remove_suffix(1);
      std::size_t start = 0;
      while (true) {
        const std::size_t bar = desc.find('|', start);
        const std::string_view alt = desc.substr(start, bar == std::string_view::npos ? bar : bar - start);
        if (alt == "PATH" || alt == "FILE") {
          // Only the part after the last '/' is matched: "maps/le" lists "maps/" for names that
          // start with "le". The directory is put back in front of each candidate, so that it
          // still begins with the typed word.
          const std::size_t slash = word.rfind('/');
          const std::string dir = slash == std::string::npos ? std::string() : word.substr(0, slash + 1);
          const std::string rest = slash == std::string::npos ? word : word.substr(slash + 1);
          // A directory that can't be opened or read on sets ec, which ends the loop without an
          // exception and keeps the candidates found so far.
          std::error_code ec;
          for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end;
               it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!utf8::valid(name) || !name.starts_with(rest)) continue;
            // Kept apart from ec, so that an entry whose type can't be found out is offered
            // without a '/' and doesn't end the listing.
            std::error_code dec;
            candidates.push_back(dir + name + (it->is_directory(dec) ? "/" : ""));
          }
        } else if (!alt.empty() && std::all_of(alt.begin(), alt.end(), [](char c) {
                     return (c >= 'a' && c <= 'z') || c == '_';
                   })) {
          // Words of a-z and '_' are taken literally. Placeholders such as ID or N fail that test
          // and offer nothing.
          if (alt.starts_with(word)) candidates.emplace_back(alt);
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
      }
    }
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  if (candidates.empty()) return;

  // Shrinks to the length that all candidates share: "load" and "look" leave 2. If that falls
  // inside a multi-byte character it moves back to the character's start, so line_ is never cut in
  // the middle of one.
  std::size_t common = candidates.front().size();
  for (const std::string& c : candidates) {
    std::size_t n = 0;
    while (n < common && n < c.size() && c[n] == candidates.front()[n]) ++n;
    common = n;
  }
  while (common > 0 && common < candidates.front().size() && continuation(candidates.front()[common])) --common;

  if (candidates.size() == 1) {
    const std::string& c = candidates.front();
    // A directory gets no blank after its '/', so the next Tab goes on inside it.
    line_ = prefix + c + (c.ends_with('/') ? "" : " ");
  } else {
    // The candidates are listed only when the shared part adds nothing to what was typed;
    // otherwise the line just grows.
    if (common <= word.size()) {
      std::string shown;
      for (const std::string& c : candidates) shown += (shown.empty() ? "" : "  ") + c;
      print(shown);
    }
    line_ = prefix + candidates.front().substr(0, common);
  }
  cursor_ = line_.size();
}

// The thumb takes the visible share of the bar: 22 of 58 rows on a bar of 396 pixels give 150. It
// is kept to at least 16 scaled pixels for grabbing, but never longer than the bar.
std::int64_t Console::thumb_length() const {
  const std::int64_t len = bar_bottom_ - bar_top_;
  const std::int64_t t = total_rows_ > 0 ? visible_rows_ * len / total_rows_ : len;
  return std::min<std::int64_t>(std::max<std::int64_t>(t, 16 * std::int64_t(scale_)), len);
}

// Scroll 0 puts the thumb at the bottom and max_scroll() at the top. With a bar from 6 to 402, a
// thumb of 150 and 36 steps, scroll 18 gives 6 + 18 * 246 / 36 = 129. The early return also keeps
// the division from meeting zero.
std::int64_t Console::thumb_top() const {
  const std::int64_t s = max_scroll();
  const std::int64_t len = bar_bottom_ - bar_top_;
  if (s == 0) return bar_top_ + (len - thumb_length());
  return bar_top_ + (s - scroll_) * (len - thumb_length()) / s;
}

void Console::click(double x, double y) {
  if (!open || !bar_exists()) return;
  if (x < double(bar_x_) || x >= double(bar_x_ + bar_width_) || y < double(bar_top_) || y >= double(bar_bottom_))
    return;
  // At least one row, so a click still moves the view when no output row fits.
  const std::int64_t page = std::max<std::int64_t>(visible_rows_, 1);
  const double top = double(thumb_top());
  if (y < top) set_scroll(scroll_ + page);
  else if (y >= top + double(thumb_length())) set_scroll(scroll_ - page);
  else {
    dragging_ = true;
    // Remembers where on the thumb it was taken; drag() subtracts this, so the thumb doesn't jump
    // to the pointer.
    grab_ = y - top;
  }
}

// The reverse of thumb_top(): the thumb's place becomes a fraction from 0 at the top to 1 at the
// bottom, and the scroll runs the other way. With 36 steps, a fraction of 0.25 gives 36 - 9 = 27.
void Console::drag(double y) {
  if (!dragging_ || !bar_exists()) return;
  const std::int64_t len = bar_bottom_ - bar_top_, thumb = thumb_length();
  // A thumb that fills the bar has nowhere to go, and the division below would be by zero.
  if (thumb >= len) return;
  const double f = std::clamp((y - grab_ - double(bar_top_)) / double(len - thumb), 0.0, 1.0);
  const std::int64_t s = max_scroll();
  set_scroll(s - std::int64_t(std::round(double(s) * f)));
}

void Console::wheel(std::int32_t lines) {
  if (!open) return;
  set_scroll(scroll_ + lines);
}

}  // namespace tovel

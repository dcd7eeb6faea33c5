// Game texts read into coloured runs, flattened for the pages, the search and the
// console; item keys and the fixed names of tables, servers and towns.
#include "tovel/codex/page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <fmt/format.h>


#include "text_bytes.h"
#include "tovel/codex/text.h"
#include "tovel/data/fatal.h"
#include "tovel/data/utf8.h"

namespace tovel::codex {

namespace {

using text_bytes::copy_bytes;
using text_bytes::Marks;

// The symbol a "%" escape stands for; none appends nothing.
constexpr std::string_view percent_symbol(char32_t c) {
  switch (c) {
    case '#': return "#";
    case '%': return "%";
    case '0': return "Δ";
    case '1': return "Λ";
    case '2': return "Σ";
    case '3': return "Ω";
    case '4': return "Θ";
    case '5': return "○";
    case '6': return "△";
    case '7': return "□";
    case '8': return "×";
    case '9': return "★";
    case 'B': return "⊘";
    case 'D': return "‘";
    case 'E': return "®";
    case 'F':
    case 'G': return " ";
    default: return {};
  }
}

// What an escape gives, padded to eight bytes so it is copied with one fixed move.
struct Piece {
  char bytes[8] = {};
  std::uint8_t size = 0;
};

constexpr Piece piece_of(std::string_view text) {
  Piece p;
  for (std::size_t k = 0; k < text.size(); ++k) p.bytes[k] = text[k];
  p.size = static_cast<std::uint8_t>(text.size());
  return p;
}

// The "%" escapes' symbols by their ASCII letter; a letter past ASCII gives nothing.
constexpr std::array<Piece, 128> kPercentPieces = [] {
  std::array<Piece, 128> table{};
  for (char32_t c = 0; c < 128; ++c) table[c] = piece_of(percent_symbol(c));
  return table;
}();
constexpr std::array<Piece, 2> kNamePieces = {piece_of("Coryl"), piece_of("Player")};

constexpr std::uint8_t colour_of(char32_t c) {
  switch (c) {
    case 'R': return 0;
    case 'G': return 1;
    case 'B': return 2;
    case 'Y': return 3;
    default: return kDefaultColour;
  }
}

// The "#" escapes' colours by their ASCII letter, read with one load.
constexpr std::array<std::uint8_t, 128> kEscapeColours = [] {
  std::array<std::uint8_t, 128> table{};
  for (char32_t c = 0; c < 128; ++c) table[c] = colour_of(c);
  return table;
}();

// What an escape gives with the letter after it: a "%" symbol or a name to add, or
// nothing, a "#" colour escape setting `colour` instead. A letter past ASCII names no
// symbol and gives the default colour; a caller that knows its letter is ASCII says so,
// and the tables are read without a check.
template <bool Ascii = false>
[[gnu::always_inline]] inline const Piece* escape_piece(unsigned char escape, char32_t letter, std::uint8_t& colour) {
  const bool listed = Ascii || letter < kPercentPieces.size();
  if (escape == '%') return listed && kPercentPieces[letter].size != 0 ? &kPercentPieces[letter] : nullptr;
  if (letter == '0' || letter == '1') return &kNamePieces[letter - '0'];
  colour = listed ? kEscapeColours[letter] : kDefaultColour;
  return nullptr;
}

// The console's font has ASCII only: the few symbols the names use get a look-alike.
char console_char(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  switch (c) {
    case U'×':
    case U'⊘': return 'x';
    case U'‘':
    case U'’': return '\'';
    case U'“':
    case U'”': return '"';
    case U'…': return '.';
    case U'○': return 'o';
    case U'★': return '*';
    default: return '?';
  }
}

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// A run's end as four bytes, low first; the colour byte after them is left alone. A
// short text's ends are known to fit.
template <bool Checked = true>
void put_end(char* at, std::size_t end) {
  if (Checked && end > std::numeric_limits<std::uint32_t>::max()) fatal("a game text past 4 GiB");
  const auto value = static_cast<std::uint32_t>(end);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, 4);
  } else {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<char>(value >> (8 * k) & 0xFF);
  }
}

constexpr std::array<std::string_view, 16> kTableNames = {
    "Twin Blade", "Blademaster", "Heavy Blade", "Heavy Axe",   "Long Arm", "Veduveduda", "Head armour", "Body armour",
    "Hand armour", "Leg armour", "Recovery",   "Scrolls",     "Books",    "Tools",      "Treasure",    "Key items"};
constexpr std::array<std::uint8_t, 3> kGroupTables = {6, 4, 6};
constexpr std::array<std::uint8_t, 3> kGroupFirstCategory = {0, 6, 10};

}  // namespace

[[gnu::always_inline]] void GameText::keep(std::string_view bytes, std::size_t size,
                                           std::pmr::memory_resource* arena) {
  if (bytes.size() >= (std::size_t{1} << 30)) fatal("a game text past 1 GiB");
  char* to = local_;
  Place place = kLocal;
  if (bytes.size() > kLocalBytes) {
    if (arena) {
      to = static_cast<char*>(arena->allocate(bytes.size(), 1));
      place = kBorrowed;
    } else {
      to = std::allocator<char>{}.allocate(bytes.size());
      place = kOwned;
    }
    far_ = to;
  }
  copy_bytes(to, bytes.data(), bytes.size());
  size_ = static_cast<std::uint32_t>(size);
  // The length and the place share a word, written once.
  stored_ = static_cast<std::uint32_t>(bytes.size());
  place_ = place;
}

GameText::GameText(const GameText& other) { keep(other.stored(), other.size_, nullptr); }

GameText& GameText::operator=(const GameText& other) {
  if (this != &other) *this = GameText(other);
  return *this;
}

void GameText::release() {
  if (place_ == kOwned) std::allocator<char>{}.deallocate(far_, stored_);
  place_ = kLocal;
  size_ = 0;
  stored_ = 0;
}

void GameText::assign(std::string_view bytes, std::size_t size, std::pmr::memory_resource* arena) {
  release();
  keep(bytes, size, arena);
}

namespace {

// A short text's escapes and bytes past ASCII, found by loads of the text's own bytes
// (its first and last few, which may overlap) into a register: most names and help lines
// are this short.
class ShortText {
 public:
  static constexpr std::size_t kMost = 32;
  static constexpr bool kLong = false;

  // The text and one bit a byte for its escapes and its bytes past ASCII.
  ShortText(std::string_view text, std::uint64_t marks) : text_(text), bits_(marks) {}
  // The first marked byte from `from` (at most the text's size) on; the size when none.
  [[gnu::always_inline]] std::size_t next(std::size_t from) const {
    const std::uint64_t left = bits_ >> from;
    return left ? from + static_cast<std::size_t>(std::countr_zero(left)) : text_.size();
  }
  [[gnu::always_inline]] void piece(char* to, std::size_t at, std::size_t length) const {
    copy_bytes(to, text_.data() + at, length);
  }

 private:
  std::string_view text_;
  std::uint64_t bits_;
};

// A longer text read in place, its marks found sixty-four bytes at a time.
class LongText {
 public:
  static constexpr bool kLong = true;

  explicit LongText(std::string_view text) : text_(text), marks_(text) {}
  [[gnu::always_inline]] std::size_t next(std::size_t from) { return marks_.next(from); }
  [[gnu::always_inline]] void piece(char* to, std::size_t at, std::size_t length) const {
    copy_bytes(to, text_.data() + at, length);
  }

 private:
  std::string_view text_;
  Marks marks_;
};

// A run's end and its colour, as a GameText keeps them after its joined text.
constexpr std::size_t kRunEndBytes = 5;

struct Joined {
  std::size_t size = 0;    // the joined text's length
  std::size_t stored = 0;  // with the runs' ends after it
};

// A text with marks read into its joined text and the runs' ends, written at `joined`,
// which has room for the worst case: no piece grows past three times its bytes ("#1"
// gives "Player", an ill-formed byte U+FFFD), a run begins only at the start or after a
// two-byte colour escape, and eight bytes more are for an escape's piece copied whole.
// The ends are written at `ends` as they are found, then moved after the text; the five
// bytes before `ends` are free until the first piece is written.
template <class Source>
[[gnu::always_inline]] inline Joined join_runs(std::string_view text, std::size_t i, Source& source, char* joined,
                                               char* ends) {
  const std::size_t n = text.size();
  std::size_t size = 0;
  std::size_t runs = 0;
  // The colour of the last run begun; none before the first, so the first piece begins
  // a run.
  constexpr unsigned kNoRun = 256;
  unsigned last = kNoRun;
  std::uint8_t colour = kDefaultColour;
  // A piece in the current colour; a run begins where the colour changes, and the one
  // before it ends there.
  const auto start_run = [&] __attribute__((always_inline)) {
    if (last != colour) {
      // The run before ends here; before the first run the end goes to the free bytes
      // before the ends, so whether there was a run before is not asked (it changes
      // from one run to the next in most texts, and is guessed wrong).
      put_end<Source::kLong>(ends - kRunEndBytes + runs * kRunEndBytes, size);
      ends[runs * kRunEndBytes + 4] = static_cast<char>(colour);
      ++runs;
      last = colour;
    }
  };
  const auto add = [&](std::size_t at, std::size_t length) __attribute__((always_inline)) {
    if (length == 0) return;
    start_run();
    source.piece(joined + size, at, length);
    size += length;
  };
  // A replaced character: never empty and at most three bytes, copied in place without a
  // call.
  const auto add_short = [&](std::string_view piece) __attribute__((always_inline)) {
    start_run();
    text_bytes::copy_short(joined + size, piece.data(), piece.size());
    size += piece.size();
  };
  // An escape's piece, moved as its eight bytes: the room past it is free.
  const auto add_piece = [&](const Piece& piece) __attribute__((always_inline)) {
    start_run();
    std::memcpy(joined + size, piece.bytes, sizeof piece.bytes);
    size += piece.size;
  };
  // Characters kept as they are gather into one pending piece, added when something
  // else comes: most of a name is plain text.
  std::size_t pending = 0;
  while (i < n) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '#' || byte == '%') {
      add(pending, i - pending);
      ++i;
      // A lone escape at the end stands for nothing. The letter after an escape is
      // ASCII nearly always, read without decoding.
      const bool lone = i >= n;
      std::size_t length = 1;
      const char32_t next = lone                                       ? 0
                            : static_cast<unsigned char>(text[i]) < 0x80 ? static_cast<unsigned char>(text[i])
                                                                         : utf8::decode_at(text, i, length);
      i = lone ? n : i + length;
      pending = i;
      if (!lone)
        if (const Piece* piece = escape_piece(byte, next, colour)) add_piece(*piece);
    } else {
      std::size_t length = 1;
      const char32_t c = utf8::decode_at(text, i, length);
      char mapped = 0;
      if (c == 0x3000) {
        mapped = ' ';
      } else if (c >= 0xFF01 && c <= 0xFF5E) {
        mapped = static_cast<char>(c - 0xFEE0);
      } else if (c >= 0xF0000) {
        mapped = '_';  // a Shift-JIS code with no Unicode form
      } else if (c != 0xFFFD) {
        i = source.next(i + length);  // kept as it is
        continue;
      }
      add(pending, i - pending);
      // An ill-formed byte is replaced by U+FFFD, not copied.
      add_short(mapped ? std::string_view(&mapped, 1) : std::string_view("\xEF\xBF\xBD"));
      i += length;
      pending = i;
    }
    i = source.next(i);
  }
  add(pending, n - pending);
  Joined out{size, size};
  if (runs > 0) put_end<Source::kLong>(ends + (runs - 1) * kRunEndBytes, size);
  // One run of the default colour keeps no end; no run keeps none either.
  if (runs > 1 || (runs == 1 && last != kDefaultColour)) {
    copy_bytes(joined + size, ends, runs * kRunEndBytes);
    out.stored += runs * kRunEndBytes;
  }
  return out;
}

}  // namespace

GameText GameText::parse(std::string_view text, std::pmr::memory_resource* arena) {
  GameText out;
  out.read(text, arena);
  return out;
}

void GameText::assign_parsed(std::string_view text, std::pmr::memory_resource* arena) {
  if (place_ == kOwned) return assign_over_heap(text, arena);
  read(text, arena);
}

// A text that holds heap bytes (a copy, or one made by hand) is seldom read again; when
// the bytes read are its own, they are read before they are given back.
[[gnu::noinline, gnu::cold]] void GameText::assign_over_heap(std::string_view text, std::pmr::memory_resource* arena) {
  const auto from = reinterpret_cast<std::uintptr_t>(text.data());
  const auto own = reinterpret_cast<std::uintptr_t>(far_);
  if (from < own + stored_ && from + text.size() > own) {
    *this = parse(text, arena);
    return;
  }
  release();
  read(text, arena);
}

// A result that fits inside the text is taken as one fixed move of its first bytes,
// which are set so none it copies is left unknown.
[[gnu::always_inline]] inline void GameText::keep_joined(const char* joined, std::size_t size, std::size_t stored,
                                                         std::pmr::memory_resource* arena) {
  if (stored <= kLocalBytes) {
    std::memcpy(local_, joined, kLocalBytes);
    size_ = static_cast<std::uint32_t>(size);
    stored_ = static_cast<std::uint32_t>(stored);
    place_ = kLocal;
  } else {
    keep({joined, stored}, size, arena);
  }
}

// Most texts are short plain ASCII with no escape, kept as they are: that step alone is
// small enough to need no registers saved, and the reads of marks are steps of their own.
void GameText::read(std::string_view text, std::pmr::memory_resource* arena) {
  static_assert(kRunEndBytes == kEndBytes);
  const std::size_t n = text.size();
  if (n > ShortText::kMost) return read_long(text, arena);
  const text_bytes::ShortEscapes marks = text_bytes::short_escapes(text);
  if (marks.past_ascii) return read_short(text, arena);
  if (marks.escapes != 0) return read_escapes(text, marks.escapes, arena);
  // One too long to stay inside goes where the long step puts it.
  if (n > kLocalBytes) return read_long(text, arena);
  copy_bytes(local_, text.data(), n);
  size_ = static_cast<std::uint32_t>(n);
  stored_ = static_cast<std::uint32_t>(n);
  place_ = kLocal;
}

// A short text with a byte past ASCII goes the general way; it finds its own marks (the
// escapes in the low half, the bytes past ASCII in the high half), which the common
// texts need not.
[[gnu::noinline]] void GameText::read_short(std::string_view text, std::pmr::memory_resource* arena) {
  const std::uint64_t marks = text_bytes::short_marked_bits(text);
  constexpr std::size_t kTextRoom = 3 * ShortText::kMost + 8;
  char joined[kTextRoom + kEndBytes * (ShortText::kMost / 2 + 1)];
  std::memset(joined, 0, kLocalBytes);
  const ShortText source(text, (marks & 0xFFFFFFFF) | marks >> 32);
  const Joined j = join_runs(text, source.next(0), source, joined, joined + kTextRoom);
  keep_joined(joined, j.size, j.stored, arena);
}

// A short ASCII text with escapes (most names: colours, a symbol, ASCII letters), `escapes`
// a bit for each. It is read by walking the escape bits once, the size, the runs and the
// colour in registers and the run ends kept in bytes of their own until the text is
// done. A step of its own, so the general step's room and registers are not paid here.
[[gnu::noinline]] void GameText::read_escapes(std::string_view text, std::uint32_t escapes,
                                              std::pmr::memory_resource* arena) {
  // An ASCII text of 32 bytes joins to at most 96 ("#1" gives "Player"), eight more for
  // an escape's piece moved whole; its runs' ends follow.
  constexpr std::size_t kTextRoom = 3 * ShortText::kMost + 8;
  char joined[kTextRoom + kEndBytes * (ShortText::kMost / 2 + 1)];
  std::memset(joined, 0, kLocalBytes);
  const std::size_t n = text.size();
  const char* const from = text.data();
  std::size_t size = 0;
  std::size_t runs = 0;
  std::size_t pending = 0;
  // The colour of the last run begun; none before the first, so the first piece begins
  // a run. An end fits in a byte.
  constexpr unsigned kNoRun = 256;
  unsigned last = kNoRun;
  std::uint8_t colour = kDefaultColour;
  std::uint8_t ends[ShortText::kMost / 2 + 1];
  std::uint8_t colours[ShortText::kMost / 2 + 1];
  const auto start_run = [&] __attribute__((always_inline)) {
    if (last != colour) {
      // Where run k begins the one before it ends; the first one's begin is not read.
      ends[runs] = static_cast<std::uint8_t>(size);
      colours[runs] = colour;
      ++runs;
      last = colour;
    }
  };
  const auto add_plain = [&](std::size_t length) __attribute__((always_inline)) {
    start_run();
    copy_bytes(joined + size, from + pending, length);
    size += length;
  };
  while (escapes != 0) {
    const auto at = static_cast<std::size_t>(std::countr_zero(escapes));
    if (at > pending) add_plain(at - pending);
    // A lone escape at the end stands for nothing.
    if (at + 1 >= n) {
      pending = n;
      break;
    }
    const auto letter = static_cast<unsigned char>(from[at + 1]);
    pending = at + 2;
    // The letter is the escape's even when it is an escape itself.
    escapes &= ~((std::uint64_t{4} << at) - 1);
    if (const Piece* piece = escape_piece<true>(static_cast<unsigned char>(from[at]), letter, colour)) {
      start_run();
      // Moved as its eight bytes: the room past it is free.
      std::memcpy(joined + size, piece->bytes, sizeof piece->bytes);
      size += piece->size;
    }
  }
  if (n > pending) add_plain(n - pending);
  std::size_t stored = size;
  // One run of the default colour keeps no end; no run keeps none either.
  if (runs > 1 || (runs == 1 && last != kDefaultColour)) {
    // Each run ends where the next begins, the last at the text's end.
    char* to = joined + size;
    for (std::size_t k = 0; k < runs; ++k, to += kEndBytes) {
      put_end<false>(to, k + 1 < runs ? ends[k + 1] : size);
      to[4] = static_cast<char>(colours[k]);
    }
    stored += runs * kEndBytes;
  }
  keep_joined(joined, size, stored, arena);
}

[[gnu::noinline]] void GameText::read_long(std::string_view text, std::pmr::memory_resource* arena) {
  const std::size_t n = text.size();
  LongText source(text);
  const std::size_t first = source.next(0);
  if (first == n) {
    keep(text, n, arena);
    return;
  }
  // Most long texts' room is on the stack; the longest ones' is the thread's.
  const std::size_t text_room = 3 * n + 8;
  const std::size_t end_room = kEndBytes * (n / 2 + 1);
  char small[512];
  std::memset(small, 0, kLocalBytes);
  char* joined = small;
  if (text_room + end_room > sizeof small) {
    thread_local std::string large;
    large.resize(text_room + end_room);
    joined = large.data();
  }
  const Joined j = join_runs(text, first, source, joined, joined + text_room);
  keep_joined(joined, j.size, j.stored, arena);
}

std::size_t GameText::run_count() const {
  if (stored_ == size_) return size_ == 0 ? 0 : 1;
  return (stored_ - size_) / kEndBytes;
}

std::size_t GameText::run_end(std::size_t i) const {
  if (stored_ == size_) return size_;
  const auto* at = reinterpret_cast<const unsigned char*>(data() + size_ + i * kEndBytes);
  return std::size_t{at[0]} | std::size_t{at[1]} << 8 | std::size_t{at[2]} << 16 | std::size_t{at[3]} << 24;
}

std::uint8_t GameText::run_colour(std::size_t i) const {
  if (stored_ == size_) return kDefaultColour;
  return static_cast<std::uint8_t>(data()[size_ + i * kEndBytes + 4]);
}

TextRun GameText::run(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : run_end(i - 1);
  return {flat().substr(begin, run_end(i) - begin), run_colour(i)};
}

void GameText::push(std::string_view text, std::uint8_t colour) {
  if (text.empty()) return;
  // Pushing builds a text by hand (a test, a page); the bytes are made anew each time.
  std::string bytes(stored());
  std::size_t size = size_;
  const auto add_end = [&bytes](std::size_t end, std::uint8_t c) {
    bytes.append(kEndBytes, static_cast<char>(c));
    put_end(bytes.data() + bytes.size() - kEndBytes, end);
  };
  const std::size_t runs = run_count();
  const bool ends_kept = stored_ > size_;
  if (runs > 0 && run_colour(runs - 1) == colour) {
    bytes.insert(size, text);
    size += text.size();
    if (ends_kept) {
      // The last run grows: its end moves on by the text's length.
      bytes.resize(bytes.size() - kEndBytes);
      add_end(size, colour);
    }
  } else {
    // One default run kept no end; a second run needs the first one's.
    if (runs == 1 && !ends_kept) add_end(size, kDefaultColour);
    bytes.insert(size, text);
    size += text.size();
    if (runs != 0 || colour != kDefaultColour) add_end(size, colour);
  }
  assign(bytes, size, nullptr);
}

std::string spans_text(const GameText& text) { return std::string(text.flat()); }

std::string trimmed_text(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const char32_t c = utf8::decode_at(text, i, length);
    if (!text::is_white_space(c)) {
      if (begin == text.size()) begin = i;
      end = i + length;
    }
    i += length;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

bool spans_blank(const GameText& text) {
  // A text read from the tables never splits a character between runs: the joined text
  // is read whole.
  const std::string_view flat = text.flat();
  // Most texts begin with an ASCII byte that is not white space: that settles it at once.
  if (!flat.empty()) {
    const auto first = static_cast<unsigned char>(flat[0]);
    if (first < 0x80 && first != ' ' && (first < '\t' || first > '\r')) return false;
  }
  for (std::size_t i = 0; i < flat.size();) {
    std::size_t length = 1;
    const auto byte = static_cast<unsigned char>(flat[i]);
    const char32_t c = byte < 0x80 ? byte : utf8::decode_at(flat, i, length);
    if (!text::is_white_space(c)) return false;
    i += length;
  }
  return true;
}

std::string console_text(const GameText& text) { return ascii_text(spans_text(text)); }

std::string ascii_text(std::string_view flat) {
  std::string out;
  out.reserve(flat.size());
  for (std::size_t i = 0; i < flat.size();) {
    std::size_t length = 1;
    out.push_back(console_char(utf8::decode_at(flat, i, length)));
    i += length;
  }
  return out;
}

std::vector<std::string> search_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string token;
  bool last_digit = false;
  std::string lowered;
  const auto finish = [&] {
    if (!token.empty()) tokens.push_back(std::move(token));
    token.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const char32_t c = utf8::decode_at(text, i, length);
    i += length;
    if (text::is_white_space(c)) {
      finish();
      continue;
    }
    lowered.clear();
    text::append_lower(c, lowered);
    // A lower-case mapping may give several characters; each meets the digit rule.
    for (std::size_t j = 0; j < lowered.size();) {
      std::size_t l = 1;
      const char32_t m = utf8::decode_at(lowered, j, l);
      const bool digit = ascii_digit(m);
      if (!token.empty() && digit != last_digit) finish();
      token.append(lowered, j, l);
      last_digit = digit;
      j += l;
    }
  }
  finish();
  return tokens;
}

std::uint8_t ItemKey::category(std::uint8_t group, std::uint8_t table) {
  if (group >= kGroupTables.size() || table >= kGroupTables[group]) return 0;
  return static_cast<std::uint8_t>(kGroupFirstCategory[group] + table);
}

CodexSpan text_span(std::string text) { return {std::move(text), std::nullopt}; }
CodexRow text_row(std::string text) { return CodexRow{text_span(std::move(text))}; }

std::string ItemKey::text() const { return fmt::format("{} {}", category(), index); }

std::string item_command(const ItemKey& key) { return fmt::format("item {}", key.text()); }

std::string_view item_table_name(std::uint8_t group, std::uint8_t table) {
  const std::size_t g = group < 2 ? group : 2;  // every later group names the item kinds
  if (table >= kGroupTables[g]) return {};
  return kTableNames[kGroupFirstCategory[g] + table];
}

std::string_view server_text(std::uint8_t server) {
  static constexpr std::array<std::string_view, 5> kServers = {"Delta", "Theta", "Lambda", "Sigma", "Omega"};
  return server < kServers.size() ? kServers[server] : std::string_view{};
}

std::string_view root_town_text(std::uint8_t town) {
  static constexpr std::array<std::string_view, 5> kTowns = {"SelVarin", "BraeTolland", "OrlaTenmire", "HoldVarn",
                                                             "SernIvel"};
  return town < kTowns.size() ? kTowns[town] : std::string_view{};
}

std::string row_text(const CodexRow& row) {
  std::string out;
  for (const CodexSpan& s : row) out += s.text;
  return out;
}

}  // namespace tovel::codex

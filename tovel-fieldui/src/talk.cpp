// Talk texts by console address and the talk window that walks them. Every lookup stays
// inside the pages: an address that names nothing reads as absent, whatever its value.
#include "tovel/fieldui/talk.h"

#include "tovel/data/fieldui.h"
#include "tovel/data/sjis.h"
#include "tovel/data/talk_tables.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr std::size_t kRawLimit = 512;
// Three words of four bytes: the value, the address of the name and the address of the lines, the
// last at offset 8.
constexpr std::uint32_t kRecordBytes = 12;
// Offset in the save block of the 16-bit button mask that talk_step hands to the box as confirm.
constexpr std::size_t kConfirmMask = 33806;

// The last page whose first address is not above the address, by its first address
// compared unsigned; none before the first page.
template <typename Page>
const Page* page_of(const std::vector<Page>& pages, std::uint32_t address) {
  // The pages must be sorted by ascending `va`. `lo` ends as the number of pages starting at or
  // below the address: with pages at 0x100 and 0x200, address 0x1FF gives 1 and so the first page.
  // That page may end before the address, so callers check the offset themselves.
  std::size_t lo = 0, hi = pages.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (pages[mid].va <= address)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? nullptr : &pages[lo - 1];
}

struct RecordAt {
  const tovel::MsgRecords* page = nullptr;
  std::size_t index = 0;
};

std::optional<RecordAt> record_at(const TalkPages& pages, std::uint32_t address) {
  if (!pages.talk) return std::nullopt;
  const tovel::MsgRecords* page = page_of(pages.talk->records, address);
  if (!page) return std::nullopt;
  // Cannot wrap, because page_of returns only a page whose start is not above the address.
  const std::uint32_t offset = address - page->va;
  // Only the first byte of a record counts: offset 24 is record 2, offset 25 is nothing.
  if (offset % kRecordBytes != 0 || offset / kRecordBytes >= page->records.size()) return std::nullopt;
  return RecordAt{page, offset / kRecordBytes};
}

bool has_lines(const qrEvMsgData& record) { return record.str && !record.str->empty(); }

// A word of console memory as the pages keep it, with the byte of it the address names:
// a record page holds each record's value and its two kept addresses, a word page its
// words.
struct MemoryWord {
  std::uint32_t word = 0;
  std::uint32_t byte = 0;
};

// Record pages are tried first; an address past the end of its record page still gets a chance
// among the pointer pages. Unlike record_at, this accepts an address inside a record: offset 17 is
// record 1, slot 1, byte 1, so the word is that record's name address.
std::optional<MemoryWord> memory_word(const TalkPages& pages, std::uint32_t address) {
  if (!pages.talk) return std::nullopt;
  if (const tovel::MsgRecords* page = page_of(pages.talk->records, address)) {
    const std::uint32_t offset = address - page->va;
    const std::size_t index = offset / kRecordBytes;
    if (index < page->records.size()) {
      const std::uint32_t slot = offset % kRecordBytes / 4;
      // The address list may be shorter than the records; a record without an entry takes a
      // default RecordVa.
      const RecordVa kept = index < page->addresses.size() ? page->addresses[index] : RecordVa{};
      const std::uint32_t word = slot == 0 ? page->records[index].value : slot == 1 ? kept.name : kept.str;
      return MemoryWord{word, offset % 4};
    }
  }
  if (const tovel::MsgPointers* page = page_of(pages.talk->pointers, address)) {
    const std::uint32_t offset = address - page->va;
    if (offset / 4 < page->words.size()) return MemoryWord{page->words[offset / 4], offset % 4};
  }
  return std::nullopt;
}

// The whole word at the address, 0 when none starts there.
std::uint32_t word_at(const TalkPages& pages, std::uint32_t address) {
  // A stored zero and a missing word look alike here, which suits the callers that treat a zero
  // pointer as no text.
  const std::optional<MemoryWord> w = memory_word(pages, address);
  return w && w->byte == 0 ? w->word : 0;
}

// Console text from the pointer onwards, word by word from its first partial word, until
// 512 bytes or the address leaves every page.
Bytes raw_text(const TalkPages& pages, std::uint32_t at) {
  // Zero bytes are copied like the others; splitting the result into lines is left to nth_text.
  Bytes raw;
  while (raw.size() < kRawLimit) {
    const std::optional<MemoryWord> w = memory_word(pages, at);
    if (!w) break;
    // Bytes come out lowest first, as a little-endian word lies in memory, starting at the byte
    // the address names.
    for (std::uint32_t b = w->byte; b < 4 && raw.size() < kRawLimit; ++b)
      raw.push_back(static_cast<std::uint8_t>(w->word >> (8 * b)));
    // Steps to the start of the next word: from byte 2 of a word it moves on by 2, and from byte 0
    // by 4.
    at = at - w->byte + 4;
  }
  return raw;
}

// At most three lines are taken and further ones dropped. An empty line inside a record still
// counts, whereas TalkText::build stops at one.
TalkText from_record(const qrEvMsgData& record) {
  TalkText t;
  t.value = static_cast<std::int32_t>(record.value);
  if (!record.str) return t;
  for (const std::string_view line : *record.str) {
    if (t.count == 3) break;
    t.lines[std::size_t(t.count++)] = sjis::encode(line);
  }
  return t;
}

desktop::PlayerNames names_of(const FieldUiFrame& frame) {
  return frame.context ? desktop::PlayerNames::from_save(*frame.context) : desktop::PlayerNames{};
}

// The text's value goes to the box as its flags, and only the first `count` lines are offered as
// choices. `keep` is false when a talk opens and true when talk_step moves it on.
void ask(FieldUiState& state, const FieldUiFrame& frame, const TalkText& t, std::span<const std::uint8_t> text,
         bool keep) {
  std::array<desktop::TextBytes, 3> choices;
  for (std::size_t i = 0; i < 3; ++i) choices[i] = t.lines[i];
  const std::span<const desktop::TextBytes> shown(choices.data(), std::size_t(t.count));
  const auto flags = static_cast<std::uint32_t>(t.value);
  if (keep)
    state.ctrl.box.ask_keep(flags, desktop::TextBytes(text), shown, names_of(frame));
  else
    state.ctrl.box.ask(flags, desktop::TextBytes(text), shown, names_of(frame));
}

// Group -1 marks a talk without voice, for which no event is sent.
void push_voice(const FieldUiFrame& frame, const TalkRun& run) {
  if (run.voice_group != -1) frame.push({.kind = event_kind::kVoice, .a = run.voice_group, .b = run.voice_number});
}

}  // namespace

// Keeps pointers to both arguments, so they must outlive the pages.
TalkPages TalkPages::of(const Talk& talk, const FieldUi& fieldui) {
  return {.talk = &talk, .fallback = &fieldui.error_data, .end = fieldui.error_data_va};
}

// Lines end at the first empty one, so `count` covers them without gaps: "A", NUL, "B", NUL, NUL,
// "C" gives two lines.
TalkText TalkText::build(std::span<const std::uint8_t> raw, std::int32_t value) {
  TalkText t;
  t.value = value;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::span<const std::uint8_t> line = nth_text(raw, i);
    if (line.empty()) break;
    t.lines[i].assign(line.begin(), line.end());
    ++t.count;
  }
  return t;
}

// Looks at the pointer pages alone and wants a word's first byte. Zero means no such word or a
// stored zero.
std::uint32_t talk_word(const TalkPages& pages, std::uint32_t address) {
  if (!pages.talk) return 0;
  const tovel::MsgPointers* page = page_of(pages.talk->pointers, address);
  if (!page) return 0;
  const std::uint32_t offset = address - page->va;
  if (offset % 4 != 0 || offset / 4 >= page->words.size()) return 0;
  return page->words[offset / 4];
}

// True for a record with lines, or when the word eight bytes on, where a record keeps its lines'
// address, is not zero. The second test also lets a talk laid out in pointer pages count.
bool talk_exists(const TalkPages& pages, std::uint32_t address) {
  if (const std::optional<RecordAt> r = record_at(pages, address); r && has_lines(r->page->records[r->index]))
    return true;
  return word_at(pages, address + 8) != 0;
}

// Three sources in order: the record's own lines, the raw bytes behind the pointer at offset 8,
// then the fallback message. The end address skips the first two, and address 0 can be answered
// only by a record or the fallback.
TalkText talk_text(const TalkPages& pages, std::uint32_t address) {
  const bool named = address != 0 && address != pages.end;
  if (const std::optional<RecordAt> r = record_at(pages, address); r && address != pages.end) {
    const qrEvMsgData& record = r->page->records[r->index];
    if (has_lines(record)) return from_record(record);
  }
  if (named) {
    if (const std::uint32_t pointer = word_at(pages, address + 8); pointer != 0) {
      const Bytes raw = raw_text(pages, pointer);
      return TalkText::build(raw, static_cast<std::int32_t>(word_at(pages, address)));
    }
  }
  return pages.fallback ? from_record(*pages.fallback) : TalkText{};
}

std::optional<Bytes> talk_question(const TalkPages& pages, std::uint32_t talk_id) {
  const std::optional<RecordAt> r = record_at(pages, talk_id);
  if (!r || !r->page->records[r->index].name) return std::nullopt;
  return sjis::encode(*r->page->records[r->index].name);
}

// The result is a view into `bytes`, empty when there are fewer than n + 1 texts. For 41 00 42 00
// and n = 1 the skip stops at 2 and the view is the single byte 42.
std::span<const std::uint8_t> nth_text(std::span<const std::uint8_t> bytes, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t skipped = 0; skipped < n && at < bytes.size(); ++skipped) {
    while (at < bytes.size() && bytes[at] != 0) at += bytes[at] < 0x20 ? 2 : 1;
    ++at;  // the NUL
  }
  if (at >= bytes.size()) return {};
  std::size_t end = at;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  return bytes.subspan(at, end - at);
}

// The run keeps its own copy of the text because talk_step shows it again with each later record.
// An address that names no talk is stored as the end address, matching the fallback that talk_text
// has just returned for it.
void open_talk(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t address, std::span<const std::uint8_t> text,
               std::int32_t voice_group, std::int32_t voice_number) {
  const TalkPages& pages = state.talk_pages;
  const TalkText t = talk_text(pages, address);
  TalkRun run{.text = Bytes(text.begin(), text.end()),
              .address = talk_exists(pages, address) ? address : pages.end,
              .voice_group = voice_group,
              .voice_number = voice_number};
  push_voice(frame, run);
  ask(state, frame, t, text, false);
  // Stored last: replacing the old run frees its text, which `text` might still be viewing while
  // the box is asked.
  state.ctrl.talk = std::move(run);
}

std::uint32_t talk_step(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  std::vector<desktop::MenuCode> codes;
  const std::uint32_t edges = frame.pad ? frame.pad->pressed : 0, repeat = frame.pad ? frame.pad->repeat : 0;
  const std::uint32_t confirm = frame.context ? frame.context->save->u16_at(kConfirmMask) : 0;
  const std::uint32_t answer = c.box.step(edges, repeat, confirm, codes);
  push_codes_as_events(frame, codes);
  // Only answer 1 or one with its top bit set moves the talk on; other answers leave the record
  // and voice as they are.
  if (c.talk && (answer == 1 || static_cast<std::int32_t>(answer) < 0)) {
    TalkRun& run = *c.talk;
    const TalkPages& pages = state.talk_pages;
    if (run.voice_group != -1) ++run.voice_number;
    const std::uint32_t next = run.address + kRecordBytes;
    // The run moves one record ahead, or to the end address when nothing follows, where talk_text
    // gives the fallback message.
    run.address = talk_exists(pages, next) ? next : pages.end;
    const TalkText t = talk_text(pages, run.address);
    push_voice(frame, run);
    ask(state, frame, t, run.text, true);
  }
  return answer;
}

void talk_tell(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t mode, std::span<const std::uint8_t> text,
               const std::array<std::optional<Bytes>, 3>& lines) {
  std::array<desktop::OptText, 3> rest;
  for (std::size_t i = 0; i < 3; ++i)
    if (lines[i]) rest[i] = desktop::TextBytes(*lines[i]);
  state.ctrl.box.tell(mode, desktop::TextBytes(text), rest, names_of(frame));
  // Dropping the run keeps talk_step from advancing an earlier talk on this message's answer. It
  // comes after `tell`, as `text` may view the run's bytes.
  state.ctrl.talk.reset();
}

}  // namespace tovel::fieldui

#pragma once
// Talk texts by console address: the volume keeps the console's 12-byte talk records and
// its pointer words as address-keyed pages, and a conversation walks them 12 bytes a page
// in the field UI's own message window, with its voice.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/msg_records.h"

namespace tovel {
struct Talk;
}  // namespace tovel

namespace tovel::fieldui {

struct FieldUi;  // the volume's field UI group
struct FieldUiState;
struct FieldUiFrame;
using Bytes = std::vector<std::uint8_t>;

// What the lookups read: the talk group's pages, the default record and the end address
// (an address that names no talk). Without pages every address gives the default.
struct TalkPages {
  const Talk* talk = nullptr;
  const qrEvMsgData* fallback = nullptr;
  std::uint32_t end = 0;

  static TalkPages of(const Talk& talk, const FieldUi& fieldui);
};

// Up to three lines in Shift-JIS, their count and the record's value (the message
// window's mode argument).
struct TalkText {
  std::array<Bytes, 3> lines;
  std::int32_t count = 0;
  std::int32_t value = 0;

  // From raw console text: its first three NUL-separated texts; the count stops at the
  // first empty one.
  static TalkText build(std::span<const std::uint8_t> raw, std::int32_t value);
  bool operator==(const TalkText&) const = default;
};

// The running talk: the caller's text, the address of the page shown and the voice.
struct TalkRun {
  Bytes text;
  std::uint32_t address = 0;
  std::int32_t voice_group = -1;  // -1: no voice
  std::int32_t voice_number = 0;
  bool operator==(const TalkRun&) const = default;
};

// The word at the address in the word pages; 0 outside them or off a word's start.
std::uint32_t talk_word(const TalkPages& pages, std::uint32_t address);
// A record with lines stands at the address, or else the word at address + 8 (in either
// kind of page) is not 0.
bool talk_exists(const TalkPages& pages, std::uint32_t address);
TalkText talk_text(const TalkPages& pages, std::uint32_t address);
// The question text of a talk id: the name of the record that starts exactly at the id,
// in Shift-JIS; none when no record does or it has no name.
std::optional<Bytes> talk_question(const TalkPages& pages, std::uint32_t talk_id);
// The n-th of a block of NUL-separated texts (a byte below 0x20 takes the next byte with
// it while skipping); empty past the block.
std::span<const std::uint8_t> nth_text(std::span<const std::uint8_t> bytes, std::size_t n);

// Opens the talk at the address in the own message window, with the caller's text as
// its first line and the voice (kind 10) when the group is not -1.
void open_talk(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t address, std::span<const std::uint8_t> text,
               std::int32_t voice_group, std::int32_t voice_number);
// Steps the window; a page answered moves the talk 12 bytes on (or to the end address)
// with the next voice. Answers the window's answer.
std::uint32_t talk_step(FieldUiState& state, const FieldUiFrame& frame);
// A plain text in the window; the running talk ends.
void talk_tell(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t mode, std::span<const std::uint8_t> text,
               const std::array<std::optional<Bytes>, 3>& lines);

}  // namespace tovel::fieldui

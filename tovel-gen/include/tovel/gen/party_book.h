#pragma once
// The party chat group (`party_chat`) and the record books' group (`book`): their field
// lists, the chat-message table both the chat fields' builder and their reader share,
// and the readers, counts and end tests the two groups hold.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "tovel/gen/group.h"

namespace tovel::manifest {

Group party_chat_group();
Group book_group();

// The 74 chat-message entries of gcmn in table order: each entry's volume-1 address and
// its number of message blocks. They lie back to back from the first, each padded to 16.
struct ChatEntry {
  std::uint32_t address;
  std::uint32_t blocks;
};
extern const std::array<ChatEntry, 74> kChatEntries;
// The blocks of the entry at a volume-1 address, 1 for an address not in the table.
std::uint32_t chat_blocks(std::uint32_t address);
// How far the entry at a volume-1 address lies from the table's start on the volume:
// the padded sizes of every entry before it (of all of them for an address not in it).
std::uint32_t chat_offset(std::uint32_t address, std::uint8_t volume);
// The text pointers of a block: 19, 22 on Brackmoore.
constexpr std::uint32_t chat_block_texts(std::uint8_t volume) { return volume == 3 ? 22 : 19; }

// n blocks of optional text pointers, their count by the volume.
Layout gcmn_text_rows(std::uint32_t n);
// The chat field at its entry address, and a line table found through a function's code
// (none on Saltwhirl).
GroupField gcmn_text_table(std::string name, std::uint32_t entry);
GroupField gcmn_code_table(std::string name, std::uint32_t function, std::uint32_t call, std::string doc);
// The chat entry's rows on the volume, from the carried table start.
CustomReader read_chat_lines(std::uint32_t n, std::uint32_t entry);

// `qrThBook`'s function (main), whose constant added to its argument is the first
// cover's stream.
inline constexpr std::uint32_t kBookThread = 0x0041a990;
// `bookNothing` (gcmn): the later volumes put a text pointer after it.
inline constexpr std::uint32_t kBookNothing = 0x003780b4;
CustomReader read_cover_stream();
CustomReader read_book_after_nothing();
// A book's count limits: n on Saltwhirl and Gleamrot, else 2 × ⌊2n/3⌋ with the two low
// bits cleared.
CountFn book_limit_count(std::uint32_t n);
// True for the item row whose first member is -1.
RowEnd book_item_end();

}  // namespace tovel::manifest

// Random words as the chat-message table and the code that builds the party's later
// lines' tables, as the voice file tables and their texts, and as qrThBook's code and
// the book's texts: read_chat_lines, read_code_lines, read_voice_files,
// read_cover_stream and read_book_after_nothing give a value or a message, never a
// crash or a hang, on Saltwhirl and on Brackmoore.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory_image.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/party_book.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/voice_readers.h"
#include "tovel/gen/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  constexpr std::uint32_t kSize = 0x4000;
  std::vector<std::uint8_t> bytes(kSize, 0);
  std::copy_n(data, std::min<std::size_t>(size, kSize), bytes.begin());
  // The first word sizes the functions' symbols and picks the call, so both vary.
  const std::uint32_t first = size >= 4 ? le::u32(data) : 0;

  // The chat entries from the table's start, on Saltwhirl and, carried by its symbol, on
  // Brackmoore with its larger blocks.
  test::MemoryImage chat(0x00651ae0, kSize);
  chat.put(0x00651ae0, bytes);
  chat.symbol("chatMessageTbl", 0x00651ae0, 0x100);
  volume::insert(chat.handle(0));
  volume::insert(chat.handle(3));
  for (std::uint8_t v : {0, 3}) {
    (void)manifest::read_chat_lines(1, 0x00651ae0)(chat.handle(v));
    (void)manifest::read_chat_lines(3, 0x00651b30)(chat.handle(v));
  }

  // A function of the party's lines, its calls and their callees all in the same bytes.
  test::MemoryImage code(0x00589410, kSize);
  code.put(0x00589410, bytes);
  code.symbol("UseItem__4qrAIFv", 0x00589410, first % kSize, true);
  (void)manifest::read_code_lines(manifest::gcmn_text_rows(1), (first >> 16) % 4, 0x00589410)(code.handle());

  // The voice files to a NULL, a symbol or 64 pointers, each a device path.
  test::MemoryImage voice(manifest::kEvVoiceFile, kSize);
  voice.put(manifest::kEvVoiceFile, bytes);
  voice.symbol("evVoiceFile", manifest::kEvVoiceFile, 4);
  if (first & 1) voice.symbol("next", manifest::kEvVoiceFile + (first >> 8) % 0x200, 4);
  (void)manifest::read_voice_files(manifest::kEvVoiceFile)(voice.handle());

  test::MemoryImage book(manifest::kBookThread, kSize);
  book.put(manifest::kBookThread, bytes);
  book.symbol("_Main__8qrThBookFPv", manifest::kBookThread, first % kSize, true);
  (void)manifest::read_cover_stream()(book.handle());

  test::MemoryImage texts(manifest::kBookNothing, kSize);
  texts.put(manifest::kBookNothing, bytes);
  (void)manifest::read_book_after_nothing()(texts.handle());
  return 0;
}

#pragma once
// The records of the title's, the fonts' and the loading display's groups, their store
// accessors, the loading display's getters and the texts a fresh save is made from.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/data/record.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"

namespace tovel {

// The title's texts: the time idol's ranks (a name, then a time, for five ranks), the
// memory-card dialog's words, the save system's messages by code (none for a code
// without one) and each volume's save directory.
#define TOVEL_TITLE_MEMBERS(X)                                 \
  X(std::vector<std::string_view>, time_idol_rank)             \
  X(std::string_view, yes)                                     \
  X(std::string_view, no)                                      \
  X(std::string_view, lv)                                      \
  X(std::string_view, alltime)                                 \
  X(std::string_view, nodeta)                                  \
  X(std::string_view, memorycard)                              \
  X(std::string_view, slot1)                                   \
  X(std::string_view, slot2)                                   \
  X(std::string_view, data)                                    \
  X(std::string_view, clear)                                   \
  X(std::string_view, parody)                                  \
  X(std::string_view, noflg_deta)                              \
  X(std::string_view, highlight)                               \
  X(std::string_view, vol)                                     \
  X(std::vector<std::optional<std::vector<std::string_view>>>, save_sys_msg) \
  X(std::vector<std::string_view>, mc_dir_names)
TOVEL_STORE_RECORD(Title, TOVEL_TITLE_MEMBERS);

// The text drawer's two ASCII fonts, and the two glyph rows past the small one's end.
#define TOVEL_FONTS_MEMBERS(X)              \
  X(std::vector<std::uint8_t>, ef8x16)      \
  X(std::vector<std::uint8_t>, ef8x16_past) \
  X(std::vector<std::uint8_t>, ef12x20)
TOVEL_STORE_RECORD(Fonts, TOVEL_FONTS_MEMBERS);

// A town's loading card: its two lines.
#define TOVEL_TOWN_CARD_MEMBERS(X) X(std::string_view, name) X(std::string_view, sub)
TOVEL_STORE_RECORD(TownCard, TOVEL_TOWN_CARD_MEMBERS);

// The loading display's words: a card per root town, a symbol per server (Delta, Theta,
// Lambda, Sigma, Omega) and the word shown after the symbol.
#define TOVEL_LOADDISP_MEMBERS(X)       \
  X(std::vector<TownCard>, card)        \
  X(std::vector<std::string_view>, symbol) \
  X(std::string_view, server)
TOVEL_STORE_RECORD(LoadDisp, TOVEL_LOADDISP_MEMBERS);

namespace store {

const Title& title(Volume volume);
// The same, with the stop's text as a failure (nothing cached then): for callers that
// ask about a volume the build may lack.
std::expected<const Title*, std::string> title_checked(Volume volume);
const Title& title_current();
const Fonts& fonts(Volume volume);
const Fonts& fonts_current();
const LoadDisp& loaddisp(Volume volume);
const LoadDisp& loaddisp_current();

// The source's volume and the current volume's rank texts in Shift-JIS, what
// SaveData::new_save makes a fresh block from; the error of telling the source's volume.
DataResult<NewSaveTexts> new_save_texts(const DiscSource& source);

}  // namespace store

namespace tables::loaddisp {

// The current volume's card of the town, or server's symbol, at that index; an index
// past the list stops the process.
TownCard town_card(std::uint8_t index);
std::string_view server_symbol(std::uint8_t index);

}  // namespace tables::loaddisp
}  // namespace tovel

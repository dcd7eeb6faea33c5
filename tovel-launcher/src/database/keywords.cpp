// The Keywords tab: the three chosen words, the word list that chooses one, random
// words, and the area they make with its field picture, worked out only when the
// volume, the server or a word changed: generating a field is costly.
#include "tovel/codex/lists.h"
#include "tovel/data/field.h"
#include "tovel/launcher/database.h"

namespace tovel {

namespace {

// Writes v lowest byte first, whatever the byte order of the machine: 54 becomes 36 00 00 00 in
// hex. The four bytes from `at` must already exist in `out`.
void bmp_put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

}  // namespace

// Takes `side` x `side` cells of three bytes in red, green, blue order and draws each cell as a 3
// x 3 block of pixels in a 24-bit BMP.
std::vector<std::uint8_t> field_bmp(const std::vector<std::uint8_t>& rgb, std::size_t side) {
  const std::size_t width = 3 * side;
  // BMP rows are padded to a multiple of four bytes: side 3 gives width 9, 27 bytes of pixels and
  // a row of 28.
  const std::size_t row_bytes = (width * 3 + 3) / 4 * 4;
  const std::size_t size = row_bytes * width + 54;
  std::vector<std::uint8_t> out(size, 0);
  out[0] = 'B';
  out[1] = 'M';
  bmp_put_u32(out, 2, std::uint32_t(size));
  bmp_put_u32(out, 10, 54);
  bmp_put_u32(out, 14, 40);
  bmp_put_u32(out, 18, std::uint32_t(width));
  bmp_put_u32(out, 22, std::uint32_t(-std::int32_t(width)));  // negative: rows top-down
  out[26] = 1;
  out[28] = 24;
  for (std::size_t y = 0; y < width; ++y) {
    std::uint8_t* row = out.data() + 54 + y * row_bytes;
    for (std::size_t x = 0; x < width; ++x) {
      // Dividing by 3 maps a pixel back to its cell: with side 3, pixel x 4, y 7 is column 1 of
      // row 2, so p is (2 * 3 + 1) * 3 = 21.
      const std::size_t p = ((y / 3) * side + x / 3) * 3;
      // A cell past the end of a short `rgb` stays black, since `out` starts zeroed.
      if (p + 2 >= rgb.size()) continue;
      // BMP keeps a pixel as blue, green, red, so the order is turned round here.
      row[x * 3] = rgb[p + 2];
      row[x * 3 + 1] = rgb[p + 1];
      row[x * 3 + 2] = rgb[p];
    }
  }
  return out;
}

// Until words are chosen, the first keyword of each position stands in, and a position without
// keywords gives 0. These defaults are not stored in `words_`; none is returned only when there is
// no codex.
std::optional<std::array<std::int32_t, 3>> Database::current_words() const {
  const codex::Codex* c = codex();
  if (!c) return std::nullopt;
  if (words_) return words_;
  std::array<std::int32_t, 3> out{};
  for (std::uint8_t p = 0; p < 3; ++p)
    for (const codex::CodexKeyword& k : c->areas.keywords)
      if (k.position == p) {
        out[p] = k.id;
        break;
      }
  return out;
}

// Values 0 to 2 name the word position being chosen. For a higher one the list opens without
// looking for a current word to select.
void Database::open_word_list(std::uint8_t choosing) {
  choosing_ = choosing;
  list_open_ = true;
  search_.clear();
  rebuild_list();
  if (choosing > 2) return;
  const auto words = current_words();
  if (!words) return;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == RowKey::of(1, (*words)[choosing])) {
      selected_ = i;
      list_scroll_ = i;
      break;
    }
}

void Database::close_word_list() {
  list_open_ = false;
  search_.clear();
}

void Database::random_words() {
  const codex::Codex* c = codex();
  if (!c) return;
  std::array<std::int32_t, 3> chosen{};
  for (std::uint8_t p = 0; p < 3; ++p) {
    std::vector<std::int32_t> ids;
    for (const codex::CodexKeyword& k : c->areas.keywords)
      if (k.position == p) ids.push_back(k.id);
    // One generator step per position, so the three picks come from different states.
    rng_ = rng_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of a generator like this repeat in short cycles, so the shift drops them before
    // the remainder is taken.
    chosen[p] = ids.empty() ? 0 : ids[(rng_ >> 33) % ids.size()];
  }
  words_ = chosen;
  refresh_map();
}

std::optional<std::int32_t> Database::story_row_without_words(std::size_t index) const {
  const codex::Codex* c = codex();
  if (!c || tab_ != DatabaseTab::Keywords || index >= rows_.size() || rows_[index].kind != 2) return std::nullopt;
  for (const codex::CodexStoryArea& s : c->areas.story_areas)
    if (s.number == rows_[index].id) return codex::has_words(s) ? std::nullopt : std::optional(s.number);
  return std::nullopt;
}

// Needs a codex and an index inside `rows_`. A keyword row (kind 1) replaces the word of its own
// position and keeps the other two; a story row (kind 2) sets all three words and the server.
void Database::choose_row_word(std::size_t index) {
  const codex::Codex& c = *codex();
  const RowKey& row = rows_[index];
  if (row.kind == 1) {
    const codex::CodexKeyword* k = c.areas.keyword(row.id);
    if (!k || k->position > 2) return;
    auto words = *current_words();
    words[k->position] = row.id;
    words_ = words;
  } else if (row.kind == 2) {
    for (const codex::CodexStoryArea& s : c.areas.story_areas) {
      if (s.number != row.id) continue;
      // Leaves words, server and map untouched when the story area has no full address.
      if (!codex::has_words(s) || s.server == codex::kNoServer) return;
      words_ = s.words;
      server_ = s.server;
      break;
    }
  }
  refresh_map();
}

void Database::refresh_map() {
  const codex::Codex* c = codex();
  const auto words = current_words();
  if (volume_ == kNoVolume || !c || !words) return;
  const MapKey key{volume_, server_, *words};
  if (area_made_ && map_key_ == key) return;
  // Counts each working out of the area, even one that ends without a picture.
  ++map_generations_;
  area_ = codex::area_detail(c->areas, server_, (*words)[0], (*words)[1], (*words)[2]);
  area_made_ = true;
  // Dropped before the new attempt, so an old picture can't stay beside a new area when a step
  // below fails.
  map_.reset();
  if (area_ && area_->field.field_state != 2 && c->store()) {
    auto table = c->store()->group_checked<FieldTable>(Volume::from_index(c->volume), store::Group::Field,
                                                       &FieldTable::read);
    if (table) {
      if (auto rgb = codex::field_map(**table, area_->field)) {
        const std::size_t pixels = rgb->size() / 3;
        // Finds the largest side whose square fits the pixel count: 9 pixels give 3, and so do 10.
        std::size_t side = 0;
        while ((side + 1) * (side + 1) <= pixels) ++side;
        if (side > 0) map_ = std::make_shared<const std::vector<std::uint8_t>>(field_bmp(*rgb, side));
      }
    }
  }
  // Recorded even when no picture was made, so a failed read isn't repeated until the key changes.
  map_key_ = key;
}

// Gives a label only while the map shows the very server and words of the opened place; moving to
// another area hides it.
std::optional<std::string> Database::here_label() const {
  const OpenedPlace& p = opened_place_;
  if (p.kind == kNoPlaceKind) return std::nullopt;
  if (!(map_key_ == MapKey{volume_, p.server, p.words})) return std::nullopt;
  return codex::place_label(p.kind, p.floor);
}

}  // namespace tovel

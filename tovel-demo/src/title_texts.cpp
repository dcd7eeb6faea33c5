// The title's texts: the Title group's words and save messages in Shift-JIS, and the
// cursor picture found in the title pictures.
#include "tovel/demo/title_texts.h"

#include <fmt/format.h>

#include "tovel/data/qrs.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/sjis.h"
#include "tovel/data/title_tables.h"
#include "tovel/data/volume.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::demo {

// Builds the title's texts for one volume. load checks the volume index and fetches its title
// record; make then encodes the words and messages to Shift-JIS and looks up the cursor's texture
// and palette by name in the pictures, failing if either is missing. The result also keeps the
// pictures' file name beside those indices. join_bytes strings encoded pieces together into one
// line.
std::vector<std::optional<std::vector<Bytes>>> encode_messages(
    const std::vector<std::optional<std::vector<std::string_view>>>& rows) {
  std::vector<std::optional<std::vector<Bytes>>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    if (!row) {
      // A missing row stays as an empty optional, so row numbers in the output match those of the
      // input.
      out.emplace_back();
      continue;
    }
    std::vector<Bytes> texts;
    for (const std::string_view text : *row) {
      if (texts.size() == TitleTexts::kMessageTexts) break;
      Bytes encoded = sjis::encode(text);
      // A text that encodes to nothing ends its row: the texts before it are kept and those after
      // it are dropped, even if they would encode.
      if (encoded.empty()) break;
      texts.push_back(std::move(encoded));
    }
    out.emplace_back(std::move(texts));
  }
  return out;
}

DataResult<TitleTexts> TitleTexts::make(const Title& title, const desktop::QrsFile& pictures,
                                        desktop::KanjiFont font) {
  TitleTexts t;
  t.font = std::move(font);
  t.messages = encode_messages(title.save_sys_msg);
  const auto texture = pictures.object_index("TEX_xgtcur00");
  if (!texture) return std::unexpected(DataError::not_found("TEX_xgtcur00"));
  const auto palette = pictures.object_index("CLT_xgtcur00");
  if (!palette) return std::unexpected(DataError::not_found("CLT_xgtcur00"));
  t.cursor_texture = *texture;
  t.cursor_palette = *palette;
  auto set = qrs::read_textures(pictures.index);
  if (!set) return std::unexpected(set.error());
  for (const qrs::Texture& tex : set->textures) {
    if (tex.id != *texture) continue;
    // The file's texture records keep no page number: every cursor sits on page 0.
    t.palette_page_bit = 1;
    // The record stores the height as a power of two: 4 gives 16 lines. The mask keeps the shift
    // at 15 or less, within the width of the type.
    t.cursor_height = std::int32_t(1u << (tex.height_log2 & 15u));
    break;
  }
  t.file = pictures.name;
  const auto enc = [](std::string_view s) { return sjis::encode(s); };
  t.yes = enc(title.yes), t.no = enc(title.no), t.highlight = enc(title.highlight), t.lv = enc(title.lv);
  t.alltime = enc(title.alltime), t.nodeta = enc(title.nodeta), t.noflg_deta = enc(title.noflg_deta);
  t.memorycard = enc(title.memorycard), t.slot1 = enc(title.slot1), t.slot2 = enc(title.slot2);
  t.data = enc(title.data), t.clear = enc(title.clear), t.parody = enc(title.parody), t.vol = enc(title.vol);
  return t;
}

DataResult<TitleTexts> TitleTexts::load(std::uint8_t volume, const desktop::QrsFile& pictures,
                                        desktop::KanjiFont font) {
  const auto which = Volume::try_index(volume);
  if (!which) return std::unexpected(DataError::not_found(fmt::format("volume index {}", volume)));
  auto title = store::title_checked(*which);
  if (!title) return std::unexpected(DataError::not_found(title.error()));
  return make(**title, pictures, std::move(font));
}

Bytes join_bytes(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes out;
  // The sizes are summed first so that the buffer is allocated once, however many parts there are.
  std::size_t n = 0;
  for (const auto& p : parts) n += p.size();
  out.reserve(n);
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace tovel::demo

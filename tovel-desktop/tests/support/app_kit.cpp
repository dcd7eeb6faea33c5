/*
 * Builds the surroundings in which one desktop application runs, and turns what it leaves behind
 * into values a test can compare. The AppRig constructor packs an archive in memory and fills the
 * assets and the save's buttons from it and from fixed values. context() then hands this state to
 * the application, whose codes and layers are read back afterwards. The layer functions write
 * plain text, one walking the batches for counts and the other for a line per item.
 */
#include "app_kit.h"

#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <variant>

#include "archive_builder.h"
#include "glyph_font.h"
#include "kanji_fixture.h"
#include "qrs_builder.h"
#include "tovel/data/file_io.h"
#include "tovel/gs/png.h"
#include "tovel/desktop/content.h"

namespace tovel::desktop::testing {

// Every texel is palette entry 1, so the picture is one flat colour. The pixel count must match
// the two logarithms: 6 and 6 give 64 x 64 = 4096 bytes.
std::vector<std::uint8_t> picture_file_bytes(const std::string& stem, std::uint8_t w_log2, std::uint8_t h_log2) {
  tovel::test::QrsBuilder q(stem);
  const std::size_t n = (std::size_t{1} << w_log2) * (std::size_t{1} << h_log2);
  q.indexed8(stem, w_log2, h_log2, std::vector<std::uint8_t>(n, 1), {{0, 0, 0, 0}, {200, 180, 40, 0x80}});
  return q.build();
}

std::vector<std::uint8_t> desk_file_bytes() { return picture_file_bytes("xddcurs1", 6, 6); }

AppRig::AppRig(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members)
    : viewports(desktop_viewports()) {
  tovel::test::ArchiveBuilder b;
  // The same bytes go into the archive and into files.desk, so both ways to reach the cursor sheet
  // agree.
  const auto desk = desk_file_bytes();
  b.add("xddesk01", desk);
  for (const auto& [name, bytes] : members) b.add(name, bytes);
  files.archive = *Archive::open(b.build());
  files.desk = *QrsFile::parse("xddesk01", desk);
  files.font = glyph_font();
  ctx.save->set_u16(SaveData::kConfirmMask, kAppConfirm);
  ctx.save->set_u16(SaveData::kCancelMask, kAppCancel);
}

DesktopContext AppRig::context() {
  // The player names are read from the save on each call, so a test that changes the save between
  // frames gets the new names with the next context.
  return DesktopContext{PlayerNames::from_save(ctx), layers, files, ctx, codes, viewports, frame, rate};
}

std::vector<std::uint32_t> AppRig::sounds() const {
  std::vector<std::uint32_t> out;
  for (const MenuCode& c : codes)
    if (c.code == kCodeSound) out.push_back(c.a);
  return out;
}

std::vector<std::uint8_t> AppRig::permissions() const {
  std::vector<std::uint8_t> out;
  for (const MenuCode& c : codes)
    if (c.code == kCodeMenuPermission) out.push_back(c.flag);
  return out;
}

namespace {

// Only the first vertex is printed, so a change in the others does not show. A batch without
// vertices gets no position, and a texture that is not a named one counts as text.
std::string item_line(const gs::GsItem& item) {
  const auto* batch = std::get_if<gs::GsBatch>(&item);
  if (!batch) return std::holds_alternative<std::unique_ptr<gs::ModelDraw>>(item) ? "model" : "shadow";
  std::string line = fmt::format("prim {} n {}", batch->prim, batch->vertices.size());
  if (!batch->vertices.empty()) {
    const gs::GsVertex& v = batch->vertices.front();
    line += fmt::format(" at {},{} rgba {},{},{},{}", v.x, v.y, v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
  }
  if (batch->texture) {
    if (const auto* named = std::get_if<gs::texref::Named>(&*batch->texture))
      line += fmt::format(" tex {}:{}", named->file, named->texture);
    else
      line += " tex text";
  }
  return line;
}

}  // namespace

std::string layer_summary(const Layers& layers) {
  std::string out;
  for (const auto& [number, layer] : layers.layers) {
    std::size_t items = 0;
    for (const Batch& b : layer.batches) items += b.size();
    out += fmt::format("{}: {} batches, {} items\n", number, layer.batches.size(), items);
  }
  return out;
}

void keep_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba,
              const std::string& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  const auto path = std::filesystem::path(folder) / (name + ".png");
  if (auto written = write_replacing(path, gs::encode_png(width, height, rgba)); !written)
    std::cerr << "no picture " << path.string() << ": " << written.error().with_path() << "\n";
}

// Batches are numbered from 0 within their layer. An empty batch leaves no line here, though
// layer_summary counts it.
std::string dump_layers(const Layers& layers) {
  std::string out;
  for (const auto& [number, layer] : layers.layers)
    for (std::size_t b = 0; b < layer.batches.size(); ++b)
      for (const gs::GsItem& item : layer.batches[b]) out += fmt::format("{} {} {}\n", number, b, item_line(item));
  return out;
}

}  // namespace tovel::desktop::testing

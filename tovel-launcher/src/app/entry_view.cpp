// The Database page's entry: the chosen row's heading with its console command, and the
// entry page's sections with their linked rows, tables with the lit column, and the
// area's field map with its legend.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "database_parts.h"
#include "tovel/codex/lists.h"

namespace tovel {

using namespace app;
using Tag = LauncherAction::Tag;

namespace {

// What db_entry_header draws above the sections. lines points into the codex item and is not
// owned, so a heading must not outlive the codex; it stays null for everything but items.
struct EntryHeading {
  std::string title;
  std::string subtitle;
  const codex::TextLines* lines = nullptr;
};

// Same order as kDbClassNames in database_view.cpp. Change the two together, or the list and the
// heading will name a member's class differently. The trader kinds below are paired in the same
// way.
constexpr const char* kEntryClassNames[6] = {"Twin Blade", "Blademaster", "Heavy Blade", "Heavy Axe", "Long Arm",
                                             "Veduveduda"};
constexpr const char* kEntryTraderKinds[3] = {"Walking PC", "Trading PC", "Moggle"};

std::string keywords_subtitle(const Database& db, const codex::Codex& c, const codex::AreaDetail& area) {
  std::string text = fmt::format("{} {} on the {}", codex::server_label(c, area.server), codex::words_area(c, area.words),
                                 codex::server_name(c, area.server));
  // The added sentence and the lit column in entry_codex_table rest on the same here_label(), so
  // the text speaks of a lit column just when there is a label to match.
  if (db.here_label()) {
    const OpenedPlace& p = db.opened_place();
    text = fmt::format("{}. You were on its {}: its column is lit below", text, codex::place_phrase(p.kind, p.floor));
  }
  return text;
}

// Gives nullopt both for a search without hits and for no usable selection; db_entry_header
// repeats the search test to tell the two apart.
std::optional<EntryHeading> entry_heading(const Database& db, const codex::Codex& c) {
  const auto& rows = db.rows();
  // Comes before the Keywords branch on purpose: that tab can still hold an area while its list is
  // empty, and its heading would otherwise stand under a search that found nothing.
  if (rows.empty() && !codex::trimmed_text(db.search()).empty()) return std::nullopt;
  // The heading here comes from the area the words make and not from a selected row, so this
  // branch must run before the selection is checked.
  if (db.tab() == DatabaseTab::Keywords) {
    const auto& area = db.area();
    if (!area) return std::nullopt;
    return EntryHeading{area->story ? fmt::format("Story area {}", *area->story) : "A generated area",
                        keywords_subtitle(db, c, *area)};
  }
  // Also covers an empty list, since any index is then at or past the size. The row reference
  // below relies on it.
  if (db.selected() >= rows.size()) return std::nullopt;
  const RowKey& key = rows[db.selected()];
  const auto in = [&](const auto& list) { return key.id >= 0 && std::size_t(key.id) < list.size(); };
  switch (db.tab()) {
    case DatabaseTab::Items: {
      const codex::CodexItem* item = db.selected_item();
      if (!item) return std::nullopt;
      return EntryHeading{codex::spans_text(item->name),
                          fmt::format("{}  {}", item->key.text(), codex::item_table_name(item->key.group, item->key.table)),
                          &item->help};
    }
    case DatabaseTab::Skills:
      // The kind is checked along with the range, because an id of another kind could be in range
      // here and name the wrong entry.
      if (key.kind != 3 || !in(c.skills)) return std::nullopt;
      return EntryHeading{codex::spans_text(c.skills[key.id].name), fmt::format("{} SP", c.skills[key.id].sp_cost)};
    case DatabaseTab::Enemies: {
      if (key.kind != 4 || !in(c.enemies)) return std::nullopt;
      const codex::CodexEnemy& e = c.enemies[key.id];
      return EntryHeading{codex::spans_text(e.name), fmt::format("{}, level {}", e.boss ? "Boss" : "Enemy", e.level)};
    }
    case DatabaseTab::Members: {
      if (key.kind != 5 || !in(c.members)) return std::nullopt;
      const codex::CodexMember& m = c.members[key.id];
      return EntryHeading{codex::spans_text(m.name), m.class_ < 6 ? kEntryClassNames[m.class_] : ""};
    }
    case DatabaseTab::Trades: {
      // The random offers row has no trader behind it and is answered before the lookup, which
      // takes kind 6 alone.
      if (key.kind == 7) return EntryHeading{"Random offers", "What a town may add to a PC's trade list"};
      const codex::Trader* t = key.kind == 6 ? c.trader(std::uint16_t(key.id)) : nullptr;
      if (!t) return std::nullopt;
      return EntryHeading{codex::spans_text(t->name), t->kind < 3 ? kEntryTraderKinds[t->kind] : ""};
    }
    default: return std::nullopt;
  }
}

// Used for the column captions and for the cells under them. The shared fixed width of 44 is what
// keeps the marks in line with their captions, and an empty label still takes up its space.
Element entry_view_row(std::string label, bool lit) {
  auto cell = ui::div().row().w(px(44)).flex_none().items(Align::Center).justify(Justify::Center);
  if (lit) cell.bg(pal::kSubtleHover);
  if (!label.empty()) cell.child(ui::text(std::move(label)).nowrap());
  return cell;
}

// Must count links by the same rule as db_spans_row numbers them, a span with a target, because
// db_entry_section moves its running number on by this result.
std::size_t table_link_count(const codex::CodexTable& table) {
  std::size_t n = 0;
  for (const auto& row : table.rows)
    n += std::size_t(std::ranges::count_if(row.cells, [](const codex::CodexSpan& s) { return s.target.has_value(); }));
  return n;
}

// first is the page number of the table's first link. It also goes into the row ids, so tables
// that start at different link numbers get different ids.
Element entry_codex_table(Launcher& l, const codex::CodexTable& table, std::size_t first) {
  const auto here = l.database().here_label();
  std::vector<bool> lit;
  // One flag per column, matched on the caption text. With no here label all stay false and the
  // table is drawn unlit.
  for (const std::string& c : table.columns) lit.push_back(here && *here == c);
  auto head = ui::div().row().text_size(11).semibold().text_color(pal::kTextDim)
                  .child(ui::div().flex_1().min_w(px(0)).padding(ui::Edges{px(0), px(0), px(4), px(0)})
                             .child(ui::text(table.title)));
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    auto cell = entry_view_row(table.columns[i], lit[i]).padding(ui::Edges{px(0), px(0), px(4), px(0)});
    if (lit[i]) cell.radius_top(px(4)).text_color(pal::kText);
    head.child(std::move(cell));
  }
  auto out = ui::div().column().padding(ui::Edges{px(0), px(0), px(8), px(0)}).child(std::move(head));
  std::size_t number = first;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const codex::CodexTableRow& row = table.rows[r];
    auto line = ui::div().id(fmt::format("db-table-{}-{}", first, r)).row().radius(px(4));
    if (r % 2 == 1) line.bg(pal::kWindow);
    line.child(db_spans_row(l, row.cells, number).flex_1().min_w(px(0)).padding_xy(px(0), px(2)));
    // Moves on by the links just drawn: if a table starts at 5 and its first row has two links,
    // they are 5 and 6, and the next row starts at 7.
    number += std::size_t(std::ranges::count_if(row.cells, [](const codex::CodexSpan& s) { return s.target.has_value(); }));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      // A row may have fewer marks than the table has columns. The missing ones count as unmarked,
      // and the bounds test must come before the read.
      const bool mark = i < row.marks.size() && row.marks[i] == 1;
      auto cell = entry_view_row({}, lit[i]);
      if (mark) cell.child(ui::text("\u25CF").text_color(pal::kAccentHover));
      line.child(std::move(cell));
    }
    out.child(std::move(line));
  }
  return out;
}

Element entry_legend(ui::Color colour, const char* text) {
  return ui::div().row().items(Align::Center).gap(px(8))
      .child(ui::div().size(px(12), px(12)).flex_none().radius(px(4)).bg(colour))
      .child(ui::text(text));
}

// One picture decoded at a time: the Database shares a new one whenever the words change.
std::shared_ptr<const ui::Image> shared_field_image(const std::shared_ptr<const std::vector<std::uint8_t>>& bmp) {
  // The weak pointer remembers which bytes the picture came from without keeping them alive. The
  // decoded picture itself is held until another source, or none, is passed in.
  static std::weak_ptr<const std::vector<std::uint8_t>> source;
  static std::shared_ptr<const ui::Image> image;
  // Compares the shared pointer and not the bytes, so a redraw with the same map costs no
  // decoding. Once the old bytes are gone lock() gives null, so a new buffer at the same address
  // is not mistaken for them.
  if (source.lock() != bmp || !bmp) {
    source = bmp;
    image.reset();
    // A failed decode leaves image null but the source is already noted, so the same bad bytes are
    // not tried again at each redraw while they live.
    if (bmp)
      if (auto decoded = field_bmp_image(*bmp)) image = std::make_shared<const ui::Image>(std::move(*decoded));
  }
  return image;
}

Element entry_field_map(Launcher& l) {
  const Database& db = l.database();
  if (!db.area() || !db.map()) return ui::div();
  auto picture = shared_field_image(db.map());
  // Bytes that could not be decoded leave out the legend too, which would make no sense without
  // its picture.
  if (!picture) return ui::div();
  return ui::div().row().gap(px(24))
      .child(ui::image(std::move(picture)).id("db-map").size(px(240), px(240)).flex_none().radius(px(4)))
      .child(ui::div().column().gap(px(8)).text_size(13)
                 .child(entry_legend(ui::Color::rgb(0x163A28), "Low ground"))
                 .child(entry_legend(ui::Color::rgb(0x84AA68), "High ground"))
                 .child(entry_legend(ui::Color::rgb(0x5C402C), "Trees, rocks and ruins"))
                 .child(entry_legend(ui::Color::rgb(0xE84848), "The dungeon's entrance"))
                 .child(entry_legend(pal::kFocus, "Where the party starts"))
                 .child(ui::text("The field from above as the game generates it from these words on this server.")
                            .text_size(12).text_color(pal::kTextDim).padding(ui::Edges{px(8), px(0), px(0), px(0)})));
}

}  // namespace

namespace app {

Element db_spans_row(Launcher& l, const codex::CodexRow& spans, std::size_t first) {
  const LauncherActionView view = action_view(l);
  auto row = ui::div().row().wrap().items(Align::Center).gap(px(4)).text_size(14);
  // Counts links and not spans: with first 3 and the spans text, link, text, link, the chips are
  // db-link-3 and db-link-4.
  std::size_t number = first;
  for (const codex::CodexSpan& s : spans) {
    if (!s.target) {
      row.children_from(db_word_elements(s.text));
      continue;
    }
    // The action has room for 8 bits, so numbers past 255 share the highlight of 255. The id and
    // the click keep the full number and still lead to their own target.
    const auto action = LauncherAction::db_link(std::uint8_t(std::min<std::size_t>(number, 255)));
    row.child(ui::widgets::link_chip(fmt::format("db-link-{}", number), s.text, view.highlights(action),
                                     [launcher = &l, number](ui::EventContext& ctx, const ui::MouseEvent&) {
                                       launcher->follow_page_link_clicked(number);
                                       ctx.request_redraw();
                                     }));
    ++number;
  }
  return row;
}

Element db_entry_header(Launcher& l) {
  const codex::Codex* c = db_codex(l);
  if (!c) return ui::div();
  const Database& db = l.database();
  const auto heading = entry_heading(db, *c);
  if (!heading) {
    // The same test as at the top of entry_heading. If one changes the other must follow, or the
    // message will name the wrong reason.
    const bool none = db.rows().empty() && !codex::trimmed_text(db.search()).empty();
    return ui::div().id("db-heading").margin(ui::Edges{px(16), px(0), px(0), px(0)}).text_color(pal::kTextDim)
        .child(ui::text(none ? "Nothing matches the search." : "Choose a row."));
  }
  auto out = ui::div().id("db-heading").column().gap(px(8)).margin(ui::Edges{px(16), px(0), px(0), px(0)})
                 .child(ui::div().column()
                            .child(ui::text(heading->title).text_size(24).semibold())
                            .child(ui::text(heading->subtitle).text_size(14).text_color(pal::kTextDim)));
  if (auto hint = db.console_hint())
    out.child(ui::div().row().wrap().items(Align::Center).gap(px(12))
                  .child(ui::text(hint->command).text_size(15).semibold().text_color(pal::kAccentHover))
                  .child(ui::widgets::launcher_button(action_view(l), LauncherAction::plain(Tag::DbCopy), "Copy", true,
                                                      true))
                  .child(ui::text(hint->hint).text_size(13).text_color(pal::kTextDim)));
  // Help lines are drawn one row per line, each through db_run_row so the colours of its runs are
  // kept. The wrapper is skipped for a missing or empty list, which would otherwise add a gap.
  if (heading->lines && !heading->lines->empty()) {
    auto lines = ui::div().column().text_size(14);
    for (const codex::GameText& line : *heading->lines) lines.child(db_run_row(line));
    out.child(std::move(lines));
  }
  return out;
}

Element db_entry_section(Launcher& l, std::size_t n) {
  if (!db_codex(l)) return ui::div();
  const Database& db = l.database();
  const codex::CodexPage& page = db.entry_page();
  // The index comes from the page item's payload, and the page may have changed to one with fewer
  // sections, so it is checked before use.
  if (n >= page.sections.size()) return ui::div();
  const codex::CodexSection& section = page.sections[n];
  // Folding is remembered by title and not by index, so a section stays folded when another entry
  // puts it at a different place.
  const bool folded = db.folded().contains(std::string(section.title));
  const auto action = LauncherAction::db_section(std::uint8_t(std::min<std::size_t>(n, 255)));
  auto out = ui::div().column().gap(px(8)).child(
      ui::div()
          .id(fmt::format("db-section-{}", section.title))
          .row()
          .items(Align::End)
          .justify(Justify::SpaceBetween)
          .min_h(px(30))
          .margin(ui::Edges{px(8), px(0), px(0), px(0)})
          .padding_xy(px(4), px(0))
          .radius(px(4))
          .border(1, action_view(l).highlights(action) ? pal::kFocus : ui::kTransparent)
          .cursor(ui::Cursor::Pointer)
          .on_click([launcher = &l, action](ui::EventContext& ctx, const ui::MouseEvent&) {
            // The click goes through the launcher's action instead of changing the fold here, so
            // the state stays in one place and is read again at the redraw.
            launcher->act(action, false);
            ctx.request_redraw();
          })
          .child(db_caption(std::string(section.title)))
          .child(ui::text(folded ? "Show" : "Hide").text_size(13).text_color(pal::kTextDim)));
  if (folded) return out;
  auto card = ui::widgets::card_panel().column().gap(px(8)).padding(ui::Edges{px(12), px(16), px(12), px(16)});
  // The title selects the drawing: a section called "Map" shows the field picture and its blocks
  // are not walked. Renaming the section where the page is built would break this.
  if (section.title == "Map") {
    card.child(entry_field_map(l));
  } else {
    // Link numbers run across the whole page. The start is asked from the Database and not counted
    // while drawing, so a folded section above does not shift the numbers that
    // follow_page_link_clicked receives.
    std::size_t number = db.section_links(n).first;
    for (const codex::CodexBlock& block : section.blocks) {
      if (const auto* row = std::get_if<codex::CodexRow>(&block)) {
        card.child(db_spans_row(l, *row, number));
        // The number must move on by exactly what db_spans_row used, or the next block's chips
        // would repeat or skip numbers and lead to other targets.
        number += std::size_t(std::ranges::count_if(*row, [](const codex::CodexSpan& s) { return s.target.has_value(); }));
      } else {
        const auto& table = std::get<codex::CodexTable>(block);
        card.child(entry_codex_table(l, table, number));
        number += table_link_count(table);
      }
    }
  }
  return std::move(out).child(std::move(card));
}

}  // namespace app

// Reads a BMP with 24 bits a pixel into RGBA and gives nullopt for any header or size it does not
// expect. The header is checked in full before the output is allocated.
std::optional<ui::Image> field_bmp_image(std::span<const std::uint8_t> bmp) {
  // Puts four bytes together with the lowest first, so 54, 0, 0, 0 gives 54. Each byte is widened
  // before the shift, which keeps a high top byte from overflowing an int. It checks no bounds
  // itself.
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(bmp[at]) | std::uint32_t(bmp[at + 1]) << 8 | std::uint32_t(bmp[at + 2]) << 16 |
           std::uint32_t(bmp[at + 3]) << 24;
  };
  // The size test must stand first, as it covers every fixed offset read here and below. 54 is the
  // 14-byte file header plus the 40-byte info header, so the pixels start right after them.
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || u32(10) != 54 || u32(14) != 40) return std::nullopt;
  const std::int32_t width = std::int32_t(u32(18));
  const std::int32_t height = std::int32_t(u32(22));
  // One plane, 24 bits a pixel and no compression. Each 16-bit field is compared byte by byte, low
  // byte first.
  if (bmp[26] != 1 || bmp[27] != 0 || bmp[28] != 24 || bmp[29] != 0 || u32(30) != 0) return std::nullopt;
  // Only the top-down form this program writes, no larger than a field picture can be.
  if (width <= 0 || width > 4096 || height >= 0 || height < -4096) return std::nullopt;
  // A negative height means the top row is stored first, so the sign is dropped here and no rows
  // need to be flipped. With both sides at most 4096 the output is at most 64 MiB.
  const std::size_t w = std::size_t(width), h = std::size_t(-std::int64_t(height));
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, a
  // width of 4 needs 12 and takes 12.
  const std::size_t row_bytes = (w * 3 + 3) / 4 * 4;
  // Both the size noted in the header and the real size must fit exactly. This is what keeps the
  // pixel reads below within the data.
  if (u32(2) != bmp.size() || bmp.size() != 54 + row_bytes * h) return std::nullopt;
  ui::Image image{int(w), int(h), std::vector<std::uint8_t>(w * h * 4)};
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      // Source rows are stepped by the padded length, output rows by width alone. With a width of
      // 5, pixel 2 of row 1 is read at 54 + 16 + 6 = 76 and written at (5 + 2) * 4 = 28.
      const std::uint8_t* p = bmp.data() + 54 + y * row_bytes + x * 3;
      std::uint8_t* q = image.rgba.data() + (y * w + x) * 4;
      // The file stores blue, green, red, so the outer two bytes change places. It has no alpha,
      // and each pixel is written as fully opaque.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      q[3] = 255;
    }
  return image;
}

}  // namespace tovel

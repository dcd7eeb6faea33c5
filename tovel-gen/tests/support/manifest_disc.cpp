#include "manifest_disc.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "area_fixture.h"
#include "combat_disc.h"
#include "console_dwarf.h"
#include "desktop_code.h"
#include "disc_region.h"
#include "dungeon_volume.h"
#include "dwarf_builder.h"
#include "elf_builder.h"
#include "field_fixture.h"
#include "fieldui_program.h"
#include "late_disc.h"
#include "manifest_scripts.h"
#include "manifest_values.h"
#include "mips_encoder.h"
#include "sound_fixture.h"
#include "statics_fixture.h"
#include "world_disc.h"
#include "tovel/data/area.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/field.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/fieldui.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/sinit.h"
#include "tovel/gen/volume.h"

namespace tovel::test {

namespace {

// Volume 1's memory map of the synthetic program; later volumes add their shift.
constexpr std::uint32_t kCode = 0x00100000;
constexpr std::uint32_t kCodeSize = kFieldUiCode + kFieldUiCodeSize;
constexpr std::uint32_t kData = 0x002f2000;
constexpr std::uint32_t kSaveMessages = 0x00354000;  // saveSysMsg, 64 words
constexpr std::uint32_t kDataArea = 0x00356000;      // main's pointer targets
constexpr std::uint32_t kManifestOverlayBase = 0x00378300;  // past the field UI's and the world's gcmn tables main's globals hold
constexpr std::uint32_t kOverlayText = 0x40;          // bytes of code in each module
constexpr std::uint32_t kOverlayArea = 0x00390000;    // the modules' pointer targets
constexpr std::uint32_t kOverlayEnd = 0x00470000;
// gcmn's tables and the field UI's routines lie from 0x0052f980 to kFieldUiEnd; its
// pointer targets lie past them, so no target of one group's table overwrites another's.
constexpr std::uint32_t kGcmnArea = 0x006f1000;  // past kFieldUiEnd and Coryl's clips
constexpr std::uint32_t kGcmnEnd = 0x00900000;
constexpr std::uint32_t kEnemyListInfo = 0x005da200;  // its lists lie just below it, as the linker put them
constexpr std::uint32_t kEnemyListArea = kEnemyListInfo - 0x200;
constexpr std::uint32_t kItemIconJumps = 0x0034d250;  // qrGetItemIcon's jump table
constexpr std::uint32_t kInitialiser = kCode + 0x100;  // __sinit_sdmng.cpp
constexpr std::uint32_t kAreaCode = 0x800;              // qrGetEventAreaInfo__Fi, from kCode
constexpr std::uint32_t kFieldCode = 0x1000;             // the field placement's routines, from kCode
constexpr std::uint32_t kEntryCode = 0x7000;             // the entry functions, 8 bytes each
constexpr std::uint32_t kIconCode = 0x7100;              // qrGetItemIcon's cases, 8 bytes each
constexpr std::uint32_t kTexClutCode = 0x7400;           // SetDungeonTexClut__9WORLD_MANFv, from kCode
constexpr std::uint32_t kCheckName = 0x00418db0;          // desktop's name check
constexpr std::uint32_t kMother = 0x00167900;              // qrThMother's pause, and MakePacketStr after it
constexpr std::uint32_t kMakePacketStr = kMother + 0x80;
// The effects' pointer targets, in a segment of their own so that their many texts take
// nothing from the other groups' areas.
constexpr std::uint32_t kEffectArea = 0x01000000;
constexpr std::uint32_t kEffectAreaSize = 0x40000;
// The event interpreter, its tables and the event scripts, in memory of their own.
constexpr std::uint32_t kInterpreter = 0x01100000;
constexpr std::uint32_t kParticleSetup = 0x001bf0f0;  // qrParticle::Setup, its cases after it
constexpr std::uint32_t kThunderTimes = 0x0033fd40;   // the thunder's time lists
constexpr std::uint32_t kThunderTable = 0x0033fdb0;   // tornadeThunderTbl
constexpr std::uint32_t kZenthraDmg = 0x005f13d0;     // ZenthraDmgGenerator
// From Fernhold on two more rows lie between ZenthraGenerator and ZenthraDmgGenerator.
constexpr std::uint32_t zenthra_shift(Volume v) { return v.index() >= 2 ? 112 : 0; }
std::uint32_t zenthra_rows(Volume v) { return (kZenthraDmg + zenthra_shift(v) - 0x005f0db0) / 56; }
constexpr std::uint32_t kSubtitles[] = {0x003112f0, 0x00311510};  // evStrMsgTbl and its Parody Mode twin
constexpr std::uint32_t kEnding = 0x0034eb60;                      // eventObjTbl_0580
constexpr std::uint32_t kEndingTail = 0x0034f1f0;                  // eventObjTbl_0581
constexpr std::uint32_t kPartCreators = 0x0034f420;
constexpr std::uint32_t kLoadCards = 0x00311730;                   // townNameTbl, after evStrMsgTblp
// From Gleamrot on the stream lists hold 140 entries, which would reach the arrivals.
constexpr std::uint32_t gate_out_shift(Volume v) { return v.index() >= 1 ? 0x20 : 0; }

// How many rows a list up to its end row, and a counted list, get before the end.
constexpr std::uint32_t kRowsBeforeEnd = 3;
constexpr std::uint32_t kCountedRows = 2;

// The entry functions the enemies', gimmicks' and people's rows point at.
constexpr const char* kEntryFunctions[] = {"SmallMogglesu", "Dog",      "GimBox",    "GimCircle",
                                           "GimEtc",        "GimFood",  "GimGate",   "GimIdol",
                                           "GimPgFlag",     "GimSymbol", "RtownMerchant", "RtownPC"};

// The message codes that have a message; every other word of saveSysMsg stays 0.
constexpr std::uint32_t kMessageCodes[] = {0, 1, 2, 7, 63};

// Where the mail initialisers lie and leave their words.
constexpr std::uint32_t kMailInitialisers = 0x00418e00;
std::uint32_t mail_initialiser(Volume v, bool parody) { return kMailInitialisers + manifest_shift(v) + (parody ? 0x200 : 0); }

// Writes seeded values for layouts into memory: what a real volume holds, in the forms
// the manifest's built groups use.
class ManifestWriter {
 public:
  ManifestWriter(Region& region, Volume volume, std::string field, std::vector<std::uint32_t> functions = {},
         Region* targets = nullptr)
      : r_(&region), targets_(targets), v_(volume), field_(std::move(field)), functions_(std::move(functions)) {}

  // A count the code gives is the disc's own; the others are the volume's.
  std::uint32_t row_count(const form::Count& count) const {
    if (auto* n = std::get_if<form::Fixed>(&count)) return n->n;
    if (field_ == "forbidden") return forbidden_names(v_);
    if (field_ == "boss_zenthra") return zenthra_rows(v_);
    auto n = std::get<form::Computed>(count).count(ProgramHandle{nullptr, std::nullopt, v_.index()});
    if (!n) fatal(n.error());
    return *n;
  }
  // The bytes the layout takes here, rows counted for the volume.
  std::uint32_t extent(const Layout& layout) const {
    if (auto* rows = layout.as<form::Rows>()) return row_count(rows->count) * rows->stride.value_or(*rows->row->size());
    return layout.size().value_or(4);
  }

  void write(const Layout& layout, std::uint32_t address) {
    const Layout::Form& f = layout.form();
    if (std::holds_alternative<form::Text>(f)) {
      const std::string t = text();
      r_->put(address, ByteView(reinterpret_cast<const std::uint8_t*>(t.data()), t.size() + 1));
    } else if (auto* p = std::get_if<form::Ptr>(&f)) {
      pointer(*p->target, address);
    } else if (auto* slots = std::get_if<form::TextSlots>(&f)) {
      for (std::uint32_t i = 0; i < slots->count; ++i) slot(address + i * slots->stride);
    } else if (std::holds_alternative<form::FixedText>(f)) {
      slot(address);
    } else if (std::holds_alternative<form::FuncName>(f)) {
      r_->put32(address, functions_.at(count_++ % functions_.size()));
    } else if (auto* b = std::get_if<form::Bytes>(&f)) {
      const std::uint32_t n = std::get<form::Fixed>(b->length).n;
      r_->put(address, pattern_bytes(n, seed()));
    } else if (auto* rows = std::get_if<form::Rows>(&f)) {
      const std::uint32_t n = row_count(rows->count);
      const std::uint32_t step = rows->stride.value_or(*rows->row->size());
      const std::uint32_t written = rows->end ? kRowsBeforeEnd : n;
      for (std::uint32_t i = 0; i < written; ++i) write(*rows->row, address + i * step);
      if (rows->end) write_end(*rows->row, *rows->end, address + written * step);
    } else if (auto* k = std::get_if<form::Keyed>(&f)) {
      const std::uint32_t step = *k->element->size();
      for (std::uint32_t i = 0; i < k->keys.size(); ++i) write(*k->element, address + i * step);
    } else if (auto* s = std::get_if<form::RowStruct>(&f)) {
      for (const RowMember& m : s->def->members) write(m.layout, address + m.offset);
    } else if (!write_more(f, address)) {
      fatal(fmt::format("manifest disc: no value writer for {}'s layout", field_));
    }
  }

 private:
  // The forms of the desktop's and the text drawer's groups.
  bool write_more(const Layout::Form& f, std::uint32_t address) {
    if (auto* i = std::get_if<form::Int>(&f)) {
      std::uint8_t b[8];
      le::store64(b, seed() * 0x9E3779B97F4A7C15ull + count_++);
      r_->put(address, ByteView(b, width(i->kind)));
    } else if (auto* a = std::get_if<form::Array>(&f)) {
      for (std::uint32_t k = 0; k < a->n; ++k) write(*a->element, address + k * *a->element->size());
    } else if (auto* p = std::get_if<form::PackedTexts>(&f)) {
      std::uint32_t at = address;
      for (std::uint32_t k = 0; k < p->count; ++k) {
        const std::string t = text();
        r_->put(at, ByteView(reinterpret_cast<const std::uint8_t*>(t.data()), t.size() + 1));
        at += static_cast<std::uint32_t>(t.size() + 1);
      }
    } else if (std::holds_alternative<form::TextChunks>(f)) {
      write(Layout::text(), address);
    } else if (auto* h = std::get_if<form::HalfList>(&f)) {
      const std::uint32_t n = std::min<std::uint32_t>(3 + count_++ % 5, static_cast<std::uint32_t>(h->max));
      std::uint8_t b[2];
      le::store16(b, static_cast<std::uint16_t>(n));
      r_->put(address, b);
      for (std::uint32_t k = 0; k < n; ++k) {
        le::store16(b, static_cast<std::uint16_t>(seed() + k));
        r_->put(address + 2 + 2 * k, b);
      }
    } else if (auto* o = std::get_if<form::OptPtr>(&f)) {
      write(Layout::ptr(*o->target), address);
    } else if (std::holds_alternative<form::Float>(f)) {
      write(Layout::int_of(IntKind::U32), address);
    } else if (std::holds_alternative<form::Omit>(f) || std::holds_alternative<form::Address>(f)) {
      // Nothing of its own: an omitted member's bytes are another member's count.
    } else if (auto* t = std::get_if<form::CountedTexts>(&f)) {
      const std::uint32_t target = r_->alloc(64 * kCountedRows);
      write(form::PackedTexts{kCountedRows}, target);
      r_->put32(address, target);
      r_->put32(address + t->count_offset, kCountedRows);
    } else if (auto* c = std::get_if<form::CountedRows>(&f)) {
      const std::uint32_t size = *c->row->size();
      const std::uint32_t target = r_->alloc(size * kCountedRows);
      for (std::uint32_t k = 0; k < kCountedRows; ++k) write(*c->row, target + k * size);
      r_->put32(address, target);
      r_->put32(address + static_cast<std::uint32_t>(c->count_offset), kCountedRows);
    } else if (auto* c = std::get_if<form::Custom>(&f); c && c->result->is<form::Rows>()) {
      // Rows a reader counts itself: the disc's own number of them.
      const auto& rows = *c->result->as<form::Rows>();
      write(Layout::rows_fixed(*rows.row, static_cast<std::uint32_t>(mail_replies(field_ == "mails_parody").size())), address);
    } else if (auto* c = std::get_if<form::Custom>(&f)) {
      // A table with an entry per volume: this volume's entry points at its value.
      write(Layout::ptr(*c->result), address + 4 * v_.index());
    } else {
      return false;
    }
    return true;
  }
 public:
  // The row that ends a list: every text "NULL" where the end test looks for that text,
  // else every pointer NULL and every number 0.
  void write_end(const Layout& row, const RowEnd& end, std::uint32_t address) {
    // A list of pointers up to its NULL one.
    if (row.is<form::OptPtr>() && end.start()(Value::none())) {
      r_->put32(address, 0);
      return;
    }
    // A script or act table up to its -1.
    if (const auto* n = row.as<form::Int>(); n && end.start()(Value::integer(-1))) {
      const std::uint8_t all_ones[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
      r_->put(address, ByteView(all_ones, width(n->kind)));
      return;
    }
    const auto* s = row.as<form::RowStruct>();
    if (s == nullptr) fatal(fmt::format("manifest disc: {} ends a list of rows that are not a struct", field_));
    Value::List named, empty;
    for (const RowMember& m : s->def->members) {
      if (m.layout.is<form::Omit>()) continue;
      const bool text = m.layout.is<form::OptPtr>() && m.layout.as<form::OptPtr>()->target->is<form::Text>();
      const Value zero = m.layout.is<form::OptPtr>() || m.layout.is<form::CountedRows>() ? Value::none()
                         : m.layout.is<form::CountedTexts>()                            ? Value::list({})
                         : m.layout.is<form::FixedText>()                               ? Value::text("")
                                                                                        : Value::integer(0);
      named.push_back(text ? Value::text("NULL") : zero);
      empty.push_back(zero);
    }
    r_->put(address, Bytes(s->def->size, 0));
    // The music's and the arrivals' lists end on a negative first number (the music's
    // with a sixth of 5).
    Value::List negative = empty;
    if (!negative.empty() && negative[0].is_int()) negative[0] = Value::integer(-1);
    if (negative.size() >= 6 && negative[5].is_int()) negative[5] = Value::integer(5);
    if (end.start()(Value::list(empty))) return;
    if (end.start()(Value::list(std::move(negative)))) {
      std::vector<const RowMember*> read;
      for (const RowMember& m : s->def->members)
        if (!m.layout.is<form::Omit>()) read.push_back(&m);
      const auto put = [&](const RowMember& m, std::uint64_t value) {
        const auto* n = m.layout.as<form::Int>();
        if (n == nullptr) fatal(fmt::format("manifest disc: {}'s end row is not numbers", field_));
        std::uint8_t b[8];
        le::store64(b, value);
        r_->put(address + m.offset, ByteView(b, width(n->kind)));
      };
      put(*read[0], ~std::uint64_t{0});
      if (read.size() >= 6) put(*read[5], 5);
      return;
    }
    if (!end.start()(Value::list(std::move(named)))) fatal(fmt::format("manifest disc: no end row for {}", field_));
    for (const RowMember& m : s->def->members)
      if (m.layout.is<form::OptPtr>() && m.layout.as<form::OptPtr>()->target->is<form::Text>()) {
        const std::uint32_t at = r_->alloc(8);
        r_->put(at, ByteView(reinterpret_cast<const std::uint8_t*>("NULL"), 5));
        r_->put32(address + m.offset, at);
      }
  }
 private:
  void pointer(const Layout& target, std::uint32_t address) {
    Region* table = r_;
    if (targets_ != nullptr) r_ = targets_;
    const std::uint32_t at = r_->alloc(target_size(target));
    write(target, at);
    r_ = table;
    r_->put32(address, at);
  }
  // A short text in a slot of at least 16 bytes.
  void slot(std::uint32_t address) {
    const std::string t = fmt::format("s{}", count_++ % 1000);
    r_->put(address, ByteView(reinterpret_cast<const std::uint8_t*>(t.data()), t.size() + 1));
  }
  std::uint32_t target_size(const Layout& layout) const {
    if (auto* p = layout.as<form::PackedTexts>()) return 64 * p->count;
    if (auto* slots = layout.as<form::TextSlots>()) return slots->count * slots->stride;
    // Rows up to an end row: the rows written before it and the end row itself.
    if (auto* rows = layout.as<form::Rows>(); rows && rows->end && rows->row->size())
      return std::max((kRowsBeforeEnd + 1) * *rows->row->size(), 64u);
    return std::max(layout.size().value_or(64), 64u);
  }
  std::uint32_t seed() const {
    std::uint32_t h = 2166136261u ^ v_.index();
    for (char c : field_) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return h;
  }
  // Save directories begin with "/"; the others say whose they are. The first text of
  // every field ends in a Shift-JIS hiragana, which the table file holds as UTF-8.
  std::string text() {
    const unsigned k = count_++;
    if (field_ == "mc_dir_names") return fmt::format("/SYN{}-VOL{}-{}", v_.index() + 1, k + 1, k);
    std::string t = fmt::format("{} {} v{}", field_, k, v_.index() + 1);
    if (k == 0) t += "\x82\xa0";
    return t;
  }

  Region* r_;
  Region* targets_;  // where pointer targets go, when not beside the table
  Volume v_;
  std::string field_;
  std::vector<std::uint32_t> functions_;
  unsigned count_ = 0;
};

// The table store's console rows, and the desktop's types, which its tests declare.
Bytes debug_section() {
  return console_debug_section({}, [](DwarfBuilder& d) { add_desktop_types(d); });
}

// The built groups of the manifest, taken on a thread of their own with the synthetic
// type model, so the caller's caches stay as they were.
std::shared_ptr<const std::vector<Group>> manifest_groups() {
  static const std::shared_ptr<const std::vector<Group>> kGroups = [] {
    std::shared_ptr<const std::vector<Group>> out;
    std::thread([&] {
      auto model = dtype::TypeModel::parse(debug_section());
      if (!model) fatal(model.error());
      dtype::install(std::make_shared<const dtype::TypeModel>(std::move(*model)));
      auto groups = manifest::groups();
      if (!groups) fatal(groups.error());
      out = *groups;
    }).join();
    return out;
  }();
  return kGroups;
}

struct Placed {
  std::string name;
  std::uint32_t address;
  std::uint32_t size;
  Region* region;
  std::optional<std::string> module;  // the overlay whose section holds the symbol
  std::string group;
};

Bytes words_of(const std::vector<std::uint32_t>& code) {
  Bytes out(code.size() * 4);
  for (std::size_t i = 0; i < code.size(); ++i) le::store32(out.data() + 4 * i, code[i]);
  return out;
}

// The sound and setbl globals at the region's next free addresses.
std::vector<ImageSymbol> sound_image(Region& data) {
  const auto add = [](GlobalsImage& g) {
    add_sound_globals(g, sound_fixture());
    add_setbl_globals(g, setbl_fixture());
  };
  GlobalsImage sizing(0);
  add(sizing);
  const auto size = static_cast<std::uint32_t>(sizing.build().bytes.size());
  const std::uint32_t base = (data.alloc(size + 8) + 7) & ~7u;
  GlobalsImage image(base);
  add(image);
  BuiltImage built = image.build();
  data.put(base, built.bytes);
  return built.symbols;
}

// SetDungeonTexClut in the main executable's code, its table and the `worldman` and
// `game` globals at the data's next free addresses.
std::vector<ImageSymbol> tex_clut_image(Region& data, Bytes& code) {
  const std::uint32_t worldman = data.alloc(4), game = data.alloc(4), table = data.alloc(12);
  const TexClutRoutine routine = tex_clut_routine(game, table);
  data.put(table, routine.table);
  const Bytes words = words_of(routine.code);
  if (std::any_of(code.begin() + kTexClutCode, code.begin() + kTexClutCode + words.size(), [](std::uint8_t b) { return b; }))
    fatal("manifest disc: SetDungeonTexClut would overwrite other code");
  std::copy(words.begin(), words.end(), code.begin() + kTexClutCode);
  const std::uint32_t at = kCode + kTexClutCode + (data.base - kData);
  return {{"SetDungeonTexClut__9WORLD_MANFv", at, static_cast<std::uint32_t>(words.size()), true},
          {"worldman", worldman, 4, false},
          {"game", game, 4, false},
          {"dungeonClutTypes", table, 12, false}};
}

// The dungeon's routines and globals in gcmn past everything placed there; volumeNum,
// dungeonData and eventAreaInfo are the area's.
std::vector<ImageSymbol> dungeon_image(Region& gcmn, const std::vector<Placed>& placed,
                                       const std::vector<AreaSymbol>& main_symbols) {
  std::uint32_t top = gcmn.next;
  for (const Placed& p : placed)
    if (p.region == &gcmn) top = std::max(top, p.address + p.size);
  const std::uint32_t base = (top + 15) & ~15u;
  DungeonVolume d = DungeonVolume::standard();
  d.floor.missing = {"volumeNum", "dungeonData"};
  for (const AreaSymbol& a : main_symbols)
    if (a.name == "eventAreaInfo") d.external[a.name] = a.address;
  DungeonImage image = d.image(base);
  gcmn.put(base, image.bytes);
  gcmn.next = base + static_cast<std::uint32_t>(image.bytes.size());
  return std::move(image.symbols);
}

// The help events' lines of the given values, when they hold them.
std::optional<HelpEventLines> given_help_events(const GivenValues& values) {
  auto it = values.find(std::string(kGivenHelpEvents));
  if (it == values.end()) return std::nullopt;
  const Value::List& events = it->second.as_list();
  if (events.size() != 3) fatal(fmt::format("given help events: {} events, 3 needed", events.size()));
  HelpEventLines out;
  for (std::size_t i = 0; i < 3; ++i)
    for (const Value& line : events[i].as_list()) {
      const Bytes& b = line.as_bytes();
      out[i].emplace_back(b.begin(), b.end());
    }
  return out;
}

}  // namespace

namespace {

// The rows of a mail reader's result, from the manifest's declaration.
const Layout* mail_result_row(std::string_view field) {
  for (const Group& g : *manifest_groups())
    for (const GroupField& f : g.fields)
      if (g.name == "mail" && f.name == field) return &*f.layout.as<form::Custom>()->result->as<form::Rows>()->row;
  fatal(fmt::format("manifest disc: no mail.{}", field));
}

}  // namespace

// What the stream readers walk: each stream's subtitles (a third of the streams without),
// the ending's cues of every kind, and an empty part creators' table.
void add_stream_walks(const Group& stream, Region& data, Region& targets, Volume v, std::vector<Placed>& placed) {
  const std::uint32_t s = manifest_shift(v);
  // The rows the readers take, from the manifest's own declaration.
  const auto result_row = [&](std::string_view field) -> const Layout& {
    for (const GroupField& f : stream.fields)
      if (f.name == field) return *f.layout.as<form::Custom>()->result->as<form::Rows>()->row;
    fatal(fmt::format("manifest disc: no stream.{}", field));
  };
  const Layout& record = *result_row("subtitles").as<form::OptPtr>()->target->as<form::Rows>()->row;
  const auto& event = result_row("event_objs").as<form::RowStruct>()->def->members;
  const std::uint32_t streams = v.index() == 0 ? 134 : 140;
  for (std::uint32_t table : kSubtitles) {
    const std::string name = table == kSubtitles[0] ? "subtitles" : "subtitles_parody";
    // The Parody Mode table's last entries are the loading cards' words that follow it.
    const std::uint32_t written = table == kSubtitles[0] ? streams : std::min(streams, (kLoadCards - table) / 4);
    for (std::uint32_t j = 0; j < written; ++j) {
      std::uint32_t at = 0;
      if (j % 3 != 0) {
        at = targets.alloc(36);
        ManifestWriter records(targets, v, name);
        for (std::uint32_t k = 0; k < 2; ++k) records.write(record, at + 12 * k);
      }
      data.put32(table + s + 4 * j, at);
    }
    placed.push_back({"stream_" + name, table + s, 4 * streams, &data, std::nullopt});
  }
  const std::uint32_t eff = targets.alloc(128), rock = targets.alloc(64), both = targets.alloc(8);
  ManifestWriter(targets, v, "event_eff").write(*event[2].layout.as<form::OptPtr>()->target, eff);
  ManifestWriter(targets, v, "event_rock").write(*event[3].layout.as<form::OptPtr>()->target, rock);
  targets.put32(both, eff);
  targets.put32(both + 4, rock);
  const std::uint32_t params[] = {eff, rock, both, 0};
  const auto entries = [&](std::uint32_t base, std::uint32_t n, std::uint32_t cue) {
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::string text = fmt::format("event {} v{}", cue + k, v.index() + 1);
      const std::uint32_t name = k % 5 == 1 ? 0 : targets.alloc(static_cast<std::uint32_t>(text.size() + 1));
      if (name != 0) targets.put(name, ByteView(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1));
      const std::uint32_t words[] = {cue + k, name, k % 4 == 3 ? 7 : k % 4, params[k % 4]};
      for (std::uint32_t w = 0; w < 4; ++w) data.put32(base + 16 * k + 4 * w, words[w]);
    }
  };
  entries(kEnding + s, (kEndingTail - kEnding) / 16, 580);
  entries(kEndingTail + s, 6, 581);
  placed.push_back({"stream_event_objs", kEnding + s, kEndingTail - kEnding, &data, std::nullopt});
  placed.push_back({"eventObjTbl_0581", kEndingTail + s, 96, &data, std::nullopt});
  data.put32(kPartCreators + s, 0);
  placed.push_back({"qrPartCreateTbl", kPartCreators + s, 8, &data, std::nullopt});
}

namespace {

// Where given values may lie: each located field up to the next one of its region, and
// each region's pointer targets up to the first table above them.
class GivenRooms {
 public:
  void add(const Region& r, std::uint32_t address) { starts_[&r].push_back(address); }
  void close() {
    for (auto& [r, starts] : starts_) {
      std::sort(starts.begin(), starts.end());
      auto above = std::lower_bound(starts.begin(), starts.end(), r->next);
      limits_[r] = above == starts.end() ? r->base + static_cast<std::uint32_t>(r->bytes.size()) : *above;
    }
  }
  std::uint32_t room(const Region& r, std::uint32_t address) const {
    std::uint32_t end = r.base + static_cast<std::uint32_t>(r.bytes.size());
    if (address < r.area) end = std::min(end, r.area);
    if (auto it = starts_.find(&r); it != starts_.end()) {
      auto next = std::upper_bound(it->second.begin(), it->second.end(), address);
      if (next != it->second.end()) end = std::min(end, *next);
    }
    return end > address ? end - address : 0;
  }
  std::uint32_t limit(const Region& r) const {
    auto it = limits_.find(&r);
    return it == limits_.end() ? r.base + static_cast<std::uint32_t>(r.bytes.size()) : it->second;
  }

 private:
  std::map<const Region*, std::vector<std::uint32_t>> starts_;
  std::map<const Region*, std::uint32_t> limits_;
};

// Why a given value of a field the loop over located fields does not write stays seeded.
std::string unplaced_reason(const Group& g, const GroupField& f) {
  if (!g.built) return "its group is not built";
  if (f.anchor) return "it lies at an anchor's address";
  if (!f.address) return "its own reader finds it";
  return "its group's own writer makes it";
}

// The area globals of the programs: the series' own, which only the volume number tells
// apart, with the given area table's areas when there is one.
AreaGlobals given_area_globals(const GivenValues& values, Volume v) {
  AreaGlobals globals = series_area_globals();
  globals.volume_num = v.index() + 1u;
  auto it = values.find(std::string(kGivenAreaFile));
  if (it == values.end()) return globals;
  store::TableReader r("given area", it->second.as_bytes());
  const AreaTable table = AreaTable::read(r);
  if (r.stopped()) fatal(*r.stop());
  carry_areas(globals, table);
  return globals;
}

// The field placement's globals: the fixture's, with the given field table's names when
// there is one. volumeNum is the area's.
FieldGlobals given_field_globals(const GivenValues& values) {
  FieldGlobals field = field_fixture();
  if (auto it = values.find(std::string(kGivenFieldFile)); it != values.end()) {
    store::TableReader r("given field", it->second.as_bytes());
    const FieldTable table = FieldTable::read(r);
    if (r.stopped()) fatal(*r.stop());
    carry_field_names(field, table);
  }
  field.missing = {"volumeNum"};
  return field;
}

}  // namespace

ManifestPrograms manifest_programs(Volume v, ByteView noise, const std::vector<std::string>& noise_groups) {
  return manifest_programs(v, noise, noise_groups, {});
}

ManifestPrograms manifest_programs(Volume v, const GivenValues& values) { return manifest_programs(v, {}, {}, values); }

namespace {

// The programs with the values; `spoilers` gets the given fields that leave a seeded
// neighbour unreadable.
ManifestPrograms programs_with(Volume v, ByteView noise, const std::vector<std::string>& noise_groups,
                               const GivenValues& values, std::vector<std::pair<std::string, std::string>>& spoilers);

}  // namespace

ManifestPrograms manifest_programs(Volume v, ByteView noise, const std::vector<std::string>& noise_groups,
                                   const GivenValues& values) {
  // A given value that spoils a seeded neighbour is dropped, and the programs made again
  // without it, until none does.
  GivenValues kept = values;
  std::vector<NotPlaced> dropped;
  for (;;) {
    std::vector<std::pair<std::string, std::string>> spoilers;
    ManifestPrograms made = programs_with(v, noise, noise_groups, kept, spoilers);
    if (spoilers.empty()) {
      made.not_placed.insert(made.not_placed.end(), dropped.begin(), dropped.end());
      return made;
    }
    for (const auto& [given, seeded] : spoilers)
      if (kept.erase(given) != 0) dropped.push_back({given, fmt::format("it would spoil {}", seeded), true});
  }
}

namespace {

ManifestPrograms programs_with(Volume v, ByteView noise, const std::vector<std::string>& noise_groups,
                               const GivenValues& values, std::vector<std::pair<std::string, std::string>>& spoilers) {
  const std::uint32_t s = manifest_shift(v);
  // Whatever lies between the tables differs by volume, as a real volume's globals do.
  Region data{kData + s, pattern_bytes(kManifestOverlayBase - kData, 900 + v.index()), kDataArea + s};
  // Each module that holds tables has its own memory; the others a little data. gcmn
  // reaches past the battle's last table.
  std::map<std::string, Region, std::less<>> modules;
  const auto module = [&](const std::string& m) -> Region& {
    const std::uint32_t end = m == "gcmn" ? kGcmnEnd : kOverlayEnd, area = m == "gcmn" ? kGcmnArea : kOverlayArea;
    // Looked up first: a module's memory is megabytes, made once and not again for each table.
    if (auto it = modules.find(m); it != modules.end()) return it->second;
    return modules.try_emplace(m, Region{kManifestOverlayBase + s, Bytes(end - kManifestOverlayBase, 0), area + s}).first->second;
  };
  Region effect_area{kEffectArea + s, Bytes(kEffectAreaSize, 0), kEffectArea + s};
  std::vector<std::uint32_t> functions;
  for (std::size_t i = 0; i < std::size(kEntryFunctions); ++i)
    functions.push_back(kCode + kEntryCode + 8 * static_cast<std::uint32_t>(i) + s);

  // Every located field of the built groups, at its address moved by the shift.
  // Later groups first: where two tables overlap the earlier group's value is kept, as
  // the title's texts lie in the last of Saltwhirl's characters.
  const auto& all = *manifest_groups();
  const auto address_of = [&](const Group& g, const GroupField& f) {
    return *f.address + s + (g.name == "effect" && f.name == "boss_zenthra_dmg" ? zenthra_shift(v) : 0) +
           (g.name == "stream" && f.name == "gate_out" ? gate_out_shift(v) : 0);
  };
  // A module's table below the overlays lies in main's globals, where it reads it.
  const auto in_main = [&](const GroupField& f, std::uint32_t address) {
    return !f.module || address < kManifestOverlayBase + s;
  };
  GivenRooms rooms;
  if (!values.empty()) {
    for (const Group& g : all)
      for (const GroupField& f : g.fields)
        if (g.built && f.address) {
          const std::uint32_t address = address_of(g, f);
          rooms.add(in_main(f, address) ? data : module(*f.module), address);
        }
    rooms.close();
  }
  std::vector<NotPlaced> not_placed;
  std::set<std::string, std::less<>> tried;
  std::vector<PlacedValue> given_placed, seeded_fields;
  std::deque<Layout> given_layouts;
  // A given value written in place of the seeded one; false when the field keeps its seed.
  const auto place_given = [&](const Group& g, const GroupField& f, Region& r, Region* targets, std::uint32_t address,
                               const ManifestWriter& writer) {
    if (values.empty()) return false;
    const std::string key = fmt::format("{}.{}", g.name, f.name);
    auto it = values.find(key);
    if (it == values.end()) return false;
    tried.insert(key);
    // A field the volume does not read takes its fixed value whatever lies there, and
    // its bytes are another table's.
    for (const auto& [volume, fixed] : f.fixed_values)
      if (volume == v.index()) {
        if (!(fixed == it->second)) not_placed.push_back({key, "the volume takes a fixed value there", true});
        return true;
      }
    const ValueHooks hooks{
        [&](const form::Count& c) { return writer.row_count(c); },
        [&](Region& at, const Layout& row, const RowEnd& end, std::uint32_t a) {
          ManifestWriter(at, v, f.name).write_end(row, end, a);
        },
        [&](std::string_view tidy) -> std::optional<std::uint32_t> {
          for (std::size_t k = 0; k < std::size(kEntryFunctions); ++k)
            if (layout::tidy_function_name(fmt::format("qrEntry{}__FP8qrEntryP", kEntryFunctions[k])) == tidy)
              return functions[k];
          return std::nullopt;
        },
        [&](const Region& at) { return rooms.limit(at); }};
    // A Custom reader reads what the seeded writer puts for it: rows of the disc's own
    // count, or this volume's entry of a table of pointers.
    const Layout* layout = &f.layout;
    std::optional<Layout> custom;
    if (auto* c = f.layout.as<form::Custom>(); c && c->result->is<form::Rows>()) {
      const auto rows = static_cast<std::uint32_t>(mail_replies(f.name == "mails_parody").size());
      layout = &custom.emplace(Layout::rows_fixed(*c->result->as<form::Rows>()->row, rows));
    } else if (c) {
      layout = &custom.emplace(Layout::ptr(*c->result));
      address += 4 * v.index();
    }
    ValueWriter given(r, targets, hooks);
    const std::uint32_t room = std::max(rooms.room(r, address), f.anchor ? 0 : writer.extent(*layout));
    auto ok = given.write(*layout, it->second, address, room);
    if (!ok) {
      not_placed.push_back({key, ok.error(), true});
      return false;
    }
    for (const std::string& a : given.adjusted()) not_placed.push_back({key, a, false});
    // Adjusted rows are not the given value: only the others are read back.
    const auto extent = value_extent(*layout, it->second, hooks.count).value_or(4);
    const Layout* kept = custom ? &given_layouts.emplace_back(std::move(*custom)) : &f.layout;
    given_placed.push_back({key, kept, address, f.module, &it->second, static_cast<std::uint32_t>(extent),
                            given.adjusted().empty()});
    return true;
  };
  std::vector<std::vector<Placed>> by_group(all.size());
  for (std::size_t i = all.size(); i-- > 0;) {
    const Group& g = all[i];
    if (!g.built) continue;
    const bool effect = g.name == "effect", stream = g.name == "stream", combat = g.name == "combat";
    std::map<std::string, std::pair<std::uint32_t, Region*>, std::less<>> located;
    for (const GroupField& f : g.fields) {
      if (!f.address) {
        // A given value of a field at an anchor lies where the reader looks for it.
        auto anchor = f.anchor ? located.find(*f.anchor) : located.end();
        if (anchor != located.end()) {
          const auto [at, r] = anchor->second;
          place_given(g, f, *r, effect || stream ? &effect_area : nullptr,
                      static_cast<std::uint32_t>(at + static_cast<std::uint64_t>(f.anchor_offset)),
                      ManifestWriter(*r, v, f.name, functions));
        }
        continue;
      }
      // The texture switch and the thunder's list starts are code and pointers, made below.
      if (effect && (f.name == "tex_switch" || f.name == "thunder_offsets")) continue;
      // The subtitles and the ending's cues are walked by their readers, made below.
      if (stream && f.layout.is<form::Custom>()) continue;
      // So are the combat group's tables behind code and symbols.
      if (combat && f.layout.is<form::Custom>()) continue;
      const std::uint32_t address = address_of(g, f);
      const bool main_globals = in_main(f, address);
      Region& r = main_globals ? data : module(*f.module);
      // qrEnemyListInfo's lists lie just below it, so the words after the last are few.
      const std::uint32_t next = r.next;
      if (address == kEnemyListInfo + s) r.next = kEnemyListArea + s;
      ManifestWriter writer(r, v, f.name, functions, effect || stream ? &effect_area : nullptr);
      if (!place_given(g, f, r, effect || stream ? &effect_area : nullptr, address, writer)) {
        writer.write(f.layout, address);
        const bool fixed = std::any_of(f.fixed_values.begin(), f.fixed_values.end(),
                                       [&](const auto& x) { return x.first == v.index(); });
        if (!values.empty() && !fixed && !f.layout.is<form::Custom>())
          seeded_fields.push_back({fmt::format("{}.{}", g.name, f.name), &f.layout, address, f.module, nullptr,
                                   writer.extent(f.layout)});
      }
      if (!values.empty()) located[f.name] = {address, &r};
      if (address == kEnemyListInfo + s) r.next = next;
      by_group[i].push_back({fmt::format("{}_{}", g.name, f.name), address, writer.extent(f.layout), &r,
                             main_globals ? std::nullopt : f.module, g.name});
    }
  }
  for (const Group& g : all)
    for (const GroupField& f : g.fields)
      if (const std::string key = fmt::format("{}.{}", g.name, f.name); values.contains(key) && !tried.contains(key))
        not_placed.push_back({key, unplaced_reason(g, f), true});
  std::vector<Placed> placed;
  for (const auto& g : by_group) placed.insert(placed.end(), g.begin(), g.end());

  // tornadeThunderTbl: each entry's list starts a pair further into the time lists.
  for (std::uint32_t k = 0; k < 16; ++k) data.put32(kThunderTable + s + 4 * k, kThunderTimes + s + 2 * k);
  placed.push_back({"effect_thunder_offsets", kThunderTable + s, 64, &data, std::nullopt});
  if (const Group* stream = manifest::find_group(all, "stream"); stream && stream->built)
    add_stream_walks(*stream, data, effect_area, v, placed);
  // qrParticle::Setup's switch over four texture ids from 230 (one more each volume):
  // cases that set the row first, copy the id, and set the flag first.
  const std::uint32_t setup_at = kParticleSetup + s, cases_at = setup_at + 0x40;
  const std::uint32_t jumps = effect_area.alloc(16);
  const auto first = static_cast<std::uint16_t>(-(230 + static_cast<int>(v.index())));
  std::vector<std::uint32_t> setup = {mips::addiu(mips::kSp, mips::kSp, -16), mips::itype(8, mips::kV1, mips::kA0, first),
                                      mips::sltiu(mips::kAt, mips::kA0, 4),    mips::beq(mips::kAt, mips::kZero, 8),
                                      mips::nop(),                               mips::lui(mips::kV0, mips::hi(jumps)),
                                      mips::addiu(mips::kV0, mips::kV0, mips::lo(jumps)), mips::jr(mips::kRa), mips::nop()};
  const std::uint32_t setup_size = static_cast<std::uint32_t>(4 * setup.size());
  setup.resize(0x10, mips::nop());
  const std::vector<std::uint32_t> cases[] = {
      {mips::addiu(mips::kT0, mips::kZero, 101 + static_cast<std::int32_t>(v.index())), mips::addiu(mips::kT1, mips::kZero, 1)},
      {mips::daddu(mips::kT0, mips::kV1, mips::kZero), mips::daddu(mips::kT1, mips::kZero, mips::kZero)},
      {mips::addiu(mips::kT1, mips::kZero, 1), mips::addiu(mips::kT0, mips::kZero, 7)},
      {mips::daddu(mips::kT1, mips::kZero, mips::kZero), mips::daddu(mips::kT0, mips::kV1, mips::kZero)}};
  for (std::uint32_t k = 0; k < 4; ++k) {
    effect_area.put32(jumps + 4 * k, cases_at + 8 * k);
    setup.insert(setup.end(), cases[k].begin(), cases[k].end());
  }
  // The world's tables its readers reach through others, after its located fields.
  WorldTables world = write_world_tables(module("gcmn"), data, v, s);
  LateTables late = write_late_tables(module("gcmn"), data, v, s);

  constexpr std::size_t kNoisePerField = 16;
  std::size_t taken = 0;
  for (const Placed& p : placed) {
    if (taken >= noise.size()) break;
    if (!noise_groups.empty() && std::find(noise_groups.begin(), noise_groups.end(), p.group) == noise_groups.end())
      continue;
    const std::size_t n = std::min({kNoisePerField, noise.size() - taken, std::size_t{p.size}});
    p.region->put(p.address, noise.subspan(taken, n));
    taken += n;
  }

  // saveSysMsg: five pieces for each code that has a message, and the initialiser that
  // fills the table with their addresses.
  std::vector<std::uint32_t> init;
  mips::load_address(init, mips::kV0, kSaveMessages + s);
  for (std::uint32_t code : kMessageCodes) {
    std::string pieces;
    for (int p = 0; p < 5; ++p) pieces += fmt::format("message {} piece {} v{}", code, p, v.index() + 1) + '\0';
    const std::uint32_t at = data.alloc(static_cast<std::uint32_t>(pieces.size()));
    data.put(at, ByteView(reinterpret_cast<const std::uint8_t*>(pieces.data()), pieces.size()));
    mips::load_address(init, mips::kV1, at);
    init.push_back(mips::sw(mips::kV1, static_cast<std::int32_t>(4 * code), mips::kV0));
  }
  init.push_back(mips::jr(mips::kRa));
  init.push_back(mips::nop());
  Bytes code(kCodeSize, 0);
  le::store32(code.data(), mips::jr(mips::kRa));
  std::copy_n(words_of(init).begin(), init.size() * 4, code.begin() + (kInitialiser - kCode));
  for (std::size_t i = 0; i < std::size(kEntryFunctions); ++i)
    std::copy_n(words_of({mips::jr(mips::kRa), mips::nop()}).begin(), 8, code.begin() + kEntryCode + 8 * i);

  // qrGetItemIcon's jump table: each case loads its icon into $v0, but for two that
  // load nothing the reader takes (icon 0) and one whose icon reads as negative.
  for (std::uint32_t c = 0; c < 16; ++c) {
    const std::uint32_t at = kIconCode + 8 * c;
    const std::uint32_t first = c == 3   ? mips::addiu(mips::kV1, mips::kZero, 7)
                                : c == 9 ? mips::nop()
                                : c == 15 ? mips::itype(9, mips::kZero, mips::kV0, 0x8000)
                                          : mips::addiu(mips::kV0, mips::kZero, static_cast<std::int32_t>(10 * c + v.index()));
    std::copy_n(words_of({first, mips::jr(mips::kRa)}).begin(), 8, code.begin() + at);
    data.put32(kItemIconJumps + s + 4 * c, kCode + at + s);
  }
  // What is left of the noise spoils the cases' code.
  if (taken < noise.size()) {
    const std::size_t n = std::min<std::size_t>(16 * 8, noise.size() - taken);
    std::copy_n(noise.begin() + static_cast<std::ptrdiff_t>(taken), n, code.begin() + kIconCode);
  }

  // The field UI's routines, the tables they lead to and the rows its edge cases need.
  FieldUiProgram fieldui =
      fieldui_program(v, data, module("gcmn"), code, kCode + s, values.contains("fieldui.elements"));
  // The combat group's tables behind code, globals and symbols.
  CombatTables combat = write_combat_tables(module("gcmn"), data, v, s, fieldui.gp);

  // The placements' globals and routines, on every volume: the six tables are made from
  // each. Only the area's volumeNum tells the volumes apart.
  std::vector<AreaSymbol> area_symbols;
  std::vector<ImageSymbol> dungeon_symbols;
  {
    AreaGlobals globals = given_area_globals(values, v);
    const auto size = static_cast<std::uint32_t>(area_image(globals, 0, 0).data.size());
    AreaImage area = area_image(globals, data.alloc(size), kCode + s + kAreaCode);
    data.put(area.data_base, area.data);
    std::copy(area.code.begin(), area.code.end(), code.begin() + kAreaCode);
    area_symbols = std::move(area.symbols);

    // The field placement's globals and routines; volumeNum is the area's.
    const FieldGlobals field = given_field_globals(values);
    const auto field_size = static_cast<std::uint32_t>(field_image(field, 0, kCode + s + kFieldCode).data.size());
    const std::uint32_t field_base = data.alloc(field_size);
    FieldImage image = field_image(field, field_base, kCode + s + kFieldCode);
    data.put(field_base, image.data);
    std::copy(image.code.begin(), image.code.end(), code.begin() + kFieldCode);
    for (const FieldSymbol& f : image.symbols) area_symbols.push_back({f.name, f.address, f.size, f.function});

    // The sound and setbl tables, where gcmn and desktop both read them.
    for (ImageSymbol& i : sound_image(data)) area_symbols.push_back(std::move(i));

    // The dungeon's routine of the main executable, and its globals.
    for (ImageSymbol& i : tex_clut_image(data, code)) area_symbols.push_back(std::move(i));
    dungeon_symbols = dungeon_image(module("gcmn"), placed, area_symbols);
  }

  // A symbol's size stops at the next placed field of its module, so the symbol found
  // at an address is the field that starts there.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.address < b.address; });
  for (std::size_t i = 0; i < placed.size(); ++i)
    for (std::size_t j = i + 1; j < placed.size(); ++j)
      if (placed[j].region == placed[i].region) {
        placed[i].size = std::min(placed[i].size, placed[j].address - placed[i].address);
        break;
      }

  std::map<bool, std::uint32_t> mail_code_sizes;
  std::string mail_answers;
  // The desktop's name check, with its loop over the refused names; qrThMother's pause.
  module("desktop").put(kCheckName + s, words_of(check_name_code(static_cast<std::int16_t>(forbidden_names(v)))));
  std::vector<std::uint32_t> pause_texts;
  for (const char* t : {"P A U S E", "PRESS START BUTTON"}) {
    const std::string text = fmt::format("{} v{}", t, v.index() + 1);
    pause_texts.push_back(data.alloc(static_cast<std::uint32_t>(text.size() + 1)));
    data.put(pause_texts.back(), ByteView(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1));
  }
  Bytes mother = words_of(pause_code(kMakePacketStr + s, pause_texts));
  mother.resize(kMakePacketStr - kMother, 0);
  const Bytes make_packet = words_of({mips::jr(mips::kRa), mips::nop()});
  mother.insert(mother.end(), make_packet.begin(), make_packet.end());

  // The mail tables' initialisers: each leaves its reply slots, its reply table's
  // address and row count, prepared as words, where the tests' derivation reads them.
  for (bool parody : {false, true}) {
    const Layout& remail = *mail_result_row("remails");
    const std::uint32_t rows = mail_reply_rows(parody);
    const std::uint32_t table = module("desktop").alloc(rows * *remail.size());
    ManifestWriter(module("desktop"), v, parody ? "remails_parody" : "remails").write(Layout::rows_fixed(remail, rows), table);
    std::vector<std::uint32_t> words{table, rows};
    for (auto [a, b] : mail_replies(parody)) words.insert(words.end(), {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
    // The answer the derivation gives, canned for the built program's tests.
    mail_answers += fmt::format("{} {}", parody ? sinit::kMailTablesParodySeam : sinit::kMailTablesSeam, v.index() + 1);
    for (std::uint32_t w : words) mail_answers += fmt::format(" {:x}", w);
    mail_answers += '\n';
    words.insert(words.begin(), static_cast<std::uint32_t>(words.size()));
    std::vector<std::uint32_t> code;
    mips::load_address(code, mips::kV0, mail_words(v, parody));
    for (std::size_t i = 0; i < words.size(); ++i) {
      mips::load_address(code, mips::kV1, words[i]);
      code.push_back(mips::sw(mips::kV1, static_cast<std::int32_t>(4 * i), mips::kV0));
    }
    code.push_back(mips::jr(mips::kRa));
    code.push_back(mips::nop());
    module("desktop").put(mail_initialiser(v, parody), words_of(code));
    mail_code_sizes[parody] = static_cast<std::uint32_t>(4 * code.size());
  }

  // A table among the pointer targets would be overwritten by them, or they by it.
  for (const Placed& p : placed)
    if (p.address < p.region->next && p.address + p.size > p.region->area)
      fatal(fmt::format("manifest disc: {} at 0x{:08x} lies among the pointer targets 0x{:08x} to 0x{:08x}", p.name,
                        p.address, p.region->area, p.region->next));

  ManifestPrograms out;
  out.not_placed = std::move(not_placed);
  out.finders = std::move(mail_answers) + fieldui.finders + world.finders + combat.finders + late.finders;
  std::map<std::string, std::uint32_t, std::less<>> module_sizes;
  // gcmn holds the statics tables and town code.
  const StaticsImage statics = statics_overlay(statics_fixture(), kManifestOverlayBase + s);
  for (std::string_view m : volume::kModules) {
    Bytes text = words_of({mips::jr(mips::kRa), mips::nop()});
    text.resize(kOverlayText, 0);
    // demo holds the title's texts; the others a little data that differs by volume
    // (gcmn's bytes tell the volumes apart).
    auto held = modules.find(m);
    // gcmn's text is the statics code, its data the statics tables (put among the
    // module's placed fields when it has some).
    if (m == "gcmn") {
      text = statics.text;
      const auto data_start = statics.base + static_cast<std::uint32_t>(overlay_header::kSize + text.size());
      if (held != modules.end()) held->second.put(data_start, statics.data);
    }
    const std::size_t data_at = overlay_header::kSize + text.size();
    Bytes module_data = held != modules.end() ? Bytes(held->second.bytes.begin() + data_at, held->second.bytes.end())
                        : m == "gcmn"            ? statics.data
                                                 : pattern_bytes(256, 500 + 10 * v.index() + m.size());
    auto file = overlay_bytes(fmt::format("{}.prg", m), kManifestOverlayBase + s, text, module_data, 0x100);
    module_sizes[std::string(m)] = static_cast<std::uint32_t>(file.size());
    out.overlays.emplace_back(volume::module_path(m), std::move(file));
  }

  ElfBuilder elf;
  const auto main = elf.add_section("main", kCode + s, code);
  const auto globals = elf.add_section(".data", kData + s, data.bytes, elf::kShfAlloc | elf::kShfWrite);
  const auto mother_code = elf.add_section("mother", kMother + s, mother);
  const auto setup_code = elf.add_section("particle", setup_at, words_of(setup));
  const auto effect_targets = elf.add_section(".effect", kEffectArea + s, effect_area.bytes, elf::kShfAlloc | elf::kShfWrite);
  std::map<std::string, std::uint16_t, std::less<>> module_sections;
  std::vector<std::uint16_t> prg;
  for (std::string_view m : volume::kModules) {
    // The modules' room only: what lies there comes from their files.
    const auto sec = elf.add_bss(fmt::format("{}.prg", m), kManifestOverlayBase + s, module_sizes[std::string(m)]);
    module_sections[std::string(m)] = sec;
    prg.push_back(sec);
  }
  const auto voice = elf.add_section("voice", fieldui.voice_address, fieldui.voice_code);
  // The event interpreter's code, tables and scripts, clear of every other part of memory.
  const std::optional<HelpEventLines> help = given_help_events(values);
  const ManifestInterpreter interpreter = manifest_interpreter(v, kInterpreter + s, help ? &*help : nullptr);
  const std::pair<std::uint32_t, std::size_t> taken_memory[] = {
      {kCode + s, code.size()},         {kData + s, data.bytes.size()},
      {kMother + s, mother.size()},     {setup_at, 4 * setup.size()},
      {kEffectArea + s, kEffectAreaSize}, {kManifestOverlayBase + s, kGcmnEnd - kManifestOverlayBase},
      {fieldui.voice_address, fieldui.voice_code.size()}};
  for (const auto& [at, size] : taken_memory)
    if (at < interpreter.end && interpreter.base < at + size)
      fatal(fmt::format("manifest disc: the event interpreter at 0x{:08x} meets memory at 0x{:08x}", interpreter.base, at));
  const InterpreterOptions& io = interpreter.options;
  const auto execute = elf.add_section("interpreter", io.code_base, mips::code_bytes(interpreter.fixture.code));
  const auto event_tables = elf.add_section(".event_tables", io.data_base, mips::code_bytes(interpreter.fixture.data),
                                            elf::kShfAlloc | elf::kShfWrite);
  const auto scripts = elf.add_section(".scripts", io.scripts_address, io.scripts, elf::kShfAlloc | elf::kShfWrite);
  elf.add_section(".debug", 0, debug_section(), 0);
  elf.add_segment({main});
  elf.add_segment({globals});
  elf.add_segment({mother_code});
  elf.add_segment({voice});
  elf.add_segment({setup_code});
  elf.add_segment({effect_targets});
  elf.add_segment(prg);
  elf.add_segment({execute});
  elf.add_segment({event_tables});
  elf.add_segment({scripts});
  elf.set_gp(fieldui.gp);
  elf.set_entry(kCode + s);
  elf.add_symbol("entry", kCode + s, 8, main, elf::kSttFunc);
  elf.add_symbol("__sinit_sdmng.cpp", kInitialiser + s, static_cast<std::uint32_t>(init.size() * 4), main, elf::kSttFunc);
  elf.add_symbol("saveSysMsg", kSaveMessages + s, 256, globals, elf::kSttObject);
  elf.add_symbol("_Main__10qrThMother", kMother + s, kMakePacketStr - kMother, mother_code, elf::kSttFunc);
  elf.add_symbol("MakePacketStr__8qrSpriteFPci", kMakePacketStr + s, 8, mother_code, elf::kSttFunc);
  elf.add_symbol("Setup__10qrParticleFv", setup_at, setup_size, setup_code, elf::kSttFunc);
  elf.add_symbol("CheckName__Fv", kCheckName + s, 7 * 4, module_sections["desktop"], elf::kSttFunc);
  for (bool parody : {false, true})
    elf.add_symbol(parody ? "__sinit_mailtblp.cpp" : "__sinit_mailtbl.cpp", mail_initialiser(v, parody),
                   mail_code_sizes[parody], module_sections["desktop"], elf::kSttFunc);
  for (const Placed& p : placed)
    elf.add_symbol(p.name, p.address, p.size, p.module ? module_sections[*p.module] : globals, elf::kSttObject);
  for (const ImageSymbol& i : dungeon_symbols)
    elf.add_symbol(i.name, i.address, i.size, module_sections["gcmn"], i.function ? elf::kSttFunc : elf::kSttObject);
  for (const ImageSymbol& i : statics.symbols)
    elf.add_symbol(i.name, i.address, i.size, module_sections["gcmn"], i.function ? elf::kSttFunc : elf::kSttObject);
  for (std::size_t i = 0; i < std::size(kEntryFunctions); ++i)
    elf.add_symbol(fmt::format("qrEntry{}__FP8qrEntryP", kEntryFunctions[i]), functions[i], 8, main, elf::kSttFunc);
  world.symbols.insert(world.symbols.end(), late.symbols.begin(), late.symbols.end());
  for (const WorldSymbol& w : world.symbols)
    elf.add_symbol(w.name, w.address, w.size, w.in_main ? globals : module_sections["gcmn"],
                   w.function ? elf::kSttFunc : elf::kSttObject);
  for (const CombatSymbol& c : combat.symbols)
    elf.add_symbol(c.name, c.address, c.size, c.in_main ? globals : module_sections["gcmn"],
                   c.function ? elf::kSttFunc : elf::kSttObject);
  elf.add_symbol("qrGetItemIcon_jumps", kItemIconJumps + s, 64, globals, elf::kSttObject);
  const ImageSymbol& vs = fieldui.voice_symbol;
  elf.add_symbol(vs.name, vs.address, vs.size, voice, elf::kSttFunc);
  for (const ImageSymbol& i : fieldui.gcmn)
    elf.add_symbol(i.name, i.address, i.size, module_sections["gcmn"], i.function ? elf::kSttFunc : elf::kSttObject);
  area_symbols.insert(area_symbols.end(), fieldui.main.begin(), fieldui.main.end());
  for (const AreaSymbol& a : area_symbols)
    elf.add_symbol(a.name, a.address, a.size, a.function ? main : globals, a.function ? elf::kSttFunc : elf::kSttObject);
  out.executable = elf.build();
  if (!given_placed.empty()) {
    ReadBack back = read_back(out.executable, out.overlays, v.index(), given_placed, seeded_fields);
    out.not_placed.insert(out.not_placed.end(), back.unread.begin(), back.unread.end());
    spoilers = std::move(back.spoilers);
  }
  return out;
}

}  // namespace

void write_seeded(Region& region, Volume v, const std::string& field, const Layout& layout, std::uint32_t address) {
  ManifestWriter(region, v, field).write(layout, address);
}

std::shared_ptr<const std::vector<Group>> synthetic_groups() { return manifest_groups(); }

// The programs are megabytes and the same every time: made once per volume and values.
const ManifestPrograms& made_programs(Volume v, const GivenValues& values) {
  static std::mutex mutex;
  static std::map<std::pair<std::uint8_t, std::uint64_t>, ManifestPrograms> made;
  // The values told apart by a digest of their keys and contents.
  std::uint64_t digest = 14695981039346656037ull;
  const auto mix = [&](std::string_view text) {
    for (char c : text) digest = (digest ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    digest = (digest ^ 0xff) * 1099511628211ull;
  };
  for (const auto& [key, value] : values) {
    mix(key);
    mix(value.debug());
  }
  std::lock_guard lock(mutex);
  const std::pair key{v.index(), values.empty() ? 0 : digest};
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, manifest_programs(v, values)).first;
  return it->second;
}

Bytes manifest_gcmn(Volume v, const GivenValues& values) {
  for (const auto& [path, bytes] : made_programs(v, values).overlays)
    if (path == "DATA/GCMN.PRG") return bytes;
  fatal("manifest disc: no gcmn");
}

GcmnRow manifest_disc_row(Volume v, const GivenValues& values) { return gcmn_row_for(v, manifest_gcmn(v, values)); }

void add_manifest_programs(IsoTree& tree, Volume v, const GivenValues& values) {
  const ManifestPrograms& programs = made_programs(v, values);
  tree.file(std::string(v.serial()), programs.executable);
  for (const auto& [path, bytes] : programs.overlays) tree.file(path, bytes);
}

IsoTree manifest_series_disc(Volume v, Bytes data_bin, const GivenValues& values) {
  IsoTree tree;
  tree.text("SYSTEM.CNF", fmt::format("BOOT2 = cdrom0:\\{};1\r\nVER = 1.00\r\nVMODE = NTSC\r\n", v.serial()));
  add_manifest_programs(tree, v, values);
  // The archive holds the QRS files the statics tables are matched against.
  if (data_bin.empty()) data_bin = statics_archive(statics_members());
  tree.file("DATA/DATA.BIN", std::move(data_bin));
  return tree;
}

std::uint32_t mail_words(Volume v, bool parody) { return 0x00419200 + manifest_shift(v) + (parody ? 0x100 : 0); }

std::vector<std::pair<std::int32_t, std::int32_t>> mail_replies(bool parody) {
  if (parody) return {{0, -1}, {1, 0}, {-1, -1}};
  return {{0, 1}, {2, -1}, {-1, -1}, {1, 2}};
}

std::uint32_t mail_reply_rows(bool parody) { return parody ? 2 : 3; }

void install_mail_derivation() {
  for (bool parody : {false, true})
    seam::install(std::string(parody ? sinit::kMailTablesParodySeam : sinit::kMailTablesSeam),
                  [parody](std::uint8_t volume) -> std::expected<seam::Answer, std::string> {
                    auto m = sinit::mail_machine(volume, parody);
                    if (!m) return std::unexpected(m.error());
                    const std::uint32_t at = mail_words(Volume::from_index(volume), parody);
                    auto n = (*m)->read_u32(at);
                    if (!n || *n > 64) return std::unexpected(std::string("no prepared mail words"));
                    seam::Answer words;
                    for (std::uint32_t i = 1; i <= *n; ++i) words.push_back(*(*m)->read_u32(at + 4 * i));
                    return words;
                  });
}

void install_fieldui_finders() {
  std::string lines;
  for (std::uint8_t v = 0; v < Volume::kCount; ++v) {
    std::string_view all = made_programs(Volume::from_index(v)).finders;
    while (!all.empty()) {
      const std::string_view line = all.substr(0, all.find('\n') + 1);
      if (line.starts_with(fmt::format("{} ", manifest::kRaceGetterSeam))) lines += line;
      all.remove_prefix(line.empty() ? all.size() : line.size());
    }
  }
  if (auto installed = seam::install_canned(lines); !installed) fatal(installed.error());
}

void install_manifest_finders() {
  if (auto installed = seam::install_canned(manifest_finders()); !installed) fatal(installed.error());
  install_mail_derivation();
}

ManifestFinders::ManifestFinders() { install_manifest_finders(); }

namespace {

void uninstall_manifest_finders() {
  std::set<std::string> names = {std::string(sinit::kMailTablesSeam), std::string(sinit::kMailTablesParodySeam)};
  const std::string text = manifest_finders();
  std::string_view all = text;
  while (!all.empty()) {
    const std::string_view line = all.substr(0, all.find('\n'));
    all.remove_prefix(std::min(all.size(), line.size() + 1));
    const std::string_view name = line.substr(0, line.find(' '));
    if (!name.empty() && !name.starts_with('#')) names.emplace(name);
  }
  for (const std::string& name : names) seam::install(name, nullptr);
}

}  // namespace

ManifestFinders::~ManifestFinders() { uninstall_manifest_finders(); }

void forget_manifest_finders() {
  uninstall_manifest_finders();
  unsetenv("TOVEL_TEST_FINDERS");
}

void use_manifest_finders(const std::filesystem::path& folder) {
  install_manifest_finders();
  const std::filesystem::path file = folder / "finders.txt";
  std::ofstream(file, std::ios::binary) << manifest_finders();
  setenv("TOVEL_TEST_FINDERS", file.c_str(), 1);
}

std::string manifest_finders() {
  std::string out;
  for (std::uint8_t v = 0; v < Volume::kCount; ++v) out += made_programs(Volume::from_index(v)).finders;
  return out;
}

}  // namespace tovel::test

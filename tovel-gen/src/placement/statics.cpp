// The statics table: the static-model and object tables of gcmn with the QRS files that
// hold all of their names, and the classes with the QRS files their constructors load.
#include "tovel/gen/placement/statics.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/qrs.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/placement/area.h"
#include "tovel/gen/placement/debug_form.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel::statics {

namespace {

using placement::push_u32;

// Row sizes in bytes: a model row is five 32-bit words and an object row is six, which bounds the
// indexes passed to word().
constexpr std::uint32_t kModelRow = 20, kObjectRow = 24;
constexpr std::uint32_t kDrawPasses = 4;

std::uint32_t word(const std::vector<std::uint8_t>& row, std::size_t i) { return le::u32(row.data() + 4 * i); }

// None for a zero pointer, else the name there.
Result<std::optional<std::string>> name_at(const Program& program, std::uint32_t address) {
  return area::read_name(program, address);
}

// One table on its way to the blob. The names are gathered while its rows are read; stems stays
// empty until collect_stems fills it, and may end up with none or several.
struct Table {
  std::string name;
  std::uint32_t address = 0;
  std::vector<std::string> names;  // what a member must hold, row by row
  std::vector<std::string> stems;
};

// Cuts at the last dot, so "a.b.qrs" gives "a.b"; a name without a dot is kept whole.
std::string stem_of(std::string_view name) {
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// A member holds a table when every name of it is among the member's objects.
void collect_stems(const std::vector<MemberNames>& members, std::vector<Table*> tables) {
  for (const MemberNames& m : members) {
    if (!m.qrs) continue;
    for (Table* t : tables) {
      // all_of is true for an empty list, so without this skip a table with no names would match
      // every QRS member.
      if (t->names.empty()) continue;
      const bool all = std::all_of(t->names.begin(), t->names.end(), [&](const std::string& n) {
        // The binary search needs m.names in ascending order, which member_names ensures by
        // sorting.
        return std::binary_search(m.names.begin(), m.names.end(), n);
      });
      if (all) t->stems.push_back(m.stem);
    }
  }
}

void push_texts(Blob& blob, const std::vector<std::string>& texts) {
  push_u32(blob, static_cast<std::uint32_t>(texts.size()));
  for (const std::string& t : texts) placement::push_bytes(blob, t);
}

// A flag byte comes first, so an absent text (a lone 0) stays distinct from an empty one (1, then
// a zero length).
void push_optional(Blob& blob, const std::optional<std::string>& text) {
  le::put8(blob, text ? 1 : 0);
  if (text) placement::push_bytes(blob, *text);
}

// Accepts 0 to 3. Callers run this before they narrow the pass to one byte, so the cast loses
// nothing.
Result<void> check_pass(std::uint32_t pass, std::string_view context) {
  if (pass >= kDrawPasses) return std::unexpected(fmt::format("{}: unknown draw pass {}", context, pass));
  return {};
}

}  // namespace

// Matches word anywhere in the symbol's name. Without a gcmn overlay section the result is empty
// rather than an error.
std::vector<DataTable> data_tables(const Program& program, std::string_view word) {
  std::vector<DataTable> out;
  const auto section = program.overlay_section("gcmn");
  if (!section) return out;
  for (const Symbol& s : program.symbols())
    if (s.type == elf::kSttObject && s.size != 0 && s.section == *section && s.name.find(word) != std::string::npos)
      out.push_back({s.name, s.value, s.size});
  // Sorting by name, then by address for equal names, makes the order of tables in the blob
  // independent of the symbol table's order.
  std::sort(out.begin(), out.end(), [](const DataTable& a, const DataTable& b) {
    return a.name != b.name ? a.name < b.name : a.address < b.address;
  });
  return out;
}

// Reads count rows from address and stops at the first failed read. The result can be shorter than
// count, because rows without a name pointer are dropped, so an index into it is not a row number
// in the program.
Result<std::vector<ModelRow>> model_rows(const Program& program, std::uint32_t address, std::uint32_t count) {
  std::vector<ModelRow> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto row = program.read(address + i * kModelRow, kModelRow);
    if (!row) return std::unexpected(row.error());
    if (word(*row, 1) == 0) continue;
    ModelRow m{word(*row, 0), {}, word(*row, 2), std::nullopt, word(*row, 4)};
    auto name = name_at(program, word(*row, 1));
    if (!name) return std::unexpected(name.error());
    // The double dereference relies on the check above: word 1 is not zero here, and name_at gives
    // none for a zero pointer.
    m.name = std::move(**name);
    // Word 3 is followed as a pointer only when the position type is non-zero; otherwise its
    // content is ignored and posname stays unset.
    if (m.postype != 0) {
      auto pos = name_at(program, word(*row, 3));
      if (!pos) return std::unexpected(pos.error());
      m.posname = std::move(*pos);
    }
    out.push_back(std::move(m));
  }
  return out;
}

Result<std::vector<ObjectRow>> object_rows(const Program& program, std::uint32_t address, std::uint32_t count) {
  std::vector<ObjectRow> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto row = program.read(address + i * kObjectRow, kObjectRow);
    if (!row) return std::unexpected(row.error());
    // An object row needs just one of its two names. It is dropped when both pointers are zero,
    // and a single zero pointer leaves that name unset.
    if (word(*row, 1) == 0 && word(*row, 2) == 0) continue;
    ObjectRow o{word(*row, 0), {}, {}, word(*row, 3), std::nullopt, word(*row, 5)};
    for (auto [at, to] : {std::pair{1, &o.first}, std::pair{2, &o.second}}) {
      auto name = name_at(program, word(*row, at));
      if (!name) return std::unexpected(name.error());
      *to = std::move(*name);
    }
    if (o.postype != 0) {
      auto pos = name_at(program, word(*row, 4));
      if (!pos) return std::unexpected(pos.error());
      o.posname = std::move(*pos);
    }
    out.push_back(std::move(o));
  }
  return out;
}

// Writes a lone 0 for type 0, or the type byte and the counted name for types 1 and 2. Any other
// type, or a missing or empty name with a non-zero type, is an error, so a reader can tell from
// the first byte whether a name follows.
Result<void> push_pos(Blob& blob, std::uint32_t postype, const std::optional<std::string>& posname,
                      std::string_view context) {
  if (postype == 0) {
    le::put8(blob, 0);
    return {};
  }
  if ((postype == 1 || postype == 2) && posname && !posname->empty()) {
    le::put8(blob, static_cast<std::uint8_t>(postype));
    placement::push_bytes(blob, *posname);
    return {};
  }
  const std::string shown = posname ? fmt::format("Some({})", placement::debug_text(*posname)) : "None";
  return std::unexpected(fmt::format("{}: postype {} with posname {}", context, postype, shown));
}

std::vector<MemberNames> member_names(const Archive& archive) {
  const auto& members = archive.members();
  // Sized up front so that the workers write to separate elements and the vector never reallocates
  // under them.
  std::vector<MemberNames> out(members.size());
  // Inflating every member is the whole cost, and Archive reads share nothing, so the
  // members are spread over worker threads; each result goes to its member's slot.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic increment hands each index to exactly one thread, and a thread that finishes
    // early simply takes the next one.
    for (std::size_t i = next++; i < members.size(); i = next++) {
      MemberNames& m = out[i];
      m.stem = stem_of(members[i].name);
      auto bytes = archive.read_entry(members[i]);
      // A member that cannot be read or parsed as QRS is not an error: it keeps its stem, qrs is
      // not set, and collect_stems passes over it.
      if (!bytes) continue;
      auto index = qrs::QrsIndex::read(std::move(*bytes));
      if (!index) continue;
      m.qrs = true;
      for (qrs::QrsObjectEntry& o : index->objects) m.names.push_back(std::move(o.name));
      std::sort(m.names.begin(), m.names.end());
    }
  };
  const std::size_t workers =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(members.size(), 1));
  std::vector<std::jthread> threads;
  // Counting starts at 1 because the calling thread works too. With 16 hardware threads and 100
  // members, workers is 16, the cap makes it 8, and 7 threads are started; with 3 members, 2 are.
  // hardware_concurrency may return 0, which the clamp raises to 1.
  for (std::size_t t = 1; t < std::min<std::size_t>(workers, 8); ++t) threads.emplace_back(work);
  work();
  threads.clear();  // every slot is written before the list is handed out
  return out;
}

Result<Blob> statics_blob(const Program& gcmn, const DataBinReader& data_bin) {
  // 1. The model tables the symbols name.
  std::vector<Table> models;
  // Runs parallel to models: entry i holds the rows of models[i]. add_model_table appends to both
  // together, and step 7 depends on the shared index.
  std::vector<std::vector<ModelRow>> model_lists;
  const auto add_model_table = [&](std::string name, std::uint32_t address, std::uint32_t count) -> Result<void> {
    auto rows = model_rows(gcmn, address, count);
    if (!rows) return std::unexpected(rows.error());
    Table t{std::move(name), address, {}, {}};
    for (const ModelRow& r : *rows) t.names.push_back(r.name);
    models.push_back(std::move(t));
    model_lists.push_back(std::move(*rows));
    return {};
  };
  for (const DataTable& d : data_tables(gcmn, "MODELTABLE"))
    if (auto ok = add_model_table(d.name, d.address, d.size / kModelRow); !ok) return std::unexpected(ok.error());

  // 2. The towns the code alone sets up, after them in code order.
  auto towns = town_tables(gcmn);
  if (!towns) return std::unexpected(towns.error());
  for (const TownTable& town : *towns) {
    // Compares with towns added earlier in this loop as well as with the symbol tables, so a table
    // name already listed is not added a second time.
    const bool known = std::any_of(models.begin(), models.end(), [&](const Table& t) { return t.name == town.table_name; });
    if (known) continue;
    if (auto ok = add_model_table(town.table_name, town.model_info, town.model_count); !ok)
      return std::unexpected(ok.error());
  }

  // 3 and 4. The object tables, and the names a member must hold for each.
  std::vector<Table> objects;
  std::vector<std::vector<ObjectRow>> object_lists;
  for (const DataTable& d : data_tables(gcmn, "OBJTABLE")) {
    auto rows = object_rows(gcmn, d.address, d.size / kObjectRow);
    if (!rows) return std::unexpected(rows.error());
    Table t{d.name, d.address, {}, {}};
    // Both names of a row count towards what a member must hold; an unset one is left out, as
    // there is nothing to look for.
    for (const ObjectRow& r : *rows)
      for (const auto* n : {&r.first, &r.second})
        if (*n) t.names.push_back(**n);
    objects.push_back(std::move(t));
    object_lists.push_back(std::move(*rows));
  }

  // 5 and 6. The archive's QRS files, matched against every table.
  auto bytes = data_bin();
  if (!bytes) return std::unexpected(bytes.error());
  auto archive = Archive::open(std::move(*bytes));
  if (!archive) return std::unexpected(archive.error().display());
  // These pointers go into the elements of models and objects, so neither vector may grow from
  // here until collect_stems has returned.
  std::vector<Table*> all;
  for (Table& t : models) all.push_back(&t);
  for (Table& t : objects) all.push_back(&t);
  collect_stems(member_names(**archive), all);

  // 7. The tables, each row checked as it is written.
  Blob blob;
  // Layout per table: name, address, stems, row count, rows. The counts come first, and the rows
  // counted are those kept, not those in the program.
  push_u32(blob, static_cast<std::uint32_t>(models.size()));
  for (std::size_t i = 0; i < models.size(); ++i) {
    placement::push_bytes(blob, models[i].name);
    push_u32(blob, models[i].address);
    push_texts(blob, models[i].stems);
    push_u32(blob, static_cast<std::uint32_t>(model_lists[i].size()));
    for (const ModelRow& r : model_lists[i]) {
      const std::string context = fmt::format("{} {}", models[i].name, r.name);
      if (auto ok = check_pass(r.draw_pass, context); !ok) return std::unexpected(ok.error());
      le::put8(blob, static_cast<std::uint8_t>(r.draw_pass));
      placement::push_bytes(blob, r.name);
      if (auto ok = push_pos(blob, r.postype, r.posname, context); !ok) return std::unexpected(ok.error());
      push_u32(blob, r.value);
    }
  }
  push_u32(blob, static_cast<std::uint32_t>(objects.size()));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    placement::push_bytes(blob, objects[i].name);
    push_u32(blob, objects[i].address);
    push_texts(blob, objects[i].stems);
    push_u32(blob, static_cast<std::uint32_t>(object_lists[i].size()));
    for (const ObjectRow& r : object_lists[i]) {
      // The context serves error messages only. It takes the first name, or the second when the
      // first is unset.
      const std::string context = fmt::format("{} {}", objects[i].name, r.first.value_or(r.second.value_or("")));
      if (auto ok = check_pass(r.draw_pass, context); !ok) return std::unexpected(ok.error());
      le::put8(blob, static_cast<std::uint8_t>(r.draw_pass));
      push_optional(blob, r.first);
      push_optional(blob, r.second);
      if (auto ok = push_pos(blob, r.postype, r.posname, context); !ok) return std::unexpected(ok.error());
      push_u32(blob, r.value);
    }
  }

  // 8. The classes.
  auto classes = class_streams(gcmn, *towns);
  // The towns found in step 2 are passed on here, so towns must stay alive and unmoved up to this
  // call.
  if (!classes) return std::unexpected(classes.error());
  push_u32(blob, static_cast<std::uint32_t>(classes->size()));
  for (const ClassStreams& c : *classes) {
    placement::push_bytes(blob, c.name);
    push_texts(blob, c.streams);
  }
  return blob;
}

placement::GeneratorResult generate(std::uint8_t volume) {
  auto gcmn = volume::program(volume, "gcmn");
  if (!gcmn) volume::unloaded(gcmn.error());
  // The archive is handed over as a callback, so DATA.BIN is read only once statics_blob has
  // parsed its tables, and an error in those is returned without touching the file. The lambda
  // captures volume by reference, which holds because it is called before statics_blob returns.
  auto blob = statics_blob(**gcmn, [&] { return source::read_executable(Volume::from_index(volume), "DATA/DATA.BIN"); });
  if (!blob) return std::unexpected(blob.error());
  return std::move(*blob);
}

}  // namespace tovel::statics

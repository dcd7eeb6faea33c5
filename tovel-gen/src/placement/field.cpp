// The field blob's driver and the sections read straight out of tables: names, mesh name
// lists, the deduplicated object rows, the initial draws, the distance flag and the
// backgrounds.
#include "tovel/gen/placement/field.h"

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/volume.h"

namespace tovel::field {

namespace {

constexpr std::uint32_t kNameLimit = 64;
// Seven words: an optional name, a required name, a type, two sizes, a rotflag and one word copied
// raw.
constexpr std::uint32_t kObjectRow = 28;
// Thirteen words: an optional name, six required names, then six words copied raw.
constexpr std::uint32_t kBackgroundRow = 52;

// The index counts words, not bytes, and is not bounds-checked, so a 28-byte row allows 0 to 6.
std::uint32_t word_of(const std::vector<std::uint8_t>& bytes, std::size_t i) { return le::u32(bytes.data() + 4 * i); }

const Symbol* find(const Program& program, std::string_view name) { return program.symbol(name); }

std::string no_symbol(std::string_view name) { return fmt::format("no symbol {}", name); }

// Does not test for a NULL pointer; optional_text_at, name_at and push_object_row settle that
// before they call it.
Result<std::string> text_at(const Program& program, std::uint32_t pointer) {
  auto bytes = program.read_cstr(pointer, kNameLimit);
  if (!bytes) return std::unexpected(bytes.error());
  return placement::latin1_to_string(*bytes);
}

// A zero pointer is a success with no text, so callers can tell an absent name from a failed read,
// which stays an error.
Result<std::optional<std::string>> optional_text_at(const Program& program, std::uint32_t pointer) {
  if (pointer == 0) return std::nullopt;
  auto text = text_at(program, pointer);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

// A fixed-size table of exactly 11 optional names.
Result<std::vector<std::optional<std::string>>> eleven_names(const Program& program, std::string_view symbol) {
  auto table = string_table(program, symbol);
  if (!table) return table;
  // string_table takes its length from the symbol's size, so a 40-byte symbol yields 10 entries
  // and is refused here. The blob records no length for these names, so a short table would shift
  // what follows.
  if (table->size() != kFieldTypes) return std::unexpected(fmt::format("{} has {} entries", symbol, table->size()));
  return table;
}

// Works in two stages, checking and reading first and writing last, so a row that fails leaves the
// blob as it was.
Result<void> push_object_row(const Program& program, std::uint32_t address, Blob& blob) {
  auto row = program.read(address, kObjectRow);
  if (!row) return std::unexpected(row.error());
  const std::string at = fmt::format("the object row at 0x{:08x}", address);
  const auto w = [&](std::size_t i) { return word_of(*row, i); };
  if (w(1) == 0) return std::unexpected(fmt::format("{}: a NULL name", at));
  // The compare is unsigned, so a negative type such as 0xFFFFFFFF is refused too.
  if (w(2) > 3) return std::unexpected(fmt::format("{}: type {} is not 0-3", at, w(2)));
  // Sizes are judged as signed values: zero passes, while 0xFFFFFFFF is reported as size -1.
  for (std::size_t i : {3, 4})
    if (static_cast<std::int32_t>(w(i)) < 0)
      return std::unexpected(fmt::format("{}: size {}", at, static_cast<std::int32_t>(w(i))));
  // The value is written as one byte below, where 256 would turn into 0.
  if (w(5) > 255) return std::unexpected(fmt::format("{}: rotflag {} does not fit a u8", at, w(5)));
  auto first = optional_text_at(program, w(0));
  if (!first) return std::unexpected(first.error());
  auto second = text_at(program, w(1));
  if (!second) return std::unexpected(second.error());
  push_optional_text(blob, *first);
  placement::push_bytes(blob, *second);
  le::put8(blob, static_cast<std::uint8_t>(w(2)));
  placement::push_u32(blob, w(3));
  placement::push_u32(blob, w(4));
  le::put8(blob, static_cast<std::uint8_t>(w(5)));
  placement::push_u32(blob, w(6));
  return {};
}

// The order here decides which table introduces a shared array and the order the tables are
// written in, so changing it changes the blob.
constexpr std::array<std::string_view, 6> kObjectTables = {"EnterObjTABLE", "LakeObjTABLE", "KeyObjTABLE",
                                                           "SubObjTABLE",   "BaseObjTABLE", "TreeObjTABLE"};

// Sections 6 and 7: each distinct row array once, then each table's array positions.
Result<void> push_object_tables(const Program& program, Blob& blob) {
  // Distinct arrays in the order they are first met; positions holds, per table and field type, an
  // index into this list.
  std::vector<TablePair> arrays;
  std::array<std::array<std::uint32_t, kFieldTypes>, kObjectTables.size()> positions{};
  for (std::size_t t = 0; t < kObjectTables.size(); ++t) {
    auto pairs = table_pairs(program, kObjectTables[t]);
    if (!pairs) return std::unexpected(pairs.error());
    for (std::size_t k = 0; k < kFieldTypes; ++k) {
      const TablePair& pair = (*pairs)[k];
      // Linear search by address alone. If the first three pairs have addresses A, B and A, arrays
      // becomes A, B and the positions are 0, 1, 0. A miss leaves at equal to the list's size,
      // which is the index the new array then gets.
      std::size_t at = 0;
      while (at < arrays.size() && arrays[at].address != pair.address) ++at;
      if (at == arrays.size()) {
        arrays.push_back(pair);
      } else if (arrays[at].count != pair.count) {
        // An array is written once with one row count, so two entries that share an address but
        // disagree on the count cannot both be represented.
        return std::unexpected(fmt::format("{}[{}]: 0x{:08x} read with {} and {} rows", kObjectTables[t], k,
                                           pair.address, arrays[at].count, pair.count));
      }
      positions[t][k] = static_cast<std::uint32_t>(at);
    }
  }
  placement::push_u32(blob, static_cast<std::uint32_t>(arrays.size()));
  for (const TablePair& array : arrays) {
    placement::push_u32(blob, static_cast<std::uint32_t>(array.count));
    // table_pairs has already refused negative counts, so the cast keeps the value; a count of
    // zero writes no rows.
    for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(array.count); ++r)
      if (auto row = push_object_row(program, array.address + kObjectRow * r, blob); !row) return row;
  }
  // A table goes out as its name followed by kFieldTypes positions, with no count because that
  // number is fixed.
  for (std::size_t t = 0; t < kObjectTables.size(); ++t) {
    placement::push_bytes(blob, kObjectTables[t]);
    for (std::uint32_t p : positions[t]) placement::push_u32(blob, p);
  }
  return {};
}

// Section 11: whether the distance routine takes a square root (sqrt.s, any registers).
Result<bool> distance_takes_root(const Program& program) {
  auto code = code_of(program, "qrGetDist__FPfPf");
  if (!code) return std::unexpected(code.error());
  // The mask keeps the opcode and format (top eleven bits) and the function (low six) and drops
  // the register fields. 0x46010004 masks to 0x46000004 and matches, while 0x46010002, a mul.s,
  // does not.
  for (std::uint32_t w : code->words)
    if ((w & 0xFFE0003Fu) == 0x46000004u) return true;
  return false;
}

}  // namespace

// Ten draws per field type, indexed by type first. Rows not set below stay zero from the value
// initialisation; rows 5 and 6 hold 721 in columns 0 to 3 and 1621 in columns 4 to 9. generate
// writes these as they stand, without comparing them with the program.
const std::array<std::array<std::uint16_t, 10>, kFieldTypes> kInitDraws = [] {
  std::array<std::array<std::uint16_t, 10>, kFieldTypes> t{};
  t[0].fill(112);
  t[2].fill(21);
  t[3].fill(21);
  for (std::size_t f : {5, 6})
    for (std::size_t i = 0; i < 10; ++i) t[f][i] = i < 4 ? 721 : 1621;
  return t;
}();

// Makes a FieldCode from bare words. It sets no program; code_of adds that afterwards, and looking
// up calls by name depends on it.
FieldCode code_from_words(std::vector<std::uint32_t> words, std::uint32_t address, std::optional<std::uint32_t> gp) {
  FieldCode code;
  // Has to come before the move on the next line, which takes the words away.
  code.built = xfer::built_addresses(words, gp);
  code.words = std::move(words);
  code.address = address;
  return code;
}

Result<FieldCode> code_of(const Program& program, std::string_view function) {
  const Symbol* s = find(program, function);
  if (!s) return std::unexpected(no_symbol(function));
  // Rounds the size down to whole instructions: a 10-byte symbol is read as 8 bytes, giving two
  // words.
  auto bytes = program.read(s->value, s->size & ~3u);
  if (!bytes) return std::unexpected(bytes.error());
  std::vector<std::uint32_t> words(bytes->size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = word_of(*bytes, i);
  FieldCode code = code_from_words(std::move(words), s->value, program.gp());
  // A borrowed pointer: the program must outlive the returned code wherever calls are looked up by
  // name.
  code.program = &program;
  return code;
}

// Returns the word index of each jal in rising order. The delay slot sits at index + 1, which is
// why the decoders resume at index + 2.
std::vector<std::size_t> calls_to(const FieldCode& code, std::uint32_t callee) {
  // A jal holds opcode 3 in its top six bits and the target's word number in the low 26, so callee
  // 0x00100200 gives 0x0C040080. The target's top four bits are not encoded and play no part in
  // the match.
  const std::uint32_t jal = 0x0C000000u | ((callee >> 2) & 0x03FFFFFFu);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < code.words.size(); ++i)
    if (code.words[i] == jal) out.push_back(i);
  return out;
}

Result<std::vector<std::size_t>> calls_to(const FieldCode& code, std::string_view callee) {
  // Code without a program counts as misuse by the caller and is fatal, whereas an unknown symbol
  // is returned as an ordinary error.
  if (!code.program) tovel::fatal("field: calls_to by name needs the code's program");
  const Symbol* s = find(*code.program, callee);
  if (!s) return std::unexpected(no_symbol(callee));
  return calls_to(code, s->value);
}

// Refuses a missing call and a repeated one alike, because callers use the index as a unique
// landmark in the function.
Result<std::size_t> one_call(std::span<const std::size_t> indices, std::string_view what) {
  if (indices.size() != 1) return std::unexpected(fmt::format("{}: found {}, expected 1", what, indices.size()));
  return indices[0];
}

Result<std::vector<std::optional<std::string>>> string_table(const Program& program, std::string_view symbol) {
  const Symbol* s = find(program, symbol);
  if (!s) return std::unexpected(no_symbol(symbol));
  std::vector<std::optional<std::string>> out;
  // The length comes from the symbol's size. NULL entries are kept as empty optionals, so a name's
  // index stays that of its pointer.
  for (std::uint32_t i = 0; i < s->size / 4; ++i) {
    auto pointer = program.read_u32(s->value + 4 * i);
    if (!pointer) return std::unexpected(pointer.error());
    auto name = optional_text_at(program, *pointer);
    if (!name) return std::unexpected(name.error());
    out.push_back(std::move(*name));
  }
  return out;
}

// Entries are eight bytes, address first and count second: entry 2 has its address at offset 16
// and its count at 20. The symbol's size is not consulted, so the caller must name a table of
// kFieldTypes entries.
Result<std::array<TablePair, kFieldTypes>> table_pairs(const Program& program, std::string_view symbol) {
  const Symbol* s = find(program, symbol);
  if (!s) return std::unexpected(no_symbol(symbol));
  std::array<TablePair, kFieldTypes> out{};
  for (std::uint32_t k = 0; k < kFieldTypes; ++k) {
    auto count = program.read_u32(s->value + 8 * k + 4);
    if (!count) return std::unexpected(count.error());
    const auto rows = static_cast<std::int32_t>(*count);
    // Callers cast the count to unsigned for their loops, where -1 would become over four billion
    // rows.
    if (rows < 0) return std::unexpected(fmt::format("{}[{}]: {} rows", symbol, k, rows));
    auto address = program.read_u32(s->value + 8 * k);
    if (!address) return std::unexpected(address.error());
    out[k] = {*address, rows};
  }
  return out;
}

// Writes a count and then that many names for each field type; an empty list is just a zero. An
// error can leave part of the lists in the blob, so the caller has to drop the blob on failure.
Result<void> push_name_lists(const Program& program, std::string_view symbol, Blob& blob) {
  auto pairs = table_pairs(program, symbol);
  if (!pairs) return std::unexpected(pairs.error());
  for (const TablePair& pair : *pairs) {
    placement::push_u32(blob, static_cast<std::uint32_t>(pair.count));
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(pair.count); ++j) {
      auto pointer = program.read_u32(pair.address + 4 * j);
      if (!pointer) return std::unexpected(pointer.error());
      auto name = name_at(program, *pointer, symbol);
      if (!name) return std::unexpected(name.error());
      placement::push_bytes(blob, *name);
    }
  }
  return {};
}

Result<std::string> name_at(const Program& program, std::uint32_t pointer, std::string_view what) {
  if (pointer == 0) return std::unexpected(fmt::format("{}: a NULL name", what));
  return text_at(program, pointer);
}

// The leading byte keeps an absent name (a lone 0) distinct from an empty one (1, then an empty
// string).
void push_optional_text(Blob& blob, const std::optional<std::string>& text) {
  le::put8(blob, text ? 1 : 0);
  if (text) placement::push_bytes(blob, *text);
}

// Writes while it reads, unlike push_object_row, so a NULL among the six required names fails with
// the start of the row already in the blob.
Result<void> push_background_row(const Program& program, std::uint32_t address, Blob& blob) {
  auto row = program.read(address, kBackgroundRow);
  if (!row) return std::unexpected(row.error());
  const std::string at = fmt::format("the background row at 0x{:08x}", address);
  auto first = optional_text_at(program, word_of(*row, 0));
  if (!first) return std::unexpected(first.error());
  push_optional_text(blob, *first);
  for (std::size_t i = 1; i <= 6; ++i) {
    auto name = name_at(program, word_of(*row, i), at);
    if (!name) return std::unexpected(name.error());
    placement::push_bytes(blob, *name);
  }
  // Words 7 to 12 pass through bit for bit, whatever type they hold.
  for (std::size_t i = 7; i < kBackgroundRow / 4; ++i) placement::push_u32(blob, word_of(*row, i));
  return {};
}

Result<void> push_backgrounds(const Program& program, Blob& blob) {
  auto back = string_table(program, "backqrs");
  if (!back) return std::unexpected(back.error());
  auto back2 = string_table(program, "backqrs2");
  if (!back2) return std::unexpected(back2.error());
  // Both lengths are settled before the first name is written, since the blob records neither.
  if (back->size() != kFieldTypes || back2->size() != kFieldTypes)
    return std::unexpected(fmt::format("backqrs has {} entries, backqrs2 {}", back->size(), back2->size()));
  // These names must exist, so they carry no presence byte; a NULL in backqrs2 is allowed and
  // takes the optional form below.
  for (const auto& name : *back) {
    if (!name) return std::unexpected("backqrs: a NULL name");
    placement::push_bytes(blob, *name);
  }
  for (const auto& name : *back2) push_optional_text(blob, name);
  for (std::string_view table : {"BGTBL", "BGTBL2"}) {
    auto pairs = table_pairs(program, table);
    if (!pairs) return std::unexpected(pairs.error());
    for (const TablePair& pair : *pairs) {
      placement::push_u32(blob, static_cast<std::uint32_t>(pair.count));
      for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(pair.count); ++r)
        if (auto row = push_background_row(program, pair.address + kBackgroundRow * r, blob); !row) return row;
    }
  }
  for (std::string_view lists : {"BgMatName", "BgMatName2"})
    if (auto pushed = push_name_lists(program, lists, blob); !pushed) return pushed;
  return {};
}

// Appends the sections back to back with no tags or offsets, so the order of the steps is the
// format and a reader has to follow it exactly. The first failure returns its error and the
// unfinished blob is dropped.
Result<Blob> generate(const Program& program) {
  Blob blob;
  const Symbol* number = find(program, "volumeNum");
  if (!number) return std::unexpected(no_symbol("volumeNum"));
  auto value = program.read_u32(number->value);
  if (!value) return std::unexpected(value.error());
  placement::push_u32(blob, *value);

  for (std::string_view table : {"fieldqrs", "fieldqrs2"}) {
    auto names = eleven_names(program, table);
    if (!names) return std::unexpected(names.error());
    for (const auto& name : *names) push_optional_text(blob, name);
  }
  for (std::string_view lists : {"BaseMeshName", "SmallMeshName"})
    if (auto pushed = push_name_lists(program, lists, blob); !pushed) return std::unexpected(pushed.error());
  if (auto pushed = push_object_tables(program, blob); !pushed) return std::unexpected(pushed.error());
  for (const auto& row : kInitDraws)
    for (std::uint16_t v : row) le::put16(blob, v);

  auto constants = world_constants(program);
  if (!constants) return std::unexpected(constants.error());
  // The decoded numbers must equal the expected set before they are written, so a program with
  // other values yields an error and no blob.
  if (auto checked = check_constants(*constants); !checked) return std::unexpected(checked.error());
  push_constants(blob, *constants);

  auto names = init_names(program);
  if (!names) return std::unexpected(names.error());
  placement::push_bytes(blob, names->first);
  placement::push_bytes(blob, names->second);

  auto root = distance_takes_root(program);
  if (!root) return std::unexpected(root.error());
  le::put8(blob, *root ? 1 : 0);

  auto cells = meshes(program);
  if (!cells) return std::unexpected(cells.error());
  // Per list a count, then three bytes per cell; row and column are byte-wrapped offsets from the
  // run's centre.
  for (const auto& list : *cells) {
    placement::push_u32(blob, static_cast<std::uint32_t>(list.size()));
    for (const Cell& c : list) {
      le::put8(blob, c.slot);
      le::put8(blob, c.row);
      le::put8(blob, c.column);
    }
  }
  if (auto pushed = push_backgrounds(program, blob); !pushed) return std::unexpected(pushed.error());

  auto lights = aurora(program);
  if (!lights) return std::unexpected(lights.error());
  placement::push_u32(blob, static_cast<std::uint32_t>(lights->size()));
  for (const std::string& name : *lights) placement::push_bytes(blob, name);
  return blob;
}

placement::GeneratorResult generate(std::uint8_t volume) {
  auto handle = volume::program(volume, "gcmn");
  // The next line dereferences handle without a test, so the code relies on this call not
  // returning.
  if (!handle) volume::unloaded(handle.error());
  auto blob = generate(**handle);
  if (!blob) return std::unexpected(blob.error());
  return std::optional<Blob>(std::move(*blob));
}

}  // namespace tovel::field

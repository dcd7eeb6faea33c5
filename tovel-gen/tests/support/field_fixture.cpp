/*
 * Makes a small executable whose globals and routines stand in for a program's field placement.
 * field_fixture() supplies default globals, carry_field_names() can replace their names with those
 * of a decoded table, and field_image() turns them into data bytes, code words and symbols, which
 * field_executable() wraps in an ELF. Data is laid out before code because the routines embed the
 * addresses of strings and tables. A routine whose maker is empty in the globals falls back to the
 * hand-assembled one here.
 */
#include "field_fixture.h"

#include <algorithm>
#include <tuple>

#include "data_segment.h"
#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/data/fatal.h"
#include "tovel/data/field.h"
#include "tovel/gen/elf.h"

namespace tovel::test {

namespace {

using namespace mips;
using namespace field_code;

// Code with labels: a branch names its target and is patched at the end.
class Asm {
 public:
  void op(std::uint32_t w) { words_.push_back(w); }
  // Remembers the index of the next word. A label may come before or after the branches to it, but
  // setting the same name twice keeps the later place.
  void label(int name) { labels_[name] = words_.size(); }
  // The word must come with a zero offset field, because done() ORs the distance into it.
  void branch(std::uint32_t w, int name) {
    fixups_.emplace_back(words_.size(), name);
    words_.push_back(w);
  }
  std::size_t here() const { return words_.size(); }
  std::vector<std::uint32_t> done() {
    // The distance is counted in words from the instruction after the branch. A branch at 10 to a
    // label at 14 gets 3, and one at 14 back to 10 gets -5, stored as 0xFFFB. A name that was
    // never set makes at() throw. The words are moved out afterwards, so call done() once.
    for (auto [at, name] : fixups_)
      words_[at] |= static_cast<std::uint32_t>(static_cast<std::int32_t>(labels_.at(name)) - static_cast<std::int32_t>(at) - 1) & 0xFFFF;
    return std::move(words_);
  }

 private:
  std::vector<std::uint32_t> words_;
  std::map<int, std::size_t> labels_;
  std::vector<std::pair<std::size_t, int>> fixups_;
};

// Leaves a 64-bit product in HI and LO; mfhi then fetches the upper half, which is how the
// divisions by a constant below work.
constexpr std::uint32_t mult(std::uint32_t rs, std::uint32_t rt) { return rtype(rs, rt, 0, 0, 0x18); }
constexpr std::uint32_t mfhi(std::uint32_t rd) { return rtype(0, 0, rd, 0, 0x10); }
constexpr std::uint32_t add_s(std::uint32_t fd, std::uint32_t fs, std::uint32_t ft) {
  return (17u << 26) | (16u << 21) | (ft << 16) | (fs << 11) | (fd << 6);
}
// Same coprocessor 1 single-precision encoding as add_s, whose function field is 0; setting bit 1
// selects multiplication.
constexpr std::uint32_t mul_s(std::uint32_t fd, std::uint32_t fs, std::uint32_t ft) { return add_s(fd, fs, ft) | 2; }

std::vector<std::uint32_t> init_code(const FieldAddresses& a) {
  std::vector<std::uint32_t> c = {daddu(kS0, kA0, kZero)};
  load_address(c, kV0, a.effect);
  c.push_back(nop());
  // Stores the effect string's address in the object passed in a0, kept in s0. The aurora table's
  // address is then used to load its first pointer.
  c.push_back(sw(kV0, 0x6154, kS0));
  load_address(c, kV1, a.aurora);
  c.push_back(lw(kA0, 0, kV1));
  c.push_back(jr(kRa));
  c.push_back(nop());
  return c;
}

std::vector<std::uint32_t> set_lake_code_of(const FieldAddresses& a, const std::string& animation) {
  std::vector<std::uint32_t> c;
  // The animation's address is left in a1 at the return. at() throws unless the string was listed
  // in the globals' `strings`, since that list is what fills `names`.
  load_address(c, kA1, a.names.at(animation));
  c.push_back(jr(kRa));
  c.push_back(nop());
  return c;
}

std::vector<std::uint32_t> set_lake_code(const FieldAddresses& a) { return set_lake_code_of(a, "ANM_LAKE"); }

std::vector<std::uint32_t> dist_code(const FieldAddresses&) {
  // Computes sqrt(2 * x * y) in f0 from the floats at a0 and a1: 2 and 4 give 8, then 16, then 4.
  // The square root sits in the delay slot of jr and so still runs before the return.
  return {lwc1(0, 0, kA0), lwc1(1, 0, kA1), mul_s(0, 0, 1), add_s(0, 0, 0), jr(kRa), sqrt_s(0, 0)};
}

// SetMESH2: index slots 3 and 1 (written in that order) and point slot 2 through the
// sub-objects the mesh object reaches, and a word left at 0x01100300 for the next call.
std::vector<std::uint32_t> set_mesh2_code(const FieldAddresses&) {
  // Index slot n is a halfword at 4 + 6n, so slots 3 and 1 are at 22 and 10. Point slot n is a
  // word at 4n, so slot 2 is at 8. t1 is reached through two loads from a0, and t2 and t3 are the
  // index and point arrays it refers to.
  return {lw(kT0, 0x4C, kA0),   lw(kT1, 8, kT0),       lw(kT2, 0x10, kT1),  lw(kT3, 0x18, kT1),
          addiu(kT5, kZero, 1700), sh(kT5, 4 + 18, kT2), addiu(kT5, kZero, 1619), sh(kT5, 4 + 6, kT2),
          addiu(kT6, kZero, 0x1516), sw(kT6, 8, kT3),  addiu(kT7, kZero, 0x1414), sw(kT7, 0x100, kT1),
          jr(kRa),              nop()};
}

// SetSmallMESH: point slot 0 from the word the first call left, point slot 5 from index
// slot 3 (its sentinel again after the reset), index slot 0 with 1700.
std::vector<std::uint32_t> set_small_mesh_code(const FieldAddresses&) {
  // Here the same kind of object is one load from a3. Offset 0x100 must match the one
  // set_mesh2_code writes, or the word left by the first call is not found. Index slot 3 is read
  // at 22 and point slot 5 written at 20.
  return {lw(kT1, 8, kA3),   lw(kT2, 0x10, kT1), lw(kT3, 0x18, kT1),  lw(kT7, 0x100, kT1),
          sw(kT7, 0, kT3),   lhu(kT5, 22, kT2),  sw(kT5, 20, kT3),    addiu(kT5, kZero, 1700),
          sh(kT5, 4, kT2),   jr(kRa),            nop()};
}

}  // namespace

std::vector<std::uint32_t> generate_code(std::uint32_t code_base) {
  // The callee constants assume code starting at kSetDungeonEnter, and jal encodes an absolute
  // target, so calls are moved along with the code. For a base of 0x00200000 the shift is
  // 0x00100000 and SetLake is called at 0x00200100. Branches are relative and need no shift.
  const auto jal = [shift = code_base - kSetDungeonEnter](std::uint32_t callee) { return mips::jal(callee + shift); };
  Asm a;
  enum { kReturn = 1, kLake, kEnd7, kEnd1, kP0, kP1, kPEnd, kG0, kG1, kG2, kHills, kLoop1, kLoop2, kNoTree };
  a.op(addiu(kSp, kSp, -64));
  // s1 keeps the object for the rest of the routine, since a0 is reloaded for the calls below.
  a.op(daddu(kS1, kA0, kZero));
  // If a1 equals one of these values, the branch jumps past the SetDungeonEnter call.
  for (std::int32_t v : {113, 112, 111, 110, 109, 82, 81, 80, 79, 78, 57, 56, 55, 54, 53, 42, 41, 40, 39, 28}) {
    a.op(addiu(kT0, kZero, v));
    a.branch(beq(kA1, kT0, 0), kReturn);
  }
  a.op(jal(kSetDungeonEnter));
  a.op(nop());
  a.op(nop());  // a zero word the return point skips
  a.label(kReturn);
  // A match and a miss both arrive at kLake, which follows directly, so these comparisons
  // contribute their constants and not a choice of path.
  for (std::int32_t v : {10, 2, 3, 9, 8}) {
    a.op(addiu(kT0, kZero, v));
    a.branch(beq(kA2, kT0, 0), kLake);
  }
  a.label(kLake);
  a.op(addu(kA0, kS1, kZero));
  a.op(jal(kSetLake));
  a.op(nop());
  // The counts, one store to each offset and a second one to offset 0 that is ignored.
  for (auto [v, off] : std::initializer_list<std::pair<std::int32_t, std::int32_t>>{{20, 0}, {35, 4}, {30, 8}, {35, 12}, {99, 0}}) {
    a.op(addiu(kV0, kZero, v));
    a.op(sw(kV0, off, kS1));
  }
  a.op(sw(kV0, 16, kS1));
  // v1 must survive the next block, because the comparison with 1 reads it again; the arithmetic
  // in between uses just v0 and at.
  a.op(lw(kV1, 16, kS1));
  // Field type 7 halves keys 1 and 4 and takes a third of key 3; type 1 a sixth of key 4.
  a.op(addiu(kT0, kZero, 7));
  a.branch(bne(kV1, kT0, 0), kEnd7);
  a.op(nop());
  a.op(lw(kV0, 0, kS1));
  a.op(sra(kV0, kV0, 1));
  a.op(sw(kV0, 0, kS1));
  a.op(lw(kV0, 4, kS1));
  // 0x55555556 is (2^32 + 2) / 3, so the upper half of the product is the value divided by three,
  // rounded down: 35 gives 11. This form has no sign correction and suits counts that are not
  // negative.
  a.op(lui(kAt, 0x5555));
  a.op(ori(kAt, kAt, 0x5556));
  a.op(mult(kV0, kAt));
  a.op(mfhi(kV0));
  a.op(sw(kV0, 4, kS1));
  a.op(lw(kV0, 12, kS1));
  a.op(sra(kV0, kV0, 2));
  a.op(sra(kV0, kV0, 1));
  a.op(sw(kV0, 12, kS1));
  a.label(kEnd7);
  a.op(addiu(kT0, kZero, 1));
  a.branch(bne(kV1, kT0, 0), kEnd1);
  a.op(nop());
  a.op(lw(kV0, 12, kS1));
  // 0x2AAAAAAB is (2^32 + 2) / 6, so by the same method 35 gives 5.
  a.op(lui(kAt, 0x2AAA));
  a.op(ori(kAt, kAt, 0xAAAB));
  a.op(mult(kV0, kAt));
  a.op(mfhi(kV0));
  a.op(sw(kV0, 12, kS1));
  a.label(kEnd1);
  // The percentages: 1.0 by default (lui alone), 0.8 for 0 and 0.9 for 1.
  a.op(lui(kAt, 0x3F80));
  // f20 is set before the tests, so a word at offset 20 other than 0 or 1 keeps this default.
  a.op(mtc1(kAt, 20));
  a.op(lw(kV1, 20, kS1));
  a.branch(beq(kV1, kZero, 0), kP0);
  a.op(nop());
  a.op(addiu(kT0, kZero, 1));
  a.branch(beq(kV1, kT0, 0), kP1);
  a.op(nop());
  a.branch(b(0), kPEnd);
  a.op(nop());
  a.label(kP0);
  // Unlike 1.0, this float has a nonzero lower half, so it takes lui and ori: 0x3F4CCCCD is the
  // single nearest 0.8.
  a.op(lui(kAt, 0x3F4C));
  a.op(ori(kAt, kAt, 0xCCCD));
  a.op(mtc1(kAt, 20));
  a.branch(b(0), kPEnd);
  a.op(nop());
  a.label(kP1);
  a.op(lui(kAt, 0x3F66));
  a.op(ori(kAt, kAt, 0x6666));
  a.op(mtc1(kAt, 20));
  a.label(kPEnd);
  a.op(jal(kInitQuad));
  a.op(nop());
  // Hills by ground kind in a3: the second loop's count in s2, the first's in s3.
  a.branch(beq(kA3, kZero, 0), kG0);
  a.op(nop());
  a.op(addiu(kT0, kZero, 1));
  a.branch(beq(kA3, kT0, 0), kG1);
  a.op(nop());
  a.op(addiu(kT0, kZero, 2));
  a.branch(beq(kA3, kT0, 0), kG2);
  a.op(nop());
  // A kind outside 0 to 2 takes none of the branches and falls into the first block, the one for
  // kind 0, with a count of 3.
  const std::array<std::pair<int, std::int32_t>, 3> grounds = {{{kG0, 3}, {kG1, 5}, {kG2, 8}}};
  for (auto [label, count] : grounds) {
    a.label(label);
    a.op(addiu(kS2, kZero, count));
    // The first loop's count is not a constant: it is whatever v0 holds after the InitQuad call.
    a.op(daddu(kS3, kV0, kZero));
    a.branch(b(0), kHills);
    a.op(nop());
  }
  a.label(kHills);
  // The large hills, counted in s3, then the small ones, counted in s2.
  for (auto [loop, second, counter] : {std::tuple{kLoop1, 20, kS3}, std::tuple{kLoop2, 10, kS2}}) {
    // The test is at the bottom, so the body runs at least once and the counter must start above
    // zero. The two loops differ in the amount added to v0 for a1, 20 or 10, and in their counter
    // register.
    a.label(loop);
    a.op(addiu(kA0, kZero, 10));
    a.op(addiu(kA1, kV0, second));
    a.op(jal(kMakeHill));
    a.op(nop());
    a.op(addiu(counter, counter, -1));
    a.branch(bne(counter, kZero, 0), loop);
    a.op(nop());
  }
  a.op(jal(kSetBaseObject));
  a.op(nop());
  a.op(addiu(kT0, kZero, 1));
  a.branch(bne(kA2, kT0, 0), kNoTree);
  a.op(nop());
  a.op(jal(kSetTreeObject));
  a.op(nop());
  a.label(kNoTree);
  a.op(jr(kRa));
  // In the delay slot of jr, so the 64 bytes taken at the start are given back before the caller
  // resumes.
  a.op(addiu(kSp, kSp, 64));
  return a.done();
}

FieldGlobals field_fixture() {
  FieldGlobals g;
  for (int k = 0; k < 11; ++k) {
    // Type 4 has a null pointer here, and fieldqrs2 has names just for types 0, 3, 6 and 9, so the
    // tables mix present and null entries.
    g.fieldqrs.push_back(k == 4 ? std::nullopt : std::optional<std::string>("FIELD" + std::to_string(k) + ".QRS"));
    g.fieldqrs2.push_back(k % 3 == 0 ? std::optional<std::string>("FLD2_" + std::to_string(k)) : std::nullopt);
    g.backqrs.push_back("BACK" + std::to_string(k));
    g.backqrs2.push_back(k == 2 ? std::optional<std::string>("BACK2_2") : std::nullopt);
    g.base_mesh[k] = {"base" + std::to_string(k)};
    if (k == 1) g.small_mesh[k] = {"small_a", "small_b"};
    g.bg_mat[k] = {"mat" + std::to_string(k)};
  }
  g.bg_mat2[10] = {"mat2_x", "mat2_y"};
  g.arrays = {
      {{.first = "MODEL_A", .second = "rock", .type = 3, .size_a = 2, .size_b = 1, .rotflag = 255, .value = 6},
       {.second = "bush", .type = 1, .size_a = 0, .size_b = 4, .rotflag = 1, .value = 0xFFFFFFFF}},
      {},
      {{.first = "MODEL_T", .second = "tree", .type = 2, .size_a = 1, .size_b = 1, .rotflag = 0, .value = 2}},
  };
  // Every table uses array 0 except Lake (the empty array) and Tree (array 2 for types 5-10).
  for (auto& table : g.tables) table.fill({0, std::nullopt});
  // These fills must follow the general one, which would overwrite them. No explicit count means
  // the array's length, so the entries get 2, 0 or 1 objects for arrays 0, 1 and 2.
  g.tables[1].fill({1, std::nullopt});
  for (int k = 5; k < 11; ++k) g.tables[5][k] = {2, std::nullopt};
  g.bgtbl[0] = {{.first = std::nullopt, .names = {"n1", "n2", "n3", "n4", "n5", "n6"}, .values = {1, 2, 3, 0xFFFFFFFE, 5, 6}}};
  g.bgtbl2[3] = {{.first = "BGFIRST", .names = {"a", "b", "c", "d", "e", "f"}, .values = {7, 8, 9, 10, 11, 12}},
                 {.first = std::nullopt, .names = {"g", "h", "i", "j", "k", "l"}, .values = {}}};
  g.aurora = {"CMP_aurora_a", "aur_b", "aur_c", "aur_d", "aur_e", "aur_f"};
  // "ANM_LAKE" has to be here as long as the default SetLake is used, because set_lake_code()
  // looks its address up by name.
  g.strings = {"ANM_LAKE", "ANM_OTHER", "ANM"};
  return g;
}

void carry_field_names(FieldGlobals& g, const FieldTable& t) {
  // Copies the view into a string the globals own, and keeps a null name distinct from an empty
  // one.
  const auto text = [](std::optional<std::string_view> v) -> std::optional<std::string> {
    if (!v) return std::nullopt;
    return std::string(*v);
  };
  const auto names = [](const std::vector<std::string_view>& list) {
    return std::vector<std::string>(list.begin(), list.end());
  };
  // These four are filled by push_back, so without clearing the new names would land behind the
  // old ones; the other per-type lists are assigned by index.
  g.fieldqrs.clear();
  g.fieldqrs2.clear();
  g.backqrs.clear();
  g.backqrs2.clear();
  for (std::size_t k = 0; k < kFieldTypes; ++k) {
    g.fieldqrs.push_back(text(t.fieldqrs[k]));
    g.fieldqrs2.push_back(text(t.fieldqrs2[k]));
    g.base_mesh[k] = names(t.base_mesh_names[k]);
    g.small_mesh[k] = names(t.small_mesh_names[k]);
    g.bg_mat[k] = names(t.back.bg_mat_names[k]);
    g.bg_mat2[k] = names(t.back.bg_mat_names2[k]);
    g.backqrs.push_back(std::string(t.back.backqrs[k]));
    g.backqrs2.push_back(text(t.back.backqrs2[k]));
    for (const auto& [rows, out] : {std::pair{&t.back.bgtbl[k], &g.bgtbl[k]}, std::pair{&t.back.bgtbl2[k], &g.bgtbl2[k]}}) {
      out->clear();
      for (const BgRow& r : *rows) {
        FieldBackgroundRow row{text(r.name), {}, {}};
        for (std::size_t i = 0; i < 6; ++i) {
          row.names[i] = std::string(r.texts[i]);
          row.values[i] = static_cast<std::uint32_t>(r.values[i]);
        }
        out->push_back(std::move(row));
      }
    }
  }
  // Each set's table is one of the object tables, named by its place among them.
  g.arrays.clear();
  // The arrays keep the order of object_tables, so a position in one is valid in the other; the
  // index computed below relies on this.
  for (const ObjectList& list : t.object_tables) {
    std::vector<FieldObjectWords> rows;
    for (const FieldObject& o : list)
      rows.push_back({text(o.model), std::string(o.name), o.object_type, static_cast<std::uint32_t>(o.extent_a),
                      static_cast<std::uint32_t>(o.extent_b), o.code, static_cast<std::uint32_t>(o.flags)});
    g.arrays.push_back(std::move(rows));
  }
  // The order must match the table names in field_image(): Enter, Lake, Key, Sub, Base, Tree.
  const std::array<const ObjectTableSet*, 6> sets = {&t.enter_objects, &t.lake_objects, &t.key_objects,
                                                     &t.sub_objects,   &t.base_objects, &t.tree_objects};
  for (std::size_t s = 0; s < sets.size(); ++s)
    for (std::size_t k = 0; k < kFieldTypes; ++k) {
      // A set's list is identified by its address, not its contents: a pointer two elements past
      // data() becomes array 2. Null, or a pointer from elsewhere, ends in fatal().
      const ObjectList* list = sets[s]->tables[k];
      if (list == nullptr || list < t.object_tables.data() || list >= t.object_tables.data() + t.object_tables.size())
        fatal("field globals: a set's table is none of the object tables");
      g.tables[s][k] = {static_cast<std::size_t>(list - t.object_tables.data()), std::nullopt};
    }
  g.effect = std::string(t.effqrs[0]);
  const std::string lake(t.effqrs[1]);
  // Listing the string gives it an address in the image, without which set_lake_code_of() would
  // throw. The maker captures its own copy because it runs later, inside field_image().
  g.strings.push_back(lake);
  g.set_lake = [lake](const FieldAddresses& a) { return set_lake_code_of(a, lake); };
  if (!t.back.aurora.empty()) g.aurora.assign(t.back.aurora.begin(), t.back.aurora.end());
  g.volume_num = t.volume_num;
}

FieldImage field_image(const FieldGlobals& g, std::uint32_t data_base, std::uint32_t code_base) {
  DataSegment d(data_base);
  std::vector<FieldSymbol> syms;
  // Leaving a symbol out does not remove its bytes, so the addresses of everything else are the
  // same with or without it.
  const auto keep = [&](std::string name, std::uint32_t address, std::uint32_t size, bool function = false) {
    if (std::ranges::find(g.missing, name) == g.missing.end()) syms.push_back({std::move(name), address, size, function});
  };
  const auto pointers = [&](const std::vector<std::optional<std::string>>& names) {
    std::vector<std::uint32_t> at;
    for (const auto& n : names) at.push_back(d.text(n));
    return at;
  };
  const auto table = [&](std::string name, const std::vector<std::optional<std::string>>& names) {
    // The strings go first and the start address is taken afterwards, so nothing text() writes can
    // fall between the table's words.
    const auto at = pointers(names);
    const std::uint32_t start = d.at();
    for (std::uint32_t p : at) d.u32(p);
    keep(std::move(name), start, static_cast<std::uint32_t>(4 * at.size()));
  };
  const auto name_lists = [&](std::string name, const std::array<std::vector<std::string>, 11>& lists) {
    std::array<std::uint32_t, 11> arrays{};
    for (int k = 0; k < 11; ++k) {
      std::vector<std::optional<std::string>> names(lists[k].begin(), lists[k].end());
      const auto at = pointers(names);
      // An empty list takes the address of whatever comes next, with a count of 0.
      arrays[k] = d.at();
      for (std::uint32_t p : at) d.u32(p);
    }
    const std::uint32_t start = d.at();
    for (int k = 0; k < 11; ++k) {
      d.u32(arrays[k]);
      d.u32(static_cast<std::uint32_t>(lists[k].size()));
    }
    // Eleven pairs of a pointer and a count, 8 bytes each, make 88; the object and background
    // tables below have the same shape.
    keep(std::move(name), start, 88);
  };

  const std::uint32_t number = d.at();
  d.u32(g.volume_num);
  keep("volumeNum", number, 4);
  table("fieldqrs", g.fieldqrs);
  table("fieldqrs2", g.fieldqrs2);
  name_lists("BaseMeshName", g.base_mesh);
  name_lists("SmallMeshName", g.small_mesh);

  std::vector<std::uint32_t> array_at;
  for (const auto& rows : g.arrays) {
    std::vector<std::array<std::uint32_t, 2>> names;
    for (const auto& r : rows) names.push_back({d.text(r.first), d.text(r.second)});
    array_at.push_back(d.at());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      // Seven words a row, 28 bytes, so the fixture's two-row array takes 56.
      for (std::uint32_t w : {names[i][0], names[i][1], r.type, r.size_a, r.size_b, r.rotflag, r.value}) d.u32(w);
    }
    if (rows.empty()) d.u32(0);  // an empty array still has an address of its own
  }
  const std::array<const char*, 6> object_tables = {"EnterObjTABLE", "LakeObjTABLE", "KeyObjTABLE",
                                                    "SubObjTABLE",   "BaseObjTABLE", "TreeObjTABLE"};
  for (std::size_t t = 0; t < 6; ++t) {
    const std::uint32_t start = d.at();
    for (const auto& [array, count] : g.tables[t]) {
      d.u32(array_at[array]);
      // An explicit count is written as given and may differ from the array's length: a count of 5
      // on a two-row array is stored as 5.
      d.u32(static_cast<std::uint32_t>(count.value_or(static_cast<std::int32_t>(g.arrays[array].size()))));
    }
    keep(object_tables[t], start, 88);
  }

  table("backqrs", g.backqrs);
  table("backqrs2", g.backqrs2);
  for (const auto& [name, rows] : {std::pair{"BGTBL", &g.bgtbl}, std::pair{"BGTBL2", &g.bgtbl2}}) {
    std::array<std::uint32_t, 11> at{};
    for (int k = 0; k < 11; ++k) {
      std::vector<std::array<std::uint32_t, 7>> names;
      for (const auto& r : (*rows)[k]) {
        // Slot 0 is the row's own name and slots 1 to 6 its texts. With the six values after them
        // a row is 13 words, 52 bytes.
        std::array<std::uint32_t, 7> n{d.text(r.first)};
        for (int i = 0; i < 6; ++i) n[i + 1] = d.text(r.names[i]);
        names.push_back(n);
      }
      at[k] = d.at();
      for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::uint32_t w : names[i]) d.u32(w);
        for (std::uint32_t w : (*rows)[k][i].values) d.u32(w);
      }
    }
    const std::uint32_t start = d.at();
    for (int k = 0; k < 11; ++k) {
      d.u32(at[k]);
      d.u32(static_cast<std::uint32_t>((*rows)[k].size()));
    }
    keep(name, start, 88);
  }
  name_lists("BgMatName", g.bg_mat);
  name_lists("BgMatName2", g.bg_mat2);

  // Filled completely before any maker runs, since the routines build these addresses into their
  // instructions.
  FieldAddresses addresses;
  addresses.effect = d.text(g.effect);
  const auto aurora_names = pointers(g.aurora);
  addresses.aurora = d.at();
  for (std::uint32_t p : aurora_names) d.u32(p);
  for (const std::string& s : g.strings) addresses.names[s] = d.text(s);
  for (int i = 0; i < 16; ++i) d.u32(0);  // names are read 64 bytes at a time
  std::vector<std::uint8_t> data = d.take();

  // The code: callee stubs, then each routine at its place.
  std::vector<std::uint32_t> code((kEnd - kSetDungeonEnter) / 4, 0);
  // Generate, at 0x00101000, starts at word 1024, and its symbol is code_base + 0x1000. Routines
  // go by address, not by length, so a custom one must fit before the next address or the two
  // overlap.
  const auto place = [&](std::string name, std::uint32_t at, const std::vector<std::uint32_t>& words) {
    std::ranges::copy(words, code.begin() + (at - kSetDungeonEnter) / 4);
    keep(std::move(name), at - kSetDungeonEnter + code_base, static_cast<std::uint32_t>(4 * words.size()), true);
  };
  // Two words are 8 bytes, exactly the spacing from InitQuad to SetBaseObject, SetTreeObject and
  // MakeHill.
  const std::vector<std::uint32_t> stub = {jr(kRa), nop()};
  place("SetDungeonEnter__5WORLDFiP13FOBJECT_TABLE", kSetDungeonEnter, stub);
  place("InitQuad__5FIELDFv", kInitQuad, stub);
  place("SetBaseObject__5WORLDFP13FOBJECT_TABLEi", kSetBaseObject, stub);
  place("SetTreeObject_B__5WORLDFP13FOBJECT_TABLEi", kSetTreeObject, stub);
  place("MakeHill__5WORLDFi", kMakeHill, stub);
  const auto make = [&](const CodeMaker& maker, auto fallback) { return maker ? maker(addresses) : fallback(addresses); };
  place("SetLake__5WORLDFP13FOBJECT_TABLE", kSetLake, make(g.set_lake, set_lake_code));
  // Wrapped in a lambda to pass code_base on; the default argument would aim the calls at the
  // unmoved addresses.
  place("Generate__5WORLDFv", kGenerate,
        make(g.generate, [&](const FieldAddresses&) { return generate_code(code_base); }));
  place("Init__5WORLDFv", kInit, make(g.init, init_code));
  place("qrGetDist__FPfPf", kDist, make(g.dist, dist_code));
  place("SetMESH2__10FIELD_MESHFiiii", kSetMesh2, make(g.set_mesh2, set_mesh2_code));
  place("SetSmallMESH__5FIELDFiiP7qrModel", kSetSmallMesh, make(g.set_small_mesh, set_small_mesh_code));

  FieldImage out{std::move(data), {}, std::move(syms)};
  for (std::uint32_t w : code) le::put32(out.code, w);
  return out;
}

std::vector<std::uint8_t> field_executable(const FieldGlobals& g) {
  constexpr std::uint32_t kData = 0x00300000;
  FieldImage image = field_image(g, kData, kSetDungeonEnter);
  ElfBuilder elf;
  const auto main = elf.add_section("main", kSetDungeonEnter, std::move(image.code));
  const auto dsec = elf.add_section(".data", kData, std::move(image.data), elf::kShfAlloc | elf::kShfWrite);
  // One segment over both sections would store the distance between them, about 2 MB, as zeros in
  // the file.
  elf.add_segment({main});
  elf.add_segment({dsec});
  elf.set_entry(kSetDungeonEnter);
  for (const FieldSymbol& s : image.symbols)
    elf.add_symbol(s.name, s.address, s.size, s.function ? main : dsec, s.function ? elf::kSttFunc : elf::kSttObject);
  return elf.build();
}

}  // namespace tovel::test

// The numbers WORLD::Generate keeps in its code rather than in tables, recovered from its
// instructions: which tested values skip the dungeon entrance or set the lake and trees,
// the object counts and their divisors, the object percentages and the hills.
#include <fmt/format.h>

#include "tovel/gen/codescan.h"
#include "tovel/gen/placement/field.h"

namespace tovel::field {

namespace {

using mips::imm;
using mips::opcode;
using mips::rs;
using mips::rt;
using mips::simm;

constexpr std::uint32_t rd(std::uint32_t w) { return (w >> 11) & 31; }
constexpr std::uint32_t funct(std::uint32_t w) { return w & 63; }
constexpr std::uint32_t kOpOri = 13, kOpLw = 0x23, kOpSw = 0x2B, kOpBeq = 4;
constexpr std::uint32_t kA0 = 4, kA1 = 5, kV0 = 2;

// Loading a small constant is an addiu from the zero register.
bool is_li(std::uint32_t w) { return opcode(w) == mips::kOpAddiu && rs(w) == 0; }
// The range fixes the opcode and the move-to-FPU form and leaves the registers free. For such a
// word rd gives the floating-point register.
bool is_mtc1(std::uint32_t w) { return w >= 0x44800000u && w <= 0x449FFFFFu; }

std::uint32_t address_of(const FieldCode& code, std::size_t i) { return code.address + 4 * static_cast<std::uint32_t>(i); }

// The instruction index of an address inside the function (or at its very end when
// `end_ok`); a target before the function, past it or between words gives none.
std::optional<std::size_t> index_of(const FieldCode& code, std::uint32_t target, bool end_ok = false) {
  // The subtraction wraps when the target lies before the function, so offset is used only after
  // the compare on the next line. With code at 0x1000 and ten words, 0x1028 gives index 10,
  // accepted only with end_ok.
  const std::uint64_t offset = std::uint64_t{target} - code.address;
  if (target < code.address || offset % 4 != 0) return std::nullopt;
  const std::uint64_t i = offset / 4;
  if (i > code.words.size() || (i == code.words.size() && !end_ok)) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// The counts key of an object store's offset (0, 4, 8, 12), none for any other.
std::optional<std::uint32_t> count_key(std::uint32_t w, std::uint32_t object) {
  if (opcode(w) != kOpSw || rs(w) != object) return std::nullopt;
  // Offsets 4 and 8 map to keys 3 and 2, so the keys do not follow the order of the fields.
  switch (imm(w)) {
    case 0: return 1;
    case 4: return 3;
    case 8: return 2;
    case 12: return 4;
    default: return std::nullopt;
  }
}

using Pair = std::pair<std::uint32_t, std::uint32_t>;

std::string list_form(const std::vector<std::int32_t>& values) { return fmt::format("[{}]", fmt::join(values, ", ")); }
std::string pair_form(const Pair& p) { return fmt::format("({}, {})", p.first, p.second); }

// The counts the generator stores into its object after the lake call; the index of the
// lw that ends them.
Result<std::size_t> decode_counts(const FieldCode& code, std::size_t from, std::uint32_t object,
                                  std::map<std::uint32_t, std::int32_t>& counts) {
  // Last constant loaded into each register. Loading 20 into a register and storing it at offset 0
  // of the object records counts[1] = 20. Other kinds of write to a register are not tracked.
  std::map<std::uint32_t, std::int32_t> regs;
  for (std::size_t i = from; i < code.words.size(); ++i) {
    const std::uint32_t w = code.words[i];
    // The returned index is where the divisor and percentage scans begin.
    if (opcode(w) == kOpLw && rs(w) == object && imm(w) == 16) return i;
    if (is_li(w)) {
      // Stores count only the first time a key is seen, so a later store to the same field does
      // not replace its count.
      regs[rt(w)] = simm(w);
    } else if (auto key = count_key(w, object); key && !counts.contains(*key)) {
      auto value = regs.find(rt(w));
      if (value == regs.end()) return std::unexpected(fmt::format("count at +{} from an unknown register", imm(w)));
      counts[*key] = value->second;
    }
  }
  return std::unexpected("the counts run off Generate's end");
}

Result<std::vector<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>>> decode_divide(const FieldCode& code,
                                                                                      std::size_t s, std::size_t q,
                                                                                      std::uint32_t object) {
  std::vector<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>> out;
  for (const Branch& b : branches(code, s, q)) {
    // Kind 1 is a bne, whose fall-through path runs when the tested value equals the constant. The
    // words between it and its target are therefore the code for that value.
    if (b.kind != 1 || b.constant >= 11) continue;
    auto end = index_of(code, b.target, true);
    if (!end) continue;
    std::uint32_t pending = 0;
    // The record's index is that of the constant load, with the bne after it, so + 2 starts at the
    // delay slot.
    for (std::size_t i = b.index + 2; i < *end; ++i) {
      const std::uint32_t w = code.words[i];
      // Matches an arithmetic right shift by one bit (shift amount 1, function 3), taken as a
      // division by two.
      if (opcode(w) == 0 && (w & 0x7FF) == 0x43) {
        pending = 2;
      } else if (opcode(w) == kOpOri && opcode(code.words[i - 1]) == mips::kOpLui) {
        // Division by a constant is done as a multiplication that keeps the high word: 0x55555556
        // is about 2^32 / 3 and 0x2AAAAAAB about 2^32 / 6. For 35 the first gives 11. Any other
        // pair of halves is an error, so an unknown divisor is not passed over.
        const std::uint32_t magic = (imm(code.words[i - 1]) << 16) | imm(w);
        if (magic == 0x55555556u) pending = 3;
        else if (magic == 0x2AAAAAABu) pending = 6;
        else return std::unexpected(fmt::format("magic 0x{:08x}", magic));
      } else if (auto key = count_key(w, object)) {
        // The divisor belongs to the next count store and is cleared by it; a store with no
        // divisor pending is ignored.
        if (pending) out.emplace_back(b.constant, *key, pending);
        pending = 0;
      }
    }
  }
  return out;
}

Result<std::array<std::uint32_t, 3>> decode_percent(const FieldCode& code, std::size_t s, std::size_t q) {
  // Register 20 is assumed unless a lui directly followed by a move to the FPU shows another one;
  // the first such pair decides.
  std::uint32_t fp = 20;
  for (std::size_t k = s + 1; k < q; ++k)
    if (is_mtc1(code.words[k]) && opcode(code.words[k - 1]) == mips::kOpLui) {
      fp = rd(code.words[k]);
      break;
    }
  std::optional<std::uint32_t> fallback;
  std::size_t j = s;
  // Stops at the first lui that leads to a float in the chosen register. That value is the
  // fallback, and j then marks where the search for branches starts.
  for (; j < q; ++j)
    if (opcode(code.words[j]) == mips::kOpLui && (fallback = float_at(code, fp, j))) break;
  if (!fallback) return std::unexpected("no `object` percentage");
  std::map<std::int32_t, std::uint32_t> table;
  // A tested constant whose branch target loads the same float register gets that value. If a
  // constant is tested more than once, the last match stands.
  for (const Branch& b : branches(code, j, q))
    if (auto t = index_of(code, b.target))
      if (auto v = float_at(code, fp, *t)) table[b.constant] = *v;
  // Constants 0 and 1 may lack a branch of their own and then share the fallback, which also fills
  // the third place.
  const auto entry = [&](std::int32_t c) { return table.contains(c) ? table[c] : *fallback; };
  return std::array<std::uint32_t, 3>{entry(0), entry(1), *fallback};
}

// In by_ground the first number is the count for the small hills' loop and the second that for the
// large hills' loop, so {3, 1} means three small and one large.
struct Hills {
  std::array<Pair, 3> by_ground;
  Pair large, small;
};

// Needs at least two calls, since the first two supply the counters c0 and c1; world_constants
// checks that before calling.
Result<Hills> decode_hills(const FieldCode& code, const std::vector<std::size_t>& calls) {
  std::vector<std::uint32_t> counters;
  for (std::size_t c : calls) {
    std::optional<std::uint32_t> counter;
    // A loop counts down by adding -1 (0xFFFF) soon after its call, so the register changed there
    // within seven words is the counter.
    for (std::size_t i = c + 1; i <= c + 7 && i < code.words.size() && !counter; ++i)
      if (opcode(code.words[i]) == mips::kOpAddiu && imm(code.words[i]) == 0xFFFF) counter = rt(code.words[i]);
    if (!counter) return std::unexpected("a MakeHill loop without its counter");
    counters.push_back(*counter);
  }
  const std::uint32_t c0 = counters[0], c1 = counters[1];

  std::map<std::int32_t, Pair> table;
  // The branches before the first call choose the counts. Each target is followed until two
  // registers have values, and it makes an entry only if those are both counters.
  for (const Branch& b : branches(code, 0, calls[0])) {
    auto from = index_of(code, b.target);
    if (!from) continue;
    std::map<std::uint32_t, std::int32_t> values;
    // A counter may be copied from $v0 instead of loaded; such a copy is read as the value 1, and
    // a copy from any other register is an error.
    const std::map<std::uint32_t, std::int32_t> copies = {{kV0, 1}};
    for (std::size_t i = *from; i < calls[0] && values.size() < 2; ++i) {
      const std::uint32_t w = code.words[i];
      if (is_li(w)) {
        values[rt(w)] = simm(w);
      } else if (opcode(w) == 0 && funct(w) == 0x2D && rt(w) == 0 && (rd(w) == c0 || rd(w) == c1)) {
        auto copy = copies.find(rs(w));
        if (copy == copies.end()) return std::unexpected("a hill count from an unknown register");
        values[rd(w)] = copy->second;
      }
    }
    if (values.contains(c0) && values.contains(c1))
      table[b.constant] = {static_cast<std::uint32_t>(values[c1]), static_cast<std::uint32_t>(values[c0])};
  }
  Hills out;
  std::array<std::optional<Pair>, 3> found;
  // Grounds 0, 1 and 2 must each have an entry; the error shows which were found.
  for (std::int32_t g = 0; g < 3; ++g)
    if (table.contains(g)) found[g] = table[g];
  if (!found[0] || !found[1] || !found[2]) {
    std::vector<std::string> forms;
    for (const auto& f : found) forms.push_back(f ? fmt::format("Some({})", pair_form(*f)) : "None");
    return std::unexpected(fmt::format("hills by ground: [{}]", fmt::join(forms, ", ")));
  }
  for (std::size_t g = 0; g < 3; ++g) out.by_ground[g] = *found[g];

  std::map<bool, Pair> sizes;
  for (std::size_t n = 0; n < calls.size(); ++n) {
    const std::size_t c = calls[n];
    if (c == 0) return std::unexpected("a MakeHill call without its size");
    std::optional<std::uint32_t> first, second;
    // Looks back over at most eight words, starting at 0 near the function's beginning. The last
    // match before the call wins for both numbers: the constant loaded into $a0 and the amount
    // added to $v0 to form $a1.
    for (std::size_t i = c >= 8 ? c - 8 : 0; i < c; ++i) {
      const std::uint32_t w = code.words[i];
      if (opcode(w) != mips::kOpAddiu) continue;
      if (rs(w) == 0 && rt(w) == kA0) first = static_cast<std::uint32_t>(simm(w));
      if (rs(w) == kV0 && rt(w) == kA1) second = static_cast<std::uint32_t>(simm(w));
    }
    if (!first || !second) return std::unexpected("a MakeHill call without its size");
    // The first loop's counter marks the large size, and a call with any other counter sets the
    // small one. Both must turn up below.
    sizes[counters[n] == c0] = {*first, *second};
  }
  if (!sizes.contains(true)) return std::unexpected("no large hill size");
  if (!sizes.contains(false)) return std::unexpected("no small hill size");
  out.large = sizes[true];
  out.small = sizes[false];
  return out;
}

}  // namespace

// Lists the tests of a value against a constant. Kind 0 is beq and 1 is bne, both indexed at the
// constant's load; kind 2 is a test against zero, indexed at the branch itself. Callers that step
// past the branch have to allow for this.
std::vector<Branch> branches(const FieldCode& code, std::size_t first, std::size_t end) {
  std::vector<Branch> out;
  end = std::min(end, code.words.size());
  for (std::size_t i = first; i < end; ++i) {
    const std::uint32_t w = code.words[i];
    // The displacement counts words from the delay slot. A branch at 0x1008 with 3 goes to 0x1018;
    // with -1, the unsigned sum wraps back to 0x1008.
    const std::uint32_t offset = 4 * static_cast<std::uint32_t>(simm(w));
    if (opcode(w) == kOpBeq && rt(w) == 0 && rs(w) != 0) {
      out.push_back({static_cast<std::uint32_t>(i), 0, 2, address_of(code, i) + 4 + offset});
    } else if (is_li(w) && i + 1 < end) {
      // Only a branch directly after the load is paired with it, and the pair must lie wholly
      // before end.
      const std::uint32_t b = code.words[i + 1];
      const bool compare = b >= 0x10000000u && b <= 0x17FFFFFFu;
      // The last condition drops beq between two zero registers, which is a plain jump and tests
      // nothing.
      if (compare && (rs(b) == rt(w) || rt(b) == rt(w)) && (rs(b) != 0 || rt(b) != 0))
        out.push_back({static_cast<std::uint32_t>(i), simm(w), static_cast<std::uint8_t>(opcode(b) == kOpBeq ? 0 : 1),
                       address_of(code, i + 1) + 4 + 4 * static_cast<std::uint32_t>(simm(b))});
    }
  }
  return out;
}

// Finds the saved register that keeps the object pointer by looking for a copy of $a0 into $s0 to
// $s7 among the first 16 instructions. The copy may be an addu, or or daddu with zero on either
// side. If none is found, $s0 is assumed.
std::uint32_t this_register(const FieldCode& code) {
  for (std::size_t i = 0; i < std::min<std::size_t>(16, code.words.size()); ++i) {
    const std::uint32_t w = code.words[i];
    const bool move = opcode(w) == 0 && (funct(w) == 0x21 || funct(w) == 0x25 || funct(w) == 0x2D);
    const bool from_a0 = (rs(w) == kA0 && rt(w) == 0) || (rs(w) == 0 && rt(w) == kA0);
    if (move && from_a0 && rd(w) >= 16 && rd(w) <= 23) return rd(w);
  }
  return 16;
}

// Returns the raw bits of a float built from j onwards and moved into fp within four instructions.
// A lui of 0x3F4C, an ori of 0xCCCD and the move give 0x3F4CCCCD; a lui of 0x3F80 alone gives
// 0x3F800000. The integer registers are not compared, so the window is kept short.
std::optional<std::uint32_t> float_at(const FieldCode& code, std::uint32_t fp, std::size_t j) {
  std::uint32_t upper = 0, lower = 0;
  bool seen = false;
  for (std::size_t i = j; i <= j + 3 && i < code.words.size(); ++i) {
    const std::uint32_t w = code.words[i];
    const bool lui = opcode(w) == mips::kOpLui, ori = opcode(w) == kOpOri;
    if (i <= j + 2 && lui) {
      upper = imm(w) << 16;
      // A new upper half starts a new constant, so a lower half seen earlier must not carry over.
      lower = 0;
      seen = true;
    } else if (i <= j + 2 && ori) {
      lower = imm(w);
    } else if (i >= j + 1 && !lui && !ori && is_mtc1(w) && rd(w) == fp && seen) {
      return upper | lower;
    }
  }
  return std::nullopt;
}

// The one set of numbers check_constants accepts. Lists stand in the order the decoders meet them
// in the code, so the order counts as well as the values. In divide, {7, 1, 2} means that for
// value 7 the count with key 1 is divided by 2. The percentages are float bits for 0.8, 0.9 and
// 1.0.
const Constants& expected_constants() {
  static const Constants expected{
      .no_entrance = {113, 112, 111, 110, 109, 82, 81, 80, 79, 78, 57, 56, 55, 54, 53, 42, 41, 40, 39, 28},
      .lake_fields = {10, 2, 3, 9, 8},
      .tree_rows = {1},
      .counts = {{1, 20}, {2, 30}, {3, 35}, {4, 35}},
      .divide = {{7, 1, 2}, {7, 3, 3}, {7, 4, 2}, {1, 4, 6}},
      .percent = {0x3F4CCCCDu, 0x3F666666u, 0x3F800000u},
      .hills = {{{3, 1}, {5, 1}, {8, 1}}},
      .large_hill = {10, 20},
      .small_hill = {10, 10},
  };
  return expected;
}

std::string debug(const Constants& c) {
  std::vector<std::string> counts, divide, hills;
  for (const auto& [key, value] : c.counts) counts.push_back(fmt::format("{}: {}", key, value));
  for (const auto& [value, key, divisor] : c.divide) divide.push_back(fmt::format("({}, {}, {})", value, key, divisor));
  for (const Pair& h : c.hills) hills.push_back(pair_form(h));
  return fmt::format(
      "Constants {{ no_entrance: {}, lake_fields: {}, tree_rows: {}, counts: {{{}}}, divide: [{}], percent: [{}], "
      "hills: [{}], large_hill: {}, small_hill: {} }}",
      list_form(c.no_entrance), list_form(c.lake_fields), list_form(c.tree_rows), fmt::join(counts, ", "),
      fmt::join(divide, ", "), fmt::join(c.percent, ", "), fmt::join(hills, ", "), pair_form(c.large_hill),
      pair_form(c.small_hill));
}

// Uses the calls as landmarks and decodes the stretches between them, so it depends on their order
// in the function. Working on bare words and callee addresses, it needs no Program.
Result<Constants> world_constants(const FieldCode& code, const GeneratorCallees& callees) {
  const std::uint32_t object = this_register(code);
  const auto one = [&](std::uint32_t callee, std::string_view what) {
    const auto calls = calls_to(code, callee);
    return one_call(calls, what);
  };
  auto d = one(callees.set_dungeon_enter, "SetDungeonEnter calls");
  if (!d) return std::unexpected(d.error());
  auto l = one(callees.set_lake, "SetLake calls");
  if (!l) return std::unexpected(l.error());
  const auto quads = calls_to(code, callees.init_quad);
  if (quads.empty()) return std::unexpected("no InitQuad call");
  // The first InitQuad call closes the range searched for divisors and percentages; later ones do
  // not matter.
  const std::size_t q = quads[0];
  auto b = one(callees.set_base_object, "SetBaseObject calls");
  if (!b) return std::unexpected(b.error());
  auto r = one(callees.set_tree_object, "SetTreeObject_B calls");
  if (!r) return std::unexpected(r.error());
  const auto hills = calls_to(code, callees.make_hill);
  if (hills.size() < 2) return std::unexpected(fmt::format("{} MakeHill calls, expected 2", hills.size()));

  Constants out;
  // Skips the jal and its delay slot, then any nops, to reach the instruction that runs after the
  // call.
  std::size_t after = *d + 2;
  while (after < code.words.size() && code.words[after] == 0) ++after;
  const std::uint32_t return_point = address_of(code, after);
  // A beq before the call that lands just after it jumps over the call, so its constant is a value
  // that gets no entrance. Branches with other targets or kinds are ignored.
  for (const Branch& br : branches(code, 0, *d))
    if (br.kind == 0 && br.target == return_point) out.no_entrance.push_back(br.constant);
  // Here every test between the two calls counts, whatever its kind or target; the tree rows are
  // gathered the same way.
  for (const Branch& br : branches(code, *d + 2, *l)) out.lake_fields.push_back(br.constant);
  for (const Branch& br : branches(code, *b + 2, *r)) out.tree_rows.push_back(br.constant);

  // Starts after the call's delay slot; the index it returns opens the range for the next two
  // decoders.
  auto counted = decode_counts(code, *l + 2, object, out.counts);
  if (!counted) return std::unexpected(counted.error());
  const std::size_t s = *counted;
  auto divide = decode_divide(code, s, q, object);
  if (!divide) return std::unexpected(divide.error());
  out.divide = std::move(*divide);
  auto percent = decode_percent(code, s, q);
  if (!percent) return std::unexpected(percent.error());
  out.percent = *percent;
  auto decoded = decode_hills(code, hills);
  if (!decoded) return std::unexpected(decoded.error());
  out.hills = decoded->by_ground;
  out.large_hill = decoded->large;
  out.small_hill = decoded->small;
  return out;
}

Result<Constants> world_constants(const Program& program) {
  auto code = code_of(program, "Generate__5WORLDFv");
  if (!code) return std::unexpected(code.error());
  GeneratorCallees callees;
  // Pairs each symbol with the field its address goes to, so names and fields cannot drift apart.
  // A single missing symbol ends the decoding before it starts.
  const std::array<std::pair<std::string_view, std::uint32_t*>, 6> names = {{
      {"SetDungeonEnter__5WORLDFiP13FOBJECT_TABLE", &callees.set_dungeon_enter},
      {"SetLake__5WORLDFP13FOBJECT_TABLE", &callees.set_lake},
      {"InitQuad__5FIELDFv", &callees.init_quad},
      {"SetBaseObject__5WORLDFP13FOBJECT_TABLEi", &callees.set_base_object},
      {"SetTreeObject_B__5WORLDFP13FOBJECT_TABLEi", &callees.set_tree_object},
      {"MakeHill__5WORLDFi", &callees.make_hill},
  }};
  for (const auto& [name, into] : names) {
    const Symbol* s = program.symbol(name);
    if (!s) return std::unexpected(fmt::format("no symbol {}", name));
    *into = s->value;
  }
  return world_constants(*code, callees);
}

Result<void> check_constants(const Constants& constants) {
  // Compares the whole set at once; the message prints both sides in full so the differing field
  // can be found.
  if (constants == expected_constants()) return {};
  return std::unexpected(fmt::format("WORLD::Generate says {}, the generator expects {}", debug(constants),
                                     debug(expected_constants())));
}

void push_constants(Blob& blob, const Constants& c) {
  // These lists vary in length and so carry a count; negative values would be written as two's
  // complement words.
  for (const auto* list : {&c.no_entrance, &c.lake_fields, &c.tree_rows}) {
    placement::push_u32(blob, static_cast<std::uint32_t>(list->size()));
    for (std::int32_t v : *list) placement::push_u32(blob, static_cast<std::uint32_t>(v));
  }
  // The four counts go out in key order without their keys, and a missing key is written as 0 to
  // keep the places fixed.
  for (std::uint32_t key = 1; key <= 4; ++key)
    placement::push_u32(blob, static_cast<std::uint32_t>(c.counts.contains(key) ? c.counts.at(key) : 0));
  placement::push_u32(blob, static_cast<std::uint32_t>(c.divide.size()));
  for (const auto& [value, key, divisor] : c.divide) {
    placement::push_u32(blob, static_cast<std::uint32_t>(value));
    placement::push_u32(blob, key);
    placement::push_u32(blob, divisor);
  }
  // From here on the number of values is fixed, so no counts are written: the percentages as float
  // bits, then the hill pairs in ground order, then the large and small sizes.
  for (std::uint32_t p : c.percent) placement::push_u32(blob, p);
  for (const Pair& h : c.hills) {
    placement::push_u32(blob, h.first);
    placement::push_u32(blob, h.second);
  }
  for (const Pair* p : {&c.large_hill, &c.small_hill}) {
    placement::push_u32(blob, p->first);
    placement::push_u32(blob, p->second);
  }
}

}  // namespace tovel::field

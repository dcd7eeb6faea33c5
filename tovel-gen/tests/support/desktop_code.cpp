/*
 * Supplies two kinds of material for synthetic programs: struct declarations added to a DWARF
 * builder, and short MIPS routines returned as instruction words. The declarations go into one
 * compile unit, with sizes and offsets written out by hand. The routines are plain word lists that
 * the caller places in memory, so branches inside them are relative while call targets and text
 * addresses come in as arguments.
 */
#include "desktop_code.h"

#include <string>

#include "mips_encoder.h"

namespace tovel::test {

namespace {

using T = DwarfBuilder::Type;

struct Member {
  const char* name;
  T type;
  std::uint32_t offset;
};

// Size and offsets are passed on just as given, so a change to a member's type or place must be
// matched by hand in the offsets after it and in the size.
void structure(DwarfBuilder& d, DwarfBuilder::Id cu, const char* name, std::uint32_t size,
               const std::vector<Member>& members) {
  const auto s = d.structure(cu, name, size);
  for (const Member& m : members) d.member(s, m.name, m.type, m.offset);
}

}  // namespace

void add_desktop_types(DwarfBuilder& d) {
  // A unit of its own names the types it uses again, as the console's compiler did.
  const auto cu = d.add(d.root(), dwarf::tag::kCompileUnit).name("desktop.cpp").id;
  const T text = DwarfBuilder::fund(dwarf::ft::kChar, {dwarf::mod::kPointerTo});
  const T i32 = DwarfBuilder::fund(dwarf::ft::kInteger);
  const T i16 = DwarfBuilder::fund(dwarf::ft::kShort);
  const T f32 = DwarfBuilder::fund(dwarf::ft::kFloat);
  const T word = DwarfBuilder::fund(dwarf::ft::kUnsignedInteger);  // a pointer the tables override

  // Sixteen shorts, two bytes apart, fill the 32 bytes exactly, from e0 at 0 to e15 at 30. The
  // struct is built before qrSpcParamData because that one needs its id.
  const auto element = d.structure(cu, "qrCharParamElement", 32);
  for (std::uint32_t k = 0; k < 16; ++k) d.member(element, "e" + std::to_string(k), i16, 2 * k);
  // The element block covers 40 to 71 and the next member starts at 200, so the bytes between are
  // part of the size without being declared. The last short, at 218, ends the struct at 220.
  structure(d, cu, "qrSpcParamData", 220,
            {{"name", text, 0},       {"qrsName", text, 4},   {"id", i32, 8},          {"hp", i16, 12},
             {"sp", i16, 14},         {"level", i16, 16},     {"exp", i32, 20},        {"scale", f32, 24},
             {"height", f32, 28},     {"kind", i32, 32},      {"str", i16, 36},        {"vit", i16, 38},
             {"elm", DwarfBuilder::user(element), 40},
             {"atk", i16, 200},       {"def", i16, 202},      {"mag", i16, 204},       {"mdef", i16, 206},
             {"spd", i16, 208},       {"luck", i16, 210},     {"speed", f32, 212},     {"face", i16, 216},
             {"voice", i16, 218}});
  // A short and two bytes make 4 bytes, which is why the price in qrTradeList sits at 4.
  const auto item = d.structure(cu, "qrItemList", 4);
  d.member(item, "id", i16, 0);
  d.member(item, "num", DwarfBuilder::fund(dwarf::ft::kUnsignedChar), 2);
  d.member(item, "flag", DwarfBuilder::fund(dwarf::ft::kUnsignedChar), 3);
  structure(d, cu, "qrTradeList", 8, {{"item", DwarfBuilder::user(item), 0}, {"price", i32, 4}});

  structure(d, cu, "WallData", 24,
            {{"title", text, 0}, {"category", i32, 4}, {"Wall", word, 8}, {"file", text, 12}, {"thumb", text, 16},
             {"comment", text, 20}});
  structure(d, cu, "WaveData", 24,
            {{"title", text, 0}, {"category", i32, 4}, {"track", i32, 8}, {"length", i32, 12}, {"comment", text, 16},
             {"flag", i32, 20}});
  structure(d, cu, "StrData", 12, {{"name", text, 0}, {"comment", text, 4}, {"volume", i32, 8}});
  structure(d, cu, "HtmlData", 28,
            {{"id", i32, 0}, {"date", i32, 4}, {"title", text, 8}, {"head", text, 12}, {"page", text, 16},
             {"html", word, 20}, {"kind", i32, 24}});
  structure(d, cu, "qrMailData", 40,
            {{"id", i32, 0}, {"date", i32, 4}, {"flag", i32, 8}, {"from", text, 12}, {"subject", text, 16},
             {"kind", i32, 20}, {"line", i32, 24}, {"sentence", word, 28}, {"oneRes", i32, 32}, {"twoRes", i32, 36}});
  structure(d, cu, "qrReMailData", 20,
            {{"id", i32, 0}, {"from", text, 4}, {"subject", text, 8}, {"line", i32, 12}, {"sentence", word, 16}});
  structure(d, cu, "qrSRData", 12, {{"x", i32, 0}, {"y", i32, 4}, {"text", text, 8}});
  structure(d, cu, "qrSRDataGrp", 12, {{"data", word, 0}, {"dataNum", i32, 4}, {"pic", text, 8}});
  structure(d, cu, "qrBBSMsgList", 20,
            {{"no", i32, 0}, {"author", text, 4}, {"time", text, 8}, {"maxLines", i32, 12}, {"message", word, 16}});
  structure(d, cu, "qrBBSThreadList", 12, {{"title", text, 0}, {"msgList", word, 4}, {"msgNum", i32, 8}});
}

std::vector<std::uint32_t> check_name_code(std::int16_t names) {
  using namespace mips;
  // Opcode 10 is slti. itype takes rs before rt, the reverse of this helper's order, and the cast
  // keeps the bits of a negative bound.
  const auto slti = [](std::uint32_t rt, std::uint32_t rs, std::int16_t imm) {
    return itype(10, rs, rt, static_cast<std::uint16_t>(imm));
  };
  // The branch offset counts from the delay slot: bne is word 3, its slot word 4, and 4 - 3 leads
  // back to the increment at word 1. The counter in v1 goes up before it is compared, so a bound
  // of 8 runs the loop eight times and leaves v1 at 8.
  return {addiu(kV1, kZero, 0),
          addiu(kV1, kV1, 1),  // the loop
          slti(kV0, kV1, names),
          bne(kV0, kZero, -3),
          nop(),
          jr(kRa),
          nop()};
}

std::vector<std::uint32_t> pause_code(std::uint32_t make_packet, const std::vector<std::uint32_t>& texts) {
  using namespace mips;
  std::vector<std::uint32_t> code{addiu(kSp, kSp, -16)};
  // Each text gets its own full call sequence, with a nop filling the delay slot of the jal. With
  // no texts the routine just opens and closes its stack frame.
  for (std::uint32_t t : texts) {
    code.push_back(addiu(kA0, kZero, 0));
    load_address(code, kA1, t);
    code.push_back(jal(make_packet));
    code.push_back(nop());
  }
  code.push_back(jr(kRa));
  // This sits in the delay slot of jr, so the stack pointer is restored before control reaches the
  // caller. It must give back the same 16 bytes the first word took.
  code.push_back(addiu(kSp, kSp, 16));
  return code;
}

}  // namespace tovel::test

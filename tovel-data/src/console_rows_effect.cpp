// The console rows of the effects' records: the particle system's generators and force
// fields, which the effects and Brackmoore's field staff roll share, the effect files,
// particles, objects and the thunder's rows. Mostly only their members' kinds are known,
// so those are named by their place.
#include "console_rows_parts.h"

namespace tovel::store {

namespace {

void kinds(ConsoleRow& row, std::string_view console, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) row.members.push_back({{}, std::nullopt, console});
}

}  // namespace

void add_effect_rows(std::vector<ConsoleRow>& r) {
  ConsoleRow generator{"qrParticleGeneratorParam", {}};
  kinds(generator, "i16", 3);
  kinds(generator, "u8", 3);
  kinds(generator, "i16", 2);
  kinds(generator, "f32", 1);
  kinds(generator, "i16", 4);
  kinds(generator, "f32", 5);
  kinds(generator, "i16", 8);
  r.push_back(std::move(generator));
  // A force field keeps 32 bytes a row: its tables step by that.
  ConsoleRow force{"qrParticleForceFieldParam", {}, 32};
  kinds(force, "u8", 3);
  kinds(force, "i16", 1);
  kinds(force, "f32", 5);
  r.push_back(std::move(force));

  // An effect file: its name in place, then three words.
  r.push_back({"FILEDATA", {{"fn", 0, "char[32]", "text"}, {{}, {}, "u32"}, {{}, {}, "u32"}, {{}, {}, "u32"}}});
  // A particle's three halfwords (the console packs them; the file holds each whole).
  ConsoleRow particle{"qrParticleParam", {}};
  kinds(particle, "u16", 3);
  r.push_back(std::move(particle));
  ConsoleRow effect{"qrParticleEffectParam", {}};
  kinds(effect, "i16", 8);
  kinds(effect, "f32", 4);
  r.push_back(std::move(effect));
  // A particle object's file and name, both texts the manifest reads through.
  r.push_back({"P_QRS", {{"qrs", 0, "str", "text"}, {"name", 4, "str", "text"}}});
  ConsoleRow thunder{"qrEffThunderData", {}};
  kinds(thunder, "f32", 4);
  kinds(thunder, "i32", 1);
  kinds(thunder, "u8", 1);
  kinds(thunder, "f32", 8);
  r.push_back(std::move(thunder));
  ConsoleRow time{"qrEffTimeTbl", {}};
  kinds(time, "u8", 2);
  r.push_back(std::move(time));
}

void add_stream_rows(std::vector<ConsoleRow>& r) {
  // A stream's file record: the file (NULL ends a list), then its numbers.
  r.push_back({"STREAMDATA", {{{}, {}, "str"}, {{}, {}, "u32"}, {{}, {}, "u32"}, {{}, {}, "u16"}, {{}, {}, "u16"}, {{}, {}, "u32"}}});
  ConsoleRow bgm{"QRSND_STR_BGM", {}};
  kinds(bgm, "i16", 6);
  r.push_back(std::move(bgm));
  // A stream's music: its BGM changes, and its sound effects, which the file leaves out.
  r.push_back({"qrSndStrTbl", {{"strbgm", {}, "ptr", "opt(list({i16,i16,i16,i16,i16,i16}))"}, {"strse", {}, "ptr", "-"}}});
  r.push_back({"qrGateMurkOut", {{{}, {}, "i16"}, {{}, {}, "i16"}}});
  ConsoleRow eff{"qrEffPartParam0580", {}};
  kinds(eff, "f32", 18);
  kinds(eff, "i32", 3);
  r.push_back(std::move(eff));
  ConsoleRow rock{"qrObjPartParam0580", {}};
  kinds(rock, "f32", 10);
  kinds(rock, "i32", 3);
  r.push_back(std::move(rock));
}

}  // namespace tovel::store

// Loads arbitrary bytes as a console executable and walks everything a load exposes:
// no input may crash the loader or the queries after it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/gen/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto program = tovel::Program::load(std::vector<std::uint8_t>(data, data + size));
  if (!program) return 0;
  (void)program->relocations();
  for (const auto& s : program->sections()) (void)program->section_relocations(s.name);
  for (const auto& s : program->symbols()) {
    (void)program->symbol_at(s.value, 16);
    (void)program->read(s.value, s.size > 256 ? 256 : s.size);
    (void)program->section_label(s.section);
  }
  auto main = program->main_segment();
  (void)program->read_cstr(main.vaddr, 64);
  (void)program->gp();
  return 0;
}

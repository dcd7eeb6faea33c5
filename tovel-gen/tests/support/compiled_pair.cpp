#include "compiled_pair.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "area_fixture.h"
#include "elf_builder.h"
#include "iso_builder.h"
#include "pair_cache.h"
#include "tovel/gen/program.h"

namespace tovel::test {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kOverlayBase = 0x00400000;
const char* const kModules[] = {"gcmn", "demo", "desktop", "toppage"};

struct Global {
  std::string name;
  enum Kind { kWord, kHalf, kByte, kArray, kString, kFunctions } kind;
  unsigned count = 1;
};

// The C source of one program. Every function takes and gives unsigned words, so that
// any function can call any other; overlays call the main executable's functions too.
class SourceWriter {
 public:
  SourceWriter(unsigned seed, std::string prefix, bool main, unsigned functions,
               const std::vector<std::string>* main_functions, const std::vector<Global>* main_globals)
      : rng_(seed), prefix_(std::move(prefix)), main_(main), count_(functions), main_functions_(main_functions),
        main_globals_(main_globals) {}

  std::string write() {
    plan();
    // TWIN_VOLUME is the twin's volume, 2 to 4: volume 2's edits are the ones every twin
    // makes, the later volumes move each edited constant a little further.
    std::string out = "#ifdef TWIN\n#define PICK(a, b) ((b) + (TWIN_VOLUME - 2))\n#else\n#define PICK(a, b) (a)\n#endif\n";
    out += "typedef unsigned (*Fn)(unsigned, unsigned);\n";
    if (main_functions_) {
      for (const std::string& f : *main_functions_) out += fmt::format("unsigned {}(unsigned, unsigned);\n", f);
      for (const Global& g : *main_globals_) out += declaration(g, true);
    }
    for (const auto& f : functions_) out += fmt::format("unsigned {}(unsigned, unsigned){};\n", f.name, f.asm_name);
    // Each twin inserts functions and globals ahead, a later volume more of them.
    for (int k = 0; k < 5; ++k) {
      out += k < 3 ? "#ifdef TWIN\n" : fmt::format("#if defined(TWIN) && TWIN_VOLUME >= {}\n", k);
      out += fmt::format("unsigned {}Inserted{}[{}] = {{{}}};\n", prefix_, k, 3 + k, 100 + k);
      out += fmt::format("unsigned {}Ahead{}(unsigned a, unsigned b) {{ return a * {} + b * {} + {}Inserted{}[b % {}]; }}\n",
                         prefix_, k, 7 + k, 11 + k, prefix_, k, 3 + k);
      out += "#endif\n";
    }
    for (const Global& g : globals_) out += definition(g);
    if (main_) {
      out += branch_words();
      out += fonts();
      out += text_tables() + area_globals();
      out += dispatcher();
    }
    for (std::size_t k = 0; k < functions_.size(); ++k) {
      if (main_ && k == kPlantedAt) out += planted_overloads();
      if (main_ && k == kLiteralAt) out += "#ifndef TWIN\n" + literal_builder() + "#endif\n";
      if (main_ && k == kWidthAt) out += width_changed();
      if (main_ && k + kLiteralFromEnd == functions_.size()) out += "#ifdef TWIN\n" + literal_builder() + "#endif\n";
      // One pair of neighbours changes places in the twin.
      if (k == swap_at_) {
        out += "#ifdef TWIN\n" + functions_[k + 1].body + functions_[k].body + "#else\n" + functions_[k].body +
               functions_[k + 1].body + "#endif\n";
        ++k;
        continue;
      }
      out += functions_[k].body;
    }
    if (main_) {
      out += "void start(void) __attribute__((section(\".text.start\")));\nvoid start(void) {\n  unsigned x = 1;\n";
      for (std::size_t k = 0; k < functions_.size(); k += 9) out += fmt::format("  x = {}(x, {});\n", functions_[k].name, k);
      out += "  x = MainDispatch(x, 3);\n";
      out += "  for (;;) x = x + 1;\n}\n";
    }
    return out;
  }

  const std::vector<Global>& globals() const { return globals_; }

  // The unnamed literal's symbol, renamed after compiling: C cannot spell the console
  // compiler's "@" names.
  static constexpr const char* kLiteral = "MainLiteral0";
  static constexpr const char* kLiteralName = "@101";
  std::vector<std::string> function_names() const {
    std::vector<std::string> out;
    for (const auto& f : functions_)
      if (f.asm_name.empty()) out.push_back(f.name);
    return out;
  }

 private:
  struct Function {
    std::string name, asm_name, body;
  };

  unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  unsigned constant() { return 1 + pick(30000); }

  std::string declaration(const Global& g, bool external) {
    const char* ext = external ? "extern " : "";
    switch (g.kind) {
      case Global::kWord: return fmt::format("{}unsigned {};\n", ext, g.name);
      case Global::kHalf: return fmt::format("{}unsigned short {};\n", ext, g.name);
      case Global::kByte: return fmt::format("{}unsigned char {};\n", ext, g.name);
      case Global::kArray: return fmt::format("{}unsigned {}[{}];\n", ext, g.name, g.count);
      case Global::kString: return fmt::format("{}const char {}[{}];\n", ext, g.name, g.count);
      case Global::kFunctions: return fmt::format("{}Fn const {}[{}];\n", ext, g.name, g.count);
    }
    return {};
  }

  std::string definition(const Global& g) {
    switch (g.kind) {
      case Global::kWord: return fmt::format("unsigned {} = {};\n", g.name, constant());
      case Global::kHalf: return fmt::format("unsigned short {} = {};\n", g.name, constant());
      case Global::kByte: return fmt::format("unsigned char {} = {};\n", g.name, pick(250) + 1);
      case Global::kArray: {
        std::string init;
        for (unsigned k = 0; k < g.count; ++k) init += fmt::format("{}{}", k ? ", " : "", constant());
        return fmt::format("unsigned {}[{}] = {{{}}};\n", g.name, g.count, init);
      }
      case Global::kString: {
        std::string text = fmt::format("{} text {}", g.name, constant());
        text.resize(g.count - 1, '.');
        return fmt::format("const char {}[{}] = \"{}\";\n", g.name, g.count, text);
      }
      case Global::kFunctions: {
        std::string init;
        for (unsigned k = 0; k < g.count; ++k) init += fmt::format("{}{}", k ? ", " : "", table_targets_[g.name][k]);
        return fmt::format("Fn const {}[{}] = {{{}}};\n", g.name, g.count, init);
      }
    }
    return {};
  }

  const Global& some_global(Global::Kind kind) {
    std::vector<const Global*> of;
    for (const Global& g : globals_)
      if (g.kind == kind) of.push_back(&g);
    return *of[pick(static_cast<unsigned>(of.size()))];
  }

  std::string statement(std::size_t self, bool calls) {
    switch (pick(calls ? 10 : 8)) {
      case 0: return fmt::format("  x = x * {} + b;\n", constant());
      case 1: return fmt::format("  x ^= {};\n", constant());
      case 2: return fmt::format("  if (x > {}) x -= {}; else x += b;\n", constant(), constant());
      case 3: return fmt::format("  for (i = 0; i < (a & 7); i++) x += i * {};\n", constant());
      case 4: return fmt::format("  x += {};\n", some_global(Global::kWord).name);
      case 5: {
        const Global& g = some_global(Global::kArray);
        return fmt::format("  {}[x % {}] = x + {};\n", g.name, g.count, constant());
      }
      case 6: {
        const Global& g = pick(2) ? some_global(Global::kHalf) : some_global(Global::kByte);
        return fmt::format("  x += {} * {};\n", g.name, constant());
      }
      case 7: {
        const Global& g = some_global(Global::kString);
        return fmt::format("  x += {}[b % {}];\n", g.name, g.count - 1);
      }
      default: return fmt::format("  x += {}(x, b + {});\n", callee(self), constant());
    }
  }

  // A function other than `self`: mostly this program's, for overlays at times the main's.
  std::string callee(std::size_t self) {
    if (main_functions_ && pick(4) == 0) return (*main_functions_)[pick(static_cast<unsigned>(main_functions_->size()))];
    std::size_t k = pick(static_cast<unsigned>(functions_.size()));
    if (k == self) k = (k + 1) % functions_.size();
    return functions_[k].name;
  }

  void plan() {
    const unsigned n_globals = count_ / 2 + 6;
    for (unsigned k = 0; k < n_globals; ++k) {
      Global g{fmt::format("{}Var{}", prefix_, k), Global::kWord};
      // The first of each kind, so that every statement finds one.
      const unsigned kind = k < 5 ? k : pick(6);
      g.kind = static_cast<Global::Kind>(kind == 5 ? 4 : kind);
      if (g.kind == Global::kArray) g.count = 2 + pick(12);
      if (g.kind == Global::kString) g.count = 8 + pick(24);
      globals_.push_back(g);
    }
    for (unsigned k = 0; k < count_; ++k) functions_.push_back({fmt::format("{}Fn{}", prefix_, k), "", ""});
    if (main_) {
      // Overloads under old-style mangled names.
      functions_[3].asm_name = " __asm__(\"Step__6PlayerFi\")", functions_[3].name = "Player_Step_i";
      functions_[4].asm_name = " __asm__(\"Step__6PlayerFii\")", functions_[4].name = "Player_Step_ii";
      functions_[5].asm_name = " __asm__(\"Draw__4MenuFUi\")", functions_[5].name = "Menu_Draw_ui";
    }
    swap_at_ = count_ / 2;
    // Two pointer tables of three functions each, called through by a dispatcher, and
    // the constructor list the module header points at.
    for (int t = 0; t < 3; ++t) {
      Global g{t < 2 ? fmt::format("{}Table{}", prefix_, t) : fmt::format("{}Ctors", prefix_), Global::kFunctions, 3};
      for (int e = 0; e < 3; ++e) table_targets_[g.name].push_back(functions_[count_ - 1 - 3 * t - e].name);
      globals_.push_back(g);
    }
    for (std::size_t k = 0; k < functions_.size(); ++k) {
      Function& f = functions_[k];
      std::string head = fmt::format("unsigned {}(unsigned a, unsigned b) {{\n", f.name);
      std::string body;
      const unsigned kind = k < 6 ? 1 : pick(20);
      if (kind < 3) {  // a leaf too short to pair by its code
        body = fmt::format("  return a + {};\n", constant());
      } else if (kind == 3 && k + 1 < functions_.size()) {  // two bodies one normal form apart
        const Global& g1 = some_global(Global::kWord);
        const Global& g2 = some_global(Global::kWord);
        const unsigned c = constant(), d = constant();
        body = fmt::format("  return ({} + a) * {} + b * {};\n", g1.name, c, d);
        functions_[k + 1].body = head_of(functions_[k + 1]) + fmt::format("  return ({} + a) * {} + b * {};\n}}\n",
                                                                        g2.name, c, d);
        f.body = head + body + "}\n";
        ++k;
        continue;
      } else if (kind == 4) {  // a switch over eight cases
        body = "  unsigned x = 0;\n  switch (a & 7) {\n";
        for (int c = 0; c < 7; ++c) {
          if (c % 2 == 0) {
            body += fmt::format("    case {}: x = {}(b, {}); break;\n", c, callee(k), constant());
          } else {
            body += fmt::format("    case {}: x = b * {}; break;\n", c, constant());
          }
        }
        body += "    default: x = b;\n  }\n  return x;\n";
      } else if (kind == 5) {  // through a table of functions
        const std::string table = fmt::format("{}Table{}", prefix_, pick(2));
        body = fmt::format("  return {}[a % 3](a, b) + {};\n", table, constant());
      } else {
        body = "  unsigned x = a, i;\n";
        const unsigned statements = 2 + pick(6);
        const bool calls = kind >= 14;
        for (unsigned s = 0; s < statements; ++s) body += statement(k, calls);
        // A few bodies change in the twin: a constant, or a statement more.
        if (pick(12) == 0) body += fmt::format("  x += PICK({}, {});\n", constant(), constant());
        // Volume 2 takes every statement added; volumes 3 and 4 each leave some out and
        // add others of their own.
        if (pick(12) == 0)
          body += fmt::format("#if defined(TWIN) && TWIN_VOLUME != {}\n  x ^= {};\n#endif\n", 3 + k % 2, constant());
        if (k % 11 == 5) body += fmt::format("#if defined(TWIN) && TWIN_VOLUME == {}\n  x -= {};\n#endif\n", 3 + k % 2, 17 * k + 5);
        body += "  (void)i;\n  return x;\n";
      }
      f.body = head + body + "}\n";
    }
  }

  // A table of words the linked program's branches to function starts fill in
  // (patch_branch_words): data, read-only, just after the code.
  std::string branch_words() {
    return fmt::format("const unsigned {}[{}] = {{1}};\n", kBranchWords, kBranchTargets.size());
  }

  // Five handlers only a table reaches, and the dispatcher that calls one of them through
  // it, in tail position: with sibling calls the call is a jump through a register.
  std::string dispatcher() {
    std::string out;
    for (std::size_t k = 0; k < kPairHandlers.size(); ++k)
      out += fmt::format("unsigned {}(unsigned a, unsigned b) {{\n  unsigned x = a * {} + b;\n  x ^= {};\n"
                         "  x += MainVar0 * {};\n  return x ^ {};\n}}\n",
                         kPairHandlers[k], constant(), constant(), constant(), 100 + k);
    out += "Fn const MainHandlers[5] = {";
    for (std::size_t k = 0; k < kPairHandlers.size(); ++k) out += fmt::format("{}{}", k ? ", " : "", kPairHandlers[k]);
    out += "};\nunsigned MainDispatch(unsigned a, unsigned b) { return MainHandlers[a % 5](a, b); }\n";
    return out;
  }

 public:
  static constexpr const char* kBranchWords = "MainBranchWords";
  static inline const std::vector<std::string> kBranchTargets = {"MainHandler0", "MainHandler1", "MainHandler2",
                                                                 "MainHandler3", "MainHandler4", "Work__6PlayerFv",
                                                                 "Work__6PlayerFi"};

 private:
  // The text drawer's two glyph tables, of bytes found nowhere else. Every word's top byte
  // makes it a lui: the function discovery reads the main segment past its code, and
  // random words there would read as branches into it.
  std::string fonts() {
    std::string out = "#if !defined(TWIN) || !defined(TWIN_NO_FONTS)\n";
    for (auto [name, size] : {std::pair{"ef12x20", 13440u}, std::pair{"ef8x16", 7168u}}) {
      out += fmt::format("const unsigned char {}[{}] = {{", name, size);
      for (unsigned k = 0; k < size; ++k) out += fmt::format("{}{}", k ? "," : "", k % 4 == 3 ? 0x3C + pick(4) : pick(256));
      out += "};\n";
    }
    return out + "#endif\n";
  }

  // Tables of pointers to texts: one of 6 texts, one of 15 with nulls among them, and two
  // alike, whose copies only a carried neighbour tells apart; then plain data. The twin
  // adds a text ahead of them, so the texts move too. No code reaches any of them.
  std::string text_tables() {
    std::string out = "#ifdef TWIN\nconst char MainTextAhead[] = \"a text only the twin has\";\n#endif\n";
    auto table = [&](const std::string& name, unsigned count, unsigned salt, bool nulls) {
      out += fmt::format("const char* const {}[{}] = {{", name, count);
      for (unsigned k = 0; k < count; ++k) {
        if (nulls && k % 4 == 3) {
          out += "0, ";
        } else {
          out += fmt::format("\"{} line {} of {}\", ", name.substr(0, 8), k, salt);
        }
      }
      out += "};\n";
    };
    table("MainTexts6", 6, 6, false);
    table("MainTexts15", 20, 15, true);
    table("MainTextsAlikeA", 8, 8, false);
    out += "unsigned MainBetweenAlike[2] = {77, 88};\n";
    table("MainTextsAlikeB", 8, 8, false);
    // Plain data no code reaches: found once, found twice, and all zeros.
    out += "const unsigned MainDataOnce[6] = {0x5EED0001, 0x5EED0002, 7, 0, 0x5EED0003, 9};\n";
    out += "const unsigned MainDataTwice[3] = {0x7A110001, 0x7A110002, 0x7A110003};\n";
    out += "const unsigned MainDataTwiceToo[3] = {0x7A110001, 0x7A110002, 0x7A110003};\n";
    out += "const unsigned MainZeros[4] = {0, 0, 0, 0};\n";
    // A global only a pointer word of another global reaches: too plain to be found by
    // what it holds, named through its holder once the holder is.
    out += "unsigned MainPointee[2] = {5, 0};\n";
    out += "struct MainHolderType { unsigned a; unsigned* p; unsigned b; };\n";
    out += "struct MainHolderType MainHolder = {0x13572468, MainPointee, 0x24681357};\n";
    return out;
  }

  // Two overloads of a member, one taking nothing, alike in every word's shape: where the
  // other reads its argument, the one taking nothing reads the object. Nothing calls
  // them, the twin edits a constant in both and puts them the other way round, so the
  // order stage alone places them, and only the order tells them apart there.
  std::string planted_overloads() {
    const unsigned c1 = constant(), c2 = constant(), c3 = constant(), c4 = constant();
    auto body = [&](const char* c_name, bool reads) {
      return fmt::format("unsigned {}(unsigned a, unsigned b) {{\n  unsigned x = a * {};\n  x ^= {};\n{}"
                         "  x += MainVar0 * {};\n  return x + PICK({}, {});\n}}\n",
                         c_name, c1, c2, reads ? "  x += b * 3;\n" : "  x += a * 3;\n  (void)b;\n", c3, c4, c4 + 1);
    };
    std::string decl = "unsigned Player_Work_v(unsigned, unsigned) __asm__(\"Work__6PlayerFv\");\n"
                       "unsigned Player_Work_i(unsigned, unsigned) __asm__(\"Work__6PlayerFi\");\n";
    const std::string v = body("Player_Work_v", false), i = body("Player_Work_i", true);
    return decl + "#ifdef TWIN\n" + i + v + "#else\n" + v + i + "#endif\n";
  }

  // The only function that builds a literal's address, its body edited and moved far away
  // in the twin: neither its code nor its place names it there, the literal's text does.
  std::string literal_builder() {
    return fmt::format("const char {}[] = \"a literal only one function builds\";\n"
                       "unsigned MainLiteralFn(unsigned a, unsigned b) {{\n  unsigned x = a;\n"
                       "  x += {}[b % 20];\n  x *= PICK(31, 37);\n  x ^= PICK(5, 9);\n  return x;\n}}\n",
                       kLiteral, kLiteral);
  }

  // A global only one function reads, with a word load in volume 1 and a halfword load
  // in the twin: the paired loads differ in opcode, so only the order of the addresses
  // the two bodies build names it.
  std::string width_changed() {
    return fmt::format("unsigned MainWidthVar = {};\nunsigned MainWidthFn(unsigned a, unsigned b) {{\n"
                       "  unsigned x = a * {} + b;\n  x ^= {};\n  x += PICK(MainWidthVar, (unsigned short)MainWidthVar);\n"
                       "  return x * {};\n}}\n",
                       constant(), constant(), constant(), constant());
  }

  // The area placement's globals as the fixture kit has them: twelve keyword lists,
  // dungeonData, the listed event areas, rows only the switch function names, the count
  // and the volume's number, which a function reads with the switch's answer. The switch
  // is written as the console compiled it: a `li v1` per case and the row's address in v0.
  std::string area_globals() {
    const AreaGlobals g = series_area_globals();
    const auto text = [](const std::optional<std::string>& t) { return t ? fmt::format("\"{}\"", *t) : std::string("0"); };
    const auto words = [](const auto& w) {
      std::string out;
      for (std::size_t k = 0; k < w.size(); ++k) out += fmt::format("{}{}", k ? ", " : "", w[k]);
      return out;
    };
    std::string out = "struct AreaKeyword { const char* name; unsigned words[11]; };\n"
                      "struct AreaEvent { unsigned first; const char* names[3]; unsigned words[17]; };\n";
    for (int digit = 1; digit <= 4; ++digit)
      for (char letter : {'a', 'b', 'c'}) {
        const auto& list = g.lists[3 * (digit - 1) + (letter - 'a')];
        out += fmt::format("struct AreaKeyword word_{}{}[{}] = {{", letter, digit, list.size());
        for (const auto& k : list) out += fmt::format("{{{}, {{{}}}}}, ", text(k.name), words(k.words));
        out += "};\n";
      }
    out += fmt::format("unsigned dungeonData[22] = {{{}}};\n", words(g.dungeon_data));
    const auto events = [&](const char* name, const std::vector<AreaGlobals::EventArea>& rows) {
      out += fmt::format("struct AreaEvent {}[{}] = {{", name, rows.size());
      for (const auto& r : rows)
        out += fmt::format("{{{}, {{{}, {}, {}}}, {{{}}}}}, ", r.first, text(r.names[0]), text(r.names[1]),
                           text(r.names[2]), words(r.words));
      out += "};\n";
    };
    events("eventAreaInfo", g.event_areas);
    events("MainAreaCodeRows", g.code_areas);
    out += fmt::format("unsigned eventAreaInfoNum = {};\n", g.event_areas.size());
    out += "#ifdef TWIN\nunsigned volumeNum = TWIN_VOLUME;\n#else\nunsigned volumeNum = 1;\n#endif\n";
    std::string cases;
    for (std::size_t k = 0; k < g.code_areas.size(); ++k)
      cases += fmt::format("  addiu $3, $0, {0}\n  bne $4, $3, 1{0}f\n  lui $2, %hi(MainAreaCodeRows + {1})\n"
                           "  jr $31\n  addiu $2, $2, %lo(MainAreaCodeRows + {1})\n1{0}:\n",
                           k, 84 * k);
    out += "__asm__(\".pushsection .text\\n.globl qrGetEventAreaInfo__Fi\\n.type qrGetEventAreaInfo__Fi, @function\\n"
           ".set noreorder\\nqrGetEventAreaInfo__Fi:\\n";
    for (std::size_t p = 0, q; p < cases.size(); p = q + 1) {
      q = cases.find('\n', p);
      out += cases.substr(p, q - p) + "\\n";
    }
    out += "  jr $31\\n  addu $2, $0, $0\\n.set reorder\\n"
           ".size qrGetEventAreaInfo__Fi, . - qrGetEventAreaInfo__Fi\\n.popsection\\n\");\n";
    out += "unsigned qrGetEventAreaInfo__Fi(unsigned);\n"
           "unsigned MainAreaInfo(unsigned a, unsigned b) {\n"
           "  return qrGetEventAreaInfo__Fi(a & 1) + volumeNum * b + eventAreaInfoNum;\n}\n";
    return out;
  }

  std::string head_of(const Function& f) { return fmt::format("unsigned {}(unsigned a, unsigned b) {{\n", f.name); }

  std::mt19937 rng_;
  std::string prefix_;
  bool main_;
  unsigned count_;
  const std::vector<std::string>* main_functions_;
  const std::vector<Global>* main_globals_;
  std::vector<Global> globals_;
  std::vector<Function> functions_;
  std::map<std::string, std::vector<std::string>> table_targets_;
  std::size_t swap_at_ = 0;
  static constexpr std::size_t kPlantedAt = 20, kLiteralAt = 30, kWidthAt = 40, kLiteralFromEnd = 12;
};

std::string linker_script() {
  std::string s =
      "ENTRY(start)\n"
      "PHDRS { text PT_LOAD; gcmn PT_LOAD; demo PT_LOAD; desktop PT_LOAD; toppage PT_LOAD; }\n"
      "SECTIONS {\n"
      "  .reginfo 0 (INFO) : { *(.reginfo) } :NONE\n"
      "  . = 0x00100000;\n"
      "  main : { main.o(.text.start) main.o(.text*) main.o(.rodata*) main.o(.data*)\n"
      "    _gp = ALIGN(16) + 0x7ff0;\n"
      "    main.o(.sdata*) main.o(.sbss*) main.o(.scommon) } :text\n"
      "  main.bss (NOLOAD) : { main.o(.bss*) main.o(COMMON) } :text\n"
      "  OVERLAY 0x00400000 : NOCROSSREFS {\n";
  // Each module's section keeps its first 64 bytes for the module header, so that the
  // module file cut from it loads where the symbols say.
  for (const char* m : kModules) {
    s += fmt::format(
        "    {0}.prg {{ . += 64; {0}.o(.text*) {0}_text_end = .; {0}.o(.rodata*) {0}.o(.data*) {0}.o(.sdata*)\n"
        "      {0}.o(.sbss*) {0}.o(.bss*) {0}.o(COMMON) {0}.o(.scommon) . = ALIGN(16); }} :{0}\n",
        m);
  }
  s += "  }\n  /DISCARD/ : { *(.comment) *(.pdr) *(.gnu.attributes) *(.MIPS.abiflags) *(.note*) *(.eh_frame*) }\n}\n";
  return s;
}

std::expected<void, std::string> run(const fs::path& dir, const std::string& command) {
  const fs::path log = dir / "tool.log";
  std::string line = fmt::format("cd '{}' && {} > '{}' 2>&1", dir.string(), command, log.string());
  if (std::system(line.c_str()) == 0) return {};
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  return std::unexpected(fmt::format("{} failed: {}", command, text.str()));
}

std::expected<std::vector<std::uint8_t>, std::string> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(path.string() + ": cannot read");
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The cross tools' own account of their versions: another compiler or linker makes
// other code from the same sources.
std::expected<std::string, std::string> tool_versions(const fs::path& dir) {
  static std::optional<std::string> known;
  if (known) return *known;
  if (auto r = run(dir, "mipsel-linux-gnu-gcc -v && mipsel-linux-gnu-ld --version && mipsel-linux-gnu-objcopy --version");
      !r)
    return std::unexpected(r.error());
  std::ifstream in(dir / "tool.log");
  std::stringstream text;
  text << in.rdbuf();
  known = text.str();
  return *known;
}

// The linked executable's table of branch words: each word a beq or bne whose target is
// one of the functions, as the word would branch if it were code (those within reach).
std::expected<void, std::string> patch_branch_words(std::vector<std::uint8_t>& elf) {
  auto program = Program::load(elf);
  if (!program) return std::unexpected(program.error());
  const Symbol* table = program->symbol(SourceWriter::kBranchWords);
  if (!table) return std::unexpected(fmt::format("no {}", SourceWriter::kBranchWords));
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(elf[at] | (elf[at + 1] << 8)); };
  const auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  // The file offset of the table: the loaded segment that holds it.
  std::optional<std::size_t> offset;
  for (std::uint32_t k = 0, phoff = u32(0x1C); k < u16(0x2C); ++k) {
    const std::size_t ph = phoff + std::size_t{k} * u16(0x2A);
    const std::uint32_t file = u32(ph + 4), vaddr = u32(ph + 8), size = u32(ph + 16);
    if (u32(ph) == 1 && table->value >= vaddr && table->value - vaddr < size) offset = file + (table->value - vaddr);
  }
  if (!offset) return std::unexpected("the branch words lie in no loaded segment");
  for (std::size_t k = 0; k < SourceWriter::kBranchTargets.size(); ++k) {
    const Symbol* target = program->symbol(SourceWriter::kBranchTargets[k]);
    if (!target) return std::unexpected(fmt::format("no {}", SourceWriter::kBranchTargets[k]));
    const std::uint32_t pc = table->value + 4 * static_cast<std::uint32_t>(k);
    const auto distance = static_cast<std::int64_t>(target->value) - (std::int64_t{pc} + 4);
    // A pair of many functions puts some out of a branch's reach: their words stay data.
    if (distance < -0x20000 || distance >= 0x20000) continue;
    // beq zero, zero and bne a0, zero by turns.
    const std::uint32_t word = (k % 2 ? 0x14800000u : 0x10000000u) | (static_cast<std::uint32_t>(distance >> 2) & 0xFFFF);
    for (int b = 0; b < 4; ++b) elf[*offset + 4 * k + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  return {};
}

// The module files: each overlay section less its 64 reserved bytes, its text up to the
// linker's mark and its data after it, behind the header.
std::expected<std::map<std::string, std::vector<std::uint8_t>>, std::string> cut_modules(
    const std::vector<std::uint8_t>& elf) {
  auto program = Program::load(elf);
  if (!program) return std::unexpected(program.error());
  std::map<std::string, std::vector<std::uint8_t>> out;
  for (const char* m : kModules) {
    auto bytes = program->section_bytes(fmt::format("{}.prg", m));
    const Symbol* end = program->symbol(fmt::format("{}_text_end", m));
    std::string prefix(m);
    prefix[0] = static_cast<char>(prefix[0] - 32);
    const Symbol* ctors = program->symbol(fmt::format("{}Ctors", prefix));
    if (!bytes || !end || bytes->size() < 64) return std::unexpected(fmt::format("no section {}.prg", m));
    const std::size_t text = end->value - kOverlayBase;
    std::vector<std::uint8_t> t(bytes->begin() + 64, bytes->begin() + static_cast<std::ptrdiff_t>(text));
    std::vector<std::uint8_t> d(bytes->begin() + static_cast<std::ptrdiff_t>(text), bytes->end());
    const std::uint32_t ctor_start = ctors ? ctors->value : 0, ctor_end = ctors ? ctors->value + ctors->size : 0;
    out[m] = overlay_bytes(fmt::format("{}.prg", m), kOverlayBase, t, d, 0, ctor_start, ctor_end);
  }
  return out;
}

}  // namespace

bool have_cross_compiler() {
  return std::system("command -v mipsel-linux-gnu-gcc >/dev/null 2>&1 && command -v mipsel-linux-gnu-strip >/dev/null 2>&1"
                     " && command -v mipsel-linux-gnu-objcopy >/dev/null 2>&1") == 0;
}

std::expected<CompiledPair, std::string> compile_pair(const fs::path& dir, const PairOptions& options,
                                                      const fs::path& cache) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  // Everything a linked side is made from, as its cache entry's key: a change to a source,
  // a flag or a tool makes the entry again.
  std::string sources;
  const auto write_source = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    sources += fmt::format("{} {}\n{}", name, text.size(), text);
  };
  // The sources: the main executable first, whose functions and globals the overlays use.
  SourceWriter main(options.seed, "Main", true, options.main_functions, nullptr, nullptr);
  write_source("main.c", main.write());
  const auto main_functions = main.function_names();
  std::vector<Global> main_globals;
  for (const Global& g : main.globals())
    if (g.kind != Global::kFunctions) main_globals.push_back(g);
  unsigned k = 1;
  for (const char* m : kModules) {
    std::string prefix(m);
    prefix[0] = static_cast<char>(prefix[0] - 32);
    SourceWriter overlay(options.seed * 31 + k++, prefix, false, options.main_functions / 3, &main_functions,
                         &main_globals);
    write_source(fmt::format("{}.c", m), overlay.write());
  }
  write_source("layout.ld", linker_script());
  if (!cache.empty()) {
    auto versions = tool_versions(dir);
    if (!versions) return std::unexpected(versions.error());
    sources += *versions;
  }

  const std::string sibling = options.sibling_calls ? " -foptimize-sibling-calls" : "";
  const std::string cc = "mipsel-linux-gnu-gcc -march=r5900 -msingle-float -mno-abicalls -fno-pic";
  const std::string link =
      "mipsel-linux-gnu-gcc -march=r5900 -msingle-float -nostdlib -Wl,-q -no-pie -static -Wl,--build-id=none "
      "-Wl,-z,max-page-size=16 -T layout.ld main.o gcmn.o demo.o desktop.o toppage.o";
  CompiledPair pair;
  for (bool twin : {false, true}) {
    const std::string flags = fmt::format("{} -O{}{}", cc, twin ? options.twin_level : 1, sibling);
    const std::string defs =
        twin ? fmt::format(" -DTWIN -DTWIN_VOLUME={}{}", options.twin_volume + 1, options.twin_fonts ? "" : " -DTWIN_NO_FONTS")
             : "";
    // Overlays reach no gp-relative data: gp points into the main executable's.
    std::vector<std::string> commands = {
        fmt::format("{} -G8{} -c main.c -o main.o", flags, defs),
        fmt::format("mipsel-linux-gnu-objcopy --redefine-sym {}={} main.o", SourceWriter::kLiteral,
                    SourceWriter::kLiteralName)};
    for (const char* m : kModules) commands.push_back(fmt::format("{} -G0{} -c {}.c -o {}.o", flags, defs, m, m));
    const std::string out = twin ? "twin.elf" : "volume1.elf";
    commands.push_back(fmt::format("{} -o {}", link, out));
    std::string key = sources;
    for (const std::string& c : commands) key += c + "\n";
    // Volume 1's side is the same in most pairs: only the twin's flags and edits differ.
    auto elf = cached_output(cache, key, [&]() -> std::expected<Bytes, std::string> {
      for (const std::string& c : commands)
        if (auto r = run(dir, c); !r) return std::unexpected(r.error());
      return read_all(dir / out);
    });
    if (!elf) return std::unexpected(elf.error());
    if (auto patched = patch_branch_words(*elf); !patched) return std::unexpected(patched.error());
    std::ofstream(dir / out, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(elf->data()), static_cast<std::streamsize>(elf->size()));
    auto modules = cut_modules(*elf);
    if (!modules) return std::unexpected(modules.error());
    if (!twin) {
      pair.volume1 = {std::move(*elf), std::move(*modules)};
      continue;
    }
    pair.key = std::move(*elf);
    pair.twin.modules = std::move(*modules);
    if (auto r = run(dir, "mipsel-linux-gnu-strip --strip-all twin.elf -o twin.stripped.elf"); !r)
      return std::unexpected(r.error());
    auto stripped = read_all(dir / "twin.stripped.elf");
    if (!stripped) return std::unexpected(stripped.error());
    pair.twin.executable = std::move(*stripped);
  }
  return pair;
}

std::expected<void, std::string> write_volume_disc(const fs::path& image, const VolumeFiles& files,
                                                   std::string_view serial) {
  IsoTree tree;
  tree.text("SYSTEM.CNF", fmt::format("BOOT2 = cdrom0:\\{};1\r\nVER = 1.00\r\nVMODE = NTSC\r\n", serial));
  tree.file(std::string(serial), files.executable);
  for (const auto& [module, bytes] : files.modules) {
    std::string upper = module;
    for (char& c : upper) c = static_cast<char>(c - 32);
    tree.file(fmt::format("DATA/{}.PRG", upper), bytes);
  }
  return tree.write(image);
}

}  // namespace tovel::test

/*
 * Turns the table store's console rows into a DWARF section, and can run a callback with that
 * section installed as the type model. Rows pass through the optional edit first, and the ones
 * whose members can all be written as console types are kept. The structs are then created before
 * their members are filled in, because a member may refer to another row's struct.
 */
#include "console_dwarf.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <thread>

#include "tovel/data/fatal.h"
#include "tovel/gen/dtype.h"

namespace tovel::test {

namespace {

constexpr std::string_view kFundamentals[] = {"i8", "char", "u8", "i16", "u16", "i32", "u32", "f32", "ptr"};

// A declaration of the console's ("i16", "str", "char[30]", "@qrEntry"), not a file shape.
bool declared(std::string_view c) {
  // The bracket is cut off first, so "char[30]" is judged as "char". A name with '@' passes on its
  // prefix alone; the struct itself is looked up later, in type_of.
  if (auto open = c.find('['); open != std::string_view::npos) c = c.substr(0, open);
  if (c == "str" || c.starts_with('@')) return true;
  for (std::string_view f : kFundamentals)
    if (c == f) return true;
  return false;
}

std::uint16_t fundamental(std::string_view c) {
  if (c == "i8" || c == "char") return dwarf::ft::kChar;
  if (c == "u8") return dwarf::ft::kUnsignedChar;
  if (c == "i16") return dwarf::ft::kShort;
  if (c == "u16") return dwarf::ft::kUnsignedShort;
  if (c == "i32") return dwarf::ft::kInteger;
  if (c == "u32") return dwarf::ft::kUnsignedInteger;
  if (c == "f32") return dwarf::ft::kFloat;
  if (c == "ptr") return dwarf::ft::kPointer;
  fatal("console dwarf: no fundamental type " + std::string(c));
}

}  // namespace

std::vector<std::uint8_t> console_debug_section(const ConsoleRowEdit& edit,
                                                const std::function<void(DwarfBuilder&)>& more) {
  DwarfBuilder d;
  auto cu = d.add(d.root(), dwarf::tag::kCompileUnit).name("synthetic.cpp").id;
  std::vector<store::ConsoleRow> rows;
  for (store::ConsoleRow r : store::console_rows()) {
    if (edit) edit(r);
    // The test runs after the edit, so one member changed to a file shape drops its whole row.
    if (std::all_of(r.members.begin(), r.members.end(), [](const store::ConsoleMember& m) { return declared(m.console); }))
      rows.push_back(std::move(r));
  }
  // Every struct first, so a member can name one declared after it.
  std::map<std::string_view, DwarfBuilder::Id> ids;
  for (const store::ConsoleRow& r : rows) ids[r.type] = d.structure(cu, std::string(r.type), store::console_place(r).size);
  const auto type_of = [&](std::string_view c) -> DwarfBuilder::Type {
    if (c == "str") return DwarfBuilder::fund(dwarf::ft::kChar, {dwarf::mod::kPointerTo});
    // The '@' is stripped before the lookup, and at() throws if that struct's row was not kept
    // above.
    if (c.starts_with('@')) return DwarfBuilder::user(ids.at(c.substr(1)));
    return DwarfBuilder::fund(fundamental(c));
  };
  for (const store::ConsoleRow& r : rows) {
    const store::ConsolePlace place = store::console_place(r);
    for (std::size_t i = 0; i < r.members.size(); ++i) {
      const store::ConsoleMember& m = r.members[i];
      // An unnamed member is named by its index, so the third one becomes "m2".
      const std::string name = m.name.empty() ? "m" + std::to_string(i) : std::string(m.name);
      DwarfBuilder::Type t;
      if (auto open = m.console.find('['); open != std::string_view::npos) {
        std::uint32_t n = 0;
        // The count lies between '[' and the last character: in "char[30]" the bracket is at 4, so
        // characters 5 and 6 are read and n is 30.
        std::from_chars(m.console.data() + open + 1, m.console.data() + m.console.size() - 1, n);
        t = DwarfBuilder::user(d.array(cu, {n}, type_of(m.console.substr(0, open))));
      } else {
        t = type_of(m.console);
      }
      d.member(ids[r.type], name, t, place.offsets[i]);
    }
  }
  if (more) more(d);
  return d.build();
}

void with_console_types(const std::function<void()>& body) {
  // The join keeps the captured references valid until the body returns. An exception that leaves
  // the body ends the process, since nothing on this thread catches it.
  std::thread([&] {
    auto model = dtype::TypeModel::parse(console_debug_section());
    if (!model) fatal(model.error());
    dtype::install(std::make_shared<const dtype::TypeModel>(std::move(*model)));
    body();
  }).join();
}

}  // namespace tovel::test

#include "record_shapes.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::test {

std::string layout_shape(const Layout& layout) {
  const auto integer = [](IntKind k) { return fmt::format("{}{}", is_signed(k) ? "i" : "u", 8 * width(k)); };
  const auto list = [](const std::string& of) { return fmt::format("list({})", of); };
  const auto opt = [](const std::string& of) { return fmt::format("opt({})", of); };
  return std::visit(
      [&](const auto& f) -> std::string {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, form::Int> || std::is_same_v<F, form::BitField>) return integer(f.kind);
        else if constexpr (std::is_same_v<F, form::Float> || std::is_same_v<F, form::Address>) return "u32";
        else if constexpr (std::is_same_v<F, form::Text> || std::is_same_v<F, form::FixedText>) return "text";
        else if constexpr (std::is_same_v<F, form::TextSlots> || std::is_same_v<F, form::PackedTexts> ||
                           std::is_same_v<F, form::TextChunks> || std::is_same_v<F, form::CountedTexts>)
          return list("text");
        else if constexpr (std::is_same_v<F, form::Bytes>) return list("u8");
        else if constexpr (std::is_same_v<F, form::HalfList>) return list("i16");
        else if constexpr (std::is_same_v<F, form::Ptr>) return layout_shape(*f.target);
        else if constexpr (std::is_same_v<F, form::OptPtr>) return opt(layout_shape(*f.target));
        else if constexpr (std::is_same_v<F, form::FuncName>) return opt("text");
        else if constexpr (std::is_same_v<F, form::CountedRows>) return opt(list(layout_shape(*f.row)));
        else if constexpr (std::is_same_v<F, form::Array>)
          return f.trim ? list(layout_shape(*f.element)) : fmt::format("array{}({})", f.n, layout_shape(*f.element));
        else if constexpr (std::is_same_v<F, form::Rows>) return list(layout_shape(*f.row));
        else if constexpr (std::is_same_v<F, form::Keyed>) return list(layout_shape(*f.element));
        else if constexpr (std::is_same_v<F, form::RowStruct>) {
          std::string out = "{";
          for (const RowMember& m : f.def->members) {
            if (m.layout.is<form::Omit>()) continue;
            if (out.size() > 1) out += ",";
            out += layout_shape(m.layout);
          }
          return out + "}";
        } else if constexpr (std::is_same_v<F, form::Custom>) return layout_shape(*f.result);
        else if constexpr (std::is_same_v<F, form::OptTextLists>) return list(opt(list("text")));
        else if constexpr (std::is_same_v<F, form::OptHalfPairs>) return list("{opt(i16),opt(i16)}");
        else fatal("an omitted member has no shape of its own");
      },
      layout.form());
}

}  // namespace tovel::test

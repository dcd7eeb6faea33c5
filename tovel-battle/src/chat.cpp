#include "tovel/battle/chat.h"

#include <string_view>
#include <type_traits>

#include <fmt/core.h>

#include "tovel/battle/collect.h"
#include "tovel/data/fatal.h"
#include "tovel/data/party_chat_tables.h"

namespace tovel::battle {

std::optional<ByteView> ChatTables::line(std::uint32_t key, std::int32_t index) const {
  const auto it = by_address.find(key);
  if (it == by_address.end() || index < 0) return std::nullopt;
  const auto i = static_cast<std::size_t>(index);
  if (i >= it->second.size() || !it->second[i]) return std::nullopt;
  return ByteView(*it->second[i]);
}

Bytes ChatTables::element_name(std::uint32_t element, bool second) const {
  std::size_t index = element < 8 ? element : 1;
  if (static_cast<std::int32_t>(element) < 2) index = 0;
  const std::vector<Bytes>& names = second ? attribute_str2 : attribute_str;
  return index < names.size() ? names[index] : Bytes{};
}

ChatTables build_chat_tables(Volume volume) { return build_chat_tables(store::party_chat(volume)); }

ChatTables build_chat_tables(const PartyChat& group) {
  ChatTables out;
  // The group's members come in the keyed tables' order, then the six lists of one
  // line per speaker, then the two name lists; each is matched by its name, so a group
  // whose order drifted from the key table stops here instead of filing lines under the
  // wrong keys.
  const std::pair<const char*, ChatList*> unkeyed[] = {
      {"physical_tolerance", &out.physical_tolerance}, {"magic_tolerance", &out.magic_tolerance},
      {"use_item", &out.use_item},                     {"use_last_item", &out.use_last_item},
      {"only_buff", &out.only_buff},                   {"only_debuff", &out.only_debuff}};
  std::size_t n = 0;
  // `each` visits mutable members; the group is only read.
  const_cast<PartyChat&>(group).each([&](std::string_view name, const auto& member) {
    const std::size_t i = n++;
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, ChatLines>) {
      if (i < kChatKeys.size()) {
        if (name != kChatKeys[i].name) tovel::fatal(fmt::format("party chat member {} is not {}", name, kChatKeys[i].name));
        out.by_address.insert_or_assign(kChatKeys[i].key, sjis_encode_optional_list(member));
        return;
      }
      const std::size_t u = i - kChatKeys.size();
      if (u >= std::size(unkeyed) || name != unkeyed[u].first) tovel::fatal(fmt::format("party chat member {} out of place", name));
      *unkeyed[u].second = sjis_encode_optional_list(member);
    } else {
      if (name == "attribute_str") out.attribute_str = sjis_encode_list(member);
      else if (name == "attribute_str2") out.attribute_str2 = sjis_encode_list(member);
      else tovel::fatal(fmt::format("party chat member {} out of place", name));
    }
  });
  if (n != 86) tovel::fatal(fmt::format("party chat has {} members, not 86", n));
  out.blank = Bytes{0x20};
  return out;
}

}  // namespace tovel::battle

// Following an object's links: a "#" name stands for the object of that name in another
// loaded file, and an alias chunk for the object it names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tovel/data/qrs.h"
#include "scene_links.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {

namespace {

constexpr std::uint16_t kAliasKind = 0x0A00;
constexpr int kMostAliases = 63;

const std::string* name_of(const StreamFile& f, std::int32_t id) {
  const auto& objects = f.qrs->index.objects;
  if (id < 0 || std::size_t(id) >= objects.size()) return nullptr;
  return &objects[std::size_t(id)].name;
}

bool linked_name(const std::string* name) { return name && !name->empty() && (*name)[0] == '#'; }

// A "#" object of the file it was found in is that file's own link, not a definition:
// its entry belongs to a file name that begins with "#".
bool listed_as_link(const StreamFile& f, std::int32_t id) {
  const auto& index = f.qrs->index;
  if (id < 0 || std::size_t(id) >= index.objects.size()) return false;
  const std::size_t file = index.objects[std::size_t(id)].file;
  return file < index.file_names.size() && !index.file_names[file].empty() && index.file_names[file][0] == '#';
}

}  // namespace

// The "#" search: the other loaded files from the last loaded to the first.
std::optional<ObjectRef> search_linked(LoadedFiles files, std::uint64_t skip, const std::string& name) {
  for (std::size_t g = files.size(); g-- > 0;) {
    if (g == skip) continue;
    const StreamFile& f = files[g];
    if (f.kinds.empty()) continue;
    const auto found = qrs::object_index(f.qrs->index, name);
    if (!found || listed_as_link(f, *found)) continue;
    const auto kind = f.kinds.find(*found);
    if (kind == f.kinds.end() || kind->second == kAliasKind) continue;
    return ObjectRef{g, *found};
  }
  return std::nullopt;
}

std::optional<ObjectRef> find_linked_object(LoadedFiles files, std::uint64_t file, std::int32_t id) {
  if (file >= files.size() || id == 0) return std::nullopt;
  const std::string* name = name_of(files[std::size_t(file)], id);
  if (!linked_name(name)) return ObjectRef{file, id};
  return search_linked(files, file, *name);
}

std::optional<ResolvedObject> resolve_object(LoadedFiles files, std::uint64_t file, std::int32_t id) {
  auto at = find_linked_object(files, file, id);
  for (int aliases = 0; at; ++aliases) {
    const StreamFile& f = files[std::size_t(at->file)];
    const auto kind = f.kinds.find(at->id);
    if (kind == f.kinds.end()) return std::nullopt;
    if (kind->second != kAliasKind) return ResolvedObject{at->file, at->id, kind->second};
    if (aliases == kMostAliases) return std::nullopt;
    const auto alias = f.records_0a00.find(at->id);
    if (alias == f.records_0a00.end()) return std::nullopt;
    at = find_linked_object(files, at->file, alias->second[1]);
  }
  return std::nullopt;
}

std::optional<ObjectRef> resolve_object_by_key(LoadedFiles files, std::uint64_t file, std::int32_t id) {
  if (file >= files.size()) return std::nullopt;
  const StreamFile& f = files[std::size_t(file)];
  const auto record = f.records_0100.find(id);
  if (record == f.records_0100.end()) return std::nullopt;
  return find_linked_object(files, file, record->second[1]);
}

std::optional<std::uint16_t> model_flags(LoadedFiles files, std::uint64_t file, std::int32_t id) {
  if (file >= files.size()) return std::nullopt;
  const auto& models = files[std::size_t(file)].qrs->models;
  const auto found = models.find(id);
  if (found == models.end()) return std::nullopt;
  return found->second.flags;
}

}  // namespace tovel::stream

// Route planning over a town's landmarks and main lines. Line strings come from the
// tables as they are, so every read of one is bounded: bytes past the end read as 0, a
// walk along a line takes at most 256 steps and the crossing search goes four lines deep.
#include "tovel/world/chara/navi.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include <fmt/format.h>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::chara {
namespace {

// Starting bound of the nearest search: a landmark has to be strictly closer than this on the
// ground to be picked.
constexpr std::uint32_t kNoLandmarkReach = 0x461C4000u;  // 10000.0
constexpr std::uint32_t kHeightReach = 0x43968000u;      // 301.0
// Starting bound of the crossing search, so a route has to cost less than this to be kept.
constexpr std::uint32_t kNoRoute = 0x47435000u;          // 50000.0
// Comes back with an empty path. As a negative cost it would beat every real one, so callers have
// to test the path's count before comparing costs.
constexpr std::uint32_t kTooDeep = 0xBF800000u;          // -1.0
constexpr std::uint32_t kEyeHeight = 0x43160000u;        // 150.0
constexpr std::int32_t kMaxDepth = 4;
constexpr int kMaxWalk = 256;

const Landmark kNoLandmark{};

// The high bit marks the end of a landmark's line list, which leaves 0 to 127 for line numbers.
bool ends_lines(std::uint8_t b) { return (b & 0x80u) != 0; }

// A line string as the tables give it.
struct LineView {
  const std::vector<std::uint8_t>* bytes = nullptr;
  std::uint8_t at(std::int64_t i) const {
    if (!bytes || i < 0 || static_cast<std::uint64_t>(i) >= bytes->size()) return 0;
    return (*bytes)[static_cast<std::size_t>(i)];
  }
  std::int64_t size() const { return bytes ? static_cast<std::int64_t>(bytes->size()) : 0; }
  // Byte 2 counts the crossings. Two bytes for each follow from byte 3: the other line, then the
  // landmark where the lines meet. After them come the mark count and the marks. With two
  // crossings the pairs fill bytes 3 to 6, the count is byte 7 and the marks start at byte 8.
  std::uint32_t crossings() const { return size() < 3 ? 0 : at(2); }
  std::int64_t marks_at() const { return 4 + 2 * std::int64_t{crossings()}; }
  std::uint32_t mark_count() const { return at(3 + 2 * std::int64_t{crossings()}); }
  std::uint8_t mark(std::int64_t i) const { return at(marks_at() + i); }
};

// The landmark's lines up to their end mark.
struct LineList {
  std::array<std::uint8_t, 4> lines{};
  std::size_t size = 0;
};
LineList valid_lines(const Landmark& m) {
  LineList out;
  for (std::uint8_t l : m.lines) {
    if (ends_lines(l)) break;
    out.lines[out.size++] = l;
  }
  return out;
}

// Reads the relation from m's side alone. Bytes after the end mark are ignored, and the end mark
// itself never counts as a neighbour.
bool is_neighbour(const Landmark& m, std::uint8_t b) {
  for (std::uint8_t n : m.neighbours) {
    if (n == kRouteEnd) return false;
    if (n == b) return true;
  }
  return false;
}

std::uint32_t distance3(std::uint8_t sel, const ps2f::Vec4& a, const ps2f::Vec4& b) {
  const ps2f::Vec4 d = ps2f::Vec4::sub(b, a);
  return libm::sqrtf_sel(sel, ps2f::Vec4::dot3(d, d));
}

}  // namespace

// Rebuilds the row as one 36-byte little-endian image, because the fields cut across its columns:
// the eight neighbours take the four bytes of e4 and the first four of e5. The goal value is then
// at 24, the head at 28 and the lines at 32.
Landmark landmark_from_row(const qrLandmark& row) {
  std::array<std::uint8_t, 36> b{};
  const std::array<float, 4> pos{row.e0, row.e1, row.e2, row.e3};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t v = std::bit_cast<std::uint32_t>(pos[i]);
    for (std::size_t k = 0; k < 4; ++k) b[4 * i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  for (std::size_t k = 0; k < 4; ++k) b[16 + k] = static_cast<std::uint8_t>(row.e4 >> (8 * k));
  for (std::size_t k = 0; k < 16; ++k) b[20 + k] = row.e5[k];
  Landmark m;
  m.position = {std::bit_cast<std::uint32_t>(row.e0), std::bit_cast<std::uint32_t>(row.e1),
                std::bit_cast<std::uint32_t>(row.e2), std::bit_cast<std::uint32_t>(row.e3)};
  for (std::size_t k = 0; k < 8; ++k) m.neighbours[k] = b[16 + k];
  // Low byte first: 0x34 followed by 0x12 gives 0x1234.
  m.goal_value = static_cast<std::uint16_t>(b[24] | b[25] << 8);
  m.head = static_cast<std::int8_t>(b[28]);
  for (std::size_t k = 0; k < 4; ++k) m.lines[k] = b[32 + k];
  return m;
}

// A byte equal to the last one is dropped, so two legs that meet at a landmark can both push it.
// Nothing is stored after the end mark or once the list is full, but appended still counts those
// calls.
void NaviList::push(std::uint8_t b) {
  ++appended;
  if (ended || size == bytes.size()) return;
  if (size > 0 && bytes[size - 1] == b) return;
  bytes[size++] = b;
  if (b == kRouteEnd) ended = true;
}

// The count goes on rising when the marks are full, so it tells how many were pushed and not how
// many are stored.
void NaviPath::push(std::uint8_t b) {
  if (count < marks.size()) marks[count] = b;
  ++count;
}

// The volume's index doubles as the selector handed to the square root routine.
Navi Navi::load(Volume volume, std::size_t town_row, const desktop::QrsFile& town) {
  return load(store::world(volume), town_row, town, static_cast<std::uint8_t>(volume.index()));
}

// A town row past the end of a table leaves that part of the result at its default instead of
// failing.
Navi Navi::load(const World& tables, std::size_t town_row, const desktop::QrsFile& town, std::uint8_t precision) {
  Navi navi;
  navi.precision = precision;
  // The tables name them the other way round: the limits are the marks, the records the
  // landmarks.
  if (town_row < tables.navi_marks.size()) navi.limit = tables.navi_marks[town_row];
  if (town_row < tables.navi_landmarks.size())
    for (const qrLandmark& row : tables.navi_landmarks[town_row]) navi.landmarks.push_back(landmark_from_row(row));
  // A missing line becomes an empty one, so that later lines keep their numbers as indices.
  if (town_row < tables.navi_lines.size())
    for (const auto& line : tables.navi_lines[town_row]) navi.lines.push_back(line.value_or(std::vector<std::uint8_t>{}));
  // A dummy in the town file overrides the table's position; landmark 7 looks for DMY_marker07.
  // Without one the table's position stays. Landmark 0 is left out, as it is in the nearest
  // search.
  for (std::int32_t i = 1; i < navi.limit && static_cast<std::size_t>(i) < navi.landmarks.size(); ++i) {
    const auto id = town.object_index(fmt::format("DMY_marker{:02}", i));
    if (!id) continue;
    const auto dummy = town.objects.dummies.find(*id);
    if (dummy == town.objects.dummies.end()) continue;
    const auto& p = dummy->second.position;
    navi.landmarks[static_cast<std::size_t>(i)].position = {std::bit_cast<std::uint32_t>(p[0]),
                                                            std::bit_cast<std::uint32_t>(p[1]),
                                                            std::bit_cast<std::uint32_t>(p[2]), ps2f::kOne};
  }
  return navi;
}

// An unknown number gives a shared blank landmark, so callers need no check. This covers a failed
// nearest search too, since -1 becomes a huge unsigned number. The reference into the vector lasts
// only until the landmarks are changed.
const Landmark& Navi::landmark(std::uint32_t n) const { return n < landmarks.size() ? landmarks[n] : kNoLandmark; }

// Measures on the ground plane, with height used only as a filter. On a tie the lower number wins,
// and -1 means that no landmark is in reach.
std::int32_t Navi::nearest_landmark(const ps2f::Vec4& point) const {
  if (limit < 2) return -1;
  std::int32_t best = -1;
  std::uint32_t reach = kNoLandmarkReach;
  for (std::int32_t i = 1; i < limit; ++i) {
    const ps2f::Vec4& p = landmark(static_cast<std::uint32_t>(i)).position;
    if (ps2f::lt(kHeightReach, ps2f::abs(ps2f::sub(p.z, point.z)))) continue;
    const ps2f::Vec4 d{ps2f::sub(p.x, point.x), ps2f::sub(p.y, point.y), 0, 0};
    const std::uint32_t dist = libm::sqrtf_sel(precision, ps2f::Vec4::dot3(d, d));
    if (ps2f::lt(dist, reach)) {
      reach = dist;
      best = i;
    }
  }
  return best;
}

// Sums the steps between the two marks in the line's own order, so swapping a and b gives the same
// length. On marks 4, 7, 9, 12 with a = 12 and b = 7, it starts at 7 and adds 7 to 9 and 9 to 12.
// Equal marks, an unknown line or a line with neither mark give 0.
std::uint32_t Navi::line_length(std::uint32_t line, std::uint8_t a, std::uint8_t b) const {
  if (a == b || line >= lines.size()) return 0;
  const LineView v{&lines[line]};
  // The stored count is cut to the bytes really present, or the sum would take in marks read as 0.
  const std::int64_t n = std::min<std::int64_t>(v.mark_count(), std::max<std::int64_t>(v.size() - v.marks_at(), 0));
  std::int64_t i = 0;
  while (i < n && v.mark(i) != a && v.mark(i) != b) ++i;
  if (i == n) return 0;
  const std::uint8_t other = v.mark(i) == a ? b : a;
  std::uint32_t total = 0;
  for (; i + 1 < n; ++i) {
    total = ps2f::add(total, distance3(precision, landmark(v.mark(i)).position, landmark(v.mark(i + 1)).position));
    if (v.mark(i + 1) == other) break;
  }
  return total;
}

// Walks from a to b, both included, and turns backwards when b stands before a. On marks 4, 7, 9,
// 12 with a = 12 and b = 7 it pushes 12, 9 and 7. The last push adds b even when the walk ran out
// of steps before meeting it.
void Navi::append_line(std::uint32_t line, std::uint8_t a, std::uint8_t b, NaviList& out) const {
  const LineView v{line < lines.size() ? &lines[line] : nullptr};
  const std::int64_t n = v.mark_count();
  std::int64_t from = 0;
  while (from < n && v.mark(from) != a) ++from;
  bool b_first = false;
  for (std::int64_t i = 0; i < from; ++i)
    if (v.mark(i) == b) b_first = true;
  const std::int64_t dir = b_first ? -1 : 1;
  std::int64_t at = from;
  for (int k = 0; k < kMaxWalk; ++k, at += dir) {
    const std::uint8_t m = v.mark(at);
    if (m == b) break;
    out.push(m);
  }
  out.push(b);
}

// Adds nothing when b is neither a itself nor one of its neighbours.
void Navi::append_link(std::uint8_t a, std::uint8_t b, NaviList& out) const {
  if (a == b) {
    out.push(a);
  } else if (is_neighbour(landmark(a), b)) {
    out.push(a);
    out.push(b);
  }
}

// Finds the cheapest way from a landmark on one line to a landmark on the target line by following
// crossings, and returns its cost. The path is written goal first, and an empty path means no
// route whatever the cost says. The caller sets up the depth and the visited lines.
std::uint32_t Navi::search_lines(NaviSearch& state, std::uint32_t line, std::uint32_t target, std::uint8_t from,
                                 std::uint8_t to, NaviPath& path) const {
  // Lowers the depth on every way out, which includes the refusal just below, so the increment has
  // to stay ahead of the first return.
  struct Depth {
    NaviSearch& s;
    ~Depth() { --s.depth; }
  } depth{state};
  if (++state.depth > kMaxDepth) return kTooDeep;
  if (line == target) {
    // When the crossing is already the goal, one mark is enough.
    if (from != to) path.push(to);
    path.push(from);
    return line_length(line, from, to);
  }
  const LineView v{line < lines.size() ? &lines[line] : nullptr};
  std::uint32_t best = kNoRoute;
  NaviPath kept;
  for (std::uint32_t c = 0; c < v.crossings(); ++c) {
    const std::uint8_t other = v.at(3 + 2 * std::int64_t{c});
    const std::uint8_t crossing = v.at(4 + 2 * std::int64_t{c});
    const std::uint32_t bit = 1u << (other % 32);
    if (state.visited & bit) continue;
    // The target stays unmarked so that other branches can still cross onto it.
    if (other != target) state.visited |= bit;
    const std::uint32_t level = state.visited;
    NaviPath sub;
    const std::uint32_t cost = search_lines(state, other, target, crossing, to, sub);
    // Forgets the lines marked deeper down, but keeps those tried at this level, so a later
    // crossing does not search the same line again.
    state.visited = level;
    // An empty path carries a cost that means nothing, so the count is tested first.
    if (sub.count > 0 && ps2f::lt(cost, best)) {
      best = cost;
      kept = sub;
    }
  }
  if (kept.count == 0) return best;
  for (std::uint32_t i = 0; i < kept.count; ++i) path.push(kept.at(i));
  path.push(from);
  // The deeper search pushes its own start last, so the last kept mark is the crossing reached
  // from here. With start 3, crossing 8 and goal 12 the path reads 12, 8, 3, and this adds the
  // stretch from 3 to 8.
  return ps2f::add(best, line_length(line, from, kept.at(kept.count - 1)));
}

// Fills the route and returns 0 only when both ends share a landmark and nothing blocks the
// straight line between them; otherwise it returns 1, even when a route was planned.
std::uint32_t Navi::step(NaviRoute& route, const ps2f::Vec4& start, const ps2f::Vec4& goal, HitSet& hits) const {
  // 1. The landmarks nearest the two ends.
  const std::int32_t s = nearest_landmark(start), g = nearest_landmark(goal);
  const auto sb = static_cast<std::uint8_t>(s), gb = static_cast<std::uint8_t>(g);
  route.route.fill(0);
  std::uint32_t result = 1;
  const Landmark& ls = landmark(static_cast<std::uint32_t>(s));
  const Landmark& lg = landmark(static_cast<std::uint32_t>(g));
  if (s == g) {
    // 2. One landmark's reach: the straight line, unless a wall stands in it.
    const ps2f::Vec4 a{start.x, start.y, ps2f::add(start.z, kEyeHeight), start.w};
    const ps2f::Vec4 b{goal.x, goal.y, ps2f::add(goal.z, kEyeHeight), goal.w};
    result = hits.sweep(a, b, 1, true).hit ? 1 : 0;
    route.route[0] = kRouteStart;
    route.route[1] = sb;
    route.route[2] = kRouteEnd;
  } else if (is_neighbour(ls, gb)) {
    // 3. Next door.
    route.route[0] = kRouteStart;
    route.route[1] = sb;
    route.route[2] = gb;
    route.route[3] = kRouteEnd;
  } else {
    // 4. To the start's head.
    const auto hs = static_cast<std::uint8_t>(std::abs(ls.head));
    const auto hg = static_cast<std::uint8_t>(std::abs(lg.head));
    NaviList list;
    list.push(kRouteStart);
    list.push(sb);
    if (sb != hs) append_link(sb, hs, list);
    // 5. From head to head: along a shared line, else through the cheapest crossings.
    if (hs != hg) {
      const LineList from_lines = valid_lines(landmark(hs)), to_lines = valid_lines(landmark(hg));
      bool shared = false;
      for (std::size_t i = 0; i < from_lines.size && !shared; ++i)
        for (std::size_t j = 0; j < to_lines.size && !shared; ++j)
          if (from_lines.lines[i] == to_lines.lines[j]) {
            append_line(from_lines.lines[i], hs, hg, list);
            shared = true;
          }
      if (!shared) {
        NaviPath kept;
        std::uint32_t best = 0;
        NaviSearch state;
        for (std::size_t i = 0; i < from_lines.size; ++i) {
          const std::uint32_t bit = 1u << (from_lines.lines[i] % 32);
          // Cleared for each start line but not for each target line, so lines marked for one
          // target stay marked for the next.
          state.visited = bit;
          for (std::size_t j = 0; j < to_lines.size; ++j) {
            state.visited |= bit;
            state.depth = 0;
            NaviPath path;
            const std::uint32_t cost = search_lines(state, from_lines.lines[i], to_lines.lines[j], hs, hg, path);
            // best starts at 0, which no route could beat, so the first path found is taken
            // without a comparison.
            if (path.count > 0 && (kept.count == 0 || ps2f::lt(cost, best))) {
              kept = path;
              best = cost;
            }
          }
        }
        if (kept.count > 0) {
          // The path runs from the goal end back to the start end; walk it the other way.
          std::array<std::uint8_t, 17> walk{};
          const std::uint32_t count = std::min<std::uint32_t>(kept.count, 16);
          for (std::uint32_t i = 0; i < count; ++i) walk[i] = kept.at(i);
          walk[count] = hs;
          for (std::uint32_t i = count; i > 0; --i) {
            const std::uint8_t p = walk[i], q = walk[i - 1];
            const LineList pl = valid_lines(landmark(p)), ql = valid_lines(landmark(q));
            // Only the last four matches count.
            std::array<std::uint8_t, 4> matches{};
            std::size_t found = 0;
            for (std::size_t a = 0; a < pl.size; ++a)
              for (std::size_t b = 0; b < ql.size; ++b)
                if (pl.lines[a] == ql.lines[b]) matches[found++ % 4] = pl.lines[a];
            std::uint8_t line = 0;
            if (found > 0) {
              // With six matches first is 2, and the loop reads slots 2, 3, 0 and 1, oldest first.
              const std::size_t first = found > 4 ? found - 4 : 0;
              std::uint32_t shortest = 0;
              for (std::size_t k = first; k < found; ++k) {
                const std::uint8_t candidate = matches[k % 4];
                const std::uint32_t length = line_length(candidate, p, q);
                // The first candidate sets the bound; on equal lengths the earlier one stays.
                if (k == first || ps2f::lt(length, shortest)) {
                  shortest = length;
                  line = candidate;
                }
              }
            }
            append_line(line, p, q, list);
          }
        }
      }
    }
    // 6. From the goal's head to the goal.
    if (gb != hg) append_link(hg, gb, list);
    // Pushed in every case, so that the route ends at the goal's landmark even when the link added
    // nothing; a repeat is dropped.
    list.push(gb);
    list.push(kRouteEnd);
    // 7. The route bytes as the list kept them.
    std::copy(list.bytes.begin(), list.bytes.begin() + static_cast<std::ptrdiff_t>(list.size), route.route.begin());
  }
  // 9. The first leg, the goal's value and the cursor.
  const ps2f::Vec4 to = s >= 1 && s <= limit ? ls.position : ps2f::Vec4{};
  const ps2f::Vec4 leg = ps2f::Vec4::sub(to, start);
  route.distance = libm::sqrtf_sel(precision, ps2f::Vec4::dot3(leg, leg));
  // With x first and y negated, a leg along negative y has heading 0 and one along positive x a
  // quarter turn.
  route.heading = libm::atan2f(leg.x, ps2f::neg(leg.y));
  route.goal_value = lg.goal_value;
  route.cursor = 0;
  // The length is the index of the end mark, so it counts the start mark but not the end mark:
  // start, two landmarks, end gives 3. A route without an end mark keeps the full size.
  route.length = static_cast<std::uint16_t>(kRouteBytes);
  for (std::size_t i = 1; i < kRouteBytes; ++i)
    if (route.route[i] == kRouteEnd) {
      route.length = static_cast<std::uint16_t>(i);
      break;
    }
  route.active = 1;
  route.goal = goal;
  return result;
}

}  // namespace tovel::chara

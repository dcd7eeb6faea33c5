// The scene clock and the timed commands it runs: poses, the camera, lights, shadow
// lights, cues, offset pairs, pair lists and PCM blocks, frame mark by frame mark.
// Commands never fail: a short payload reads zeros and unknown kinds and ids are skipped.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/anim.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/log.h"
#include "tovel/data/shadow.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {

namespace {

// Turns clock ticks into frames and runs the file's commands up to each frame, writing their
// effects into the scene. advance picks the next frame and, with a seek table, the cursor to start
// from; run_commands then passes one command after another to run_one until a frame mark lies
// beyond the target. The cursor lasts between ticks, so a tick goes on where the previous one
// stopped unless a restart or the seek table moves it. The mark that run_commands returns also
// tells advance whether the scene has ended or loops.
constexpr log::Target kClockLog{"tovel_stream"};
// Floats are held as their raw 32-bit patterns and worked on through ps2f; these are 1/255, 4096
// and 2.
constexpr std::uint32_t kInv255 = 0x3B808081, k4096 = 0x45800000, kTwo = 0x40000000;
constexpr std::uint32_t kSignBit = 0x80000000, kMagnitudeBits = 0x7FFFFFFF;

// The payload of one command: words and bytes past the end of the file read as zero.
struct Payload {
  ByteView bytes;
  std::uint64_t at = 0;
  // Testing at first keeps the unsigned subtraction from wrapping when a command's offset lies
  // past the end of the file.
  bool has_byte(std::uint64_t k) const { return at <= bytes.size() && k < bytes.size() - at; }
  std::uint8_t byte(std::uint64_t k) const { return has_byte(k) ? bytes[std::size_t(at + k)] : 0; }
  // k counts words from the payload's start, and a word cut by the file's end reads wholly as
  // zero. With at 16 in a file of 22 bytes, word(0) is read but word(1) has two bytes left and
  // gives 0.
  std::uint32_t word(std::uint64_t k) const {
    const std::uint64_t p = at + 4 * k;
    if (p > bytes.size() || bytes.size() - p < 4) return 0;
    return std::uint32_t(bytes[p]) | std::uint32_t(bytes[p + 1]) << 8 | std::uint32_t(bytes[p + 2]) << 16 |
           std::uint32_t(bytes[p + 3]) << 24;
  }
  // k is a byte offset here, not an index of halves: half(4) is the low half of word(1).
  std::uint16_t half(std::uint64_t k) const { return std::uint16_t(byte(k) | byte(k + 1) << 8); }
  std::array<std::uint32_t, 3> angles(std::uint64_t k) const {
    return shadow::rotation_of({word(k), word(k + 1), word(k + 2)});
  }
};

Vec4 angle_vec(const std::array<std::uint32_t, 3>& r) { return Vec4{r[0], r[1], r[2], 0}; }

// The first light with the id wins. The pointer goes into the vector, so it must not be kept
// across a change of the list's size.
SceneLight* light_with_id(std::vector<SceneLight>& lights, std::uint32_t id) {
  for (auto& l : lights)
    if (std::uint32_t(l.id) == id) return &l;
  return nullptr;
}

// Looks only at the exponent bits, so zeros of either sign and denormals count as unplaced; one
// other coordinate is enough.
bool placed(const anim::ObjectXform& pose) {
  return std::any_of(pose.translation.begin(), pose.translation.end(), [](std::uint32_t v) { return ((v >> 23) & 0xFF) != 0; });
}

// Steps the actor's effect once per pose command, not per clock tick. effect_frame is -1 when
// idle, -2 to force a start, else the running frame: with effect_frames 3 it goes 0, 1, 2, -1.
// Branch order matters: an idle actor that repeats while placed is judged by its position alone,
// even when its opacity rises from zero.
void key_actor(SceneActor& a, const anim::ObjectXform& pose) {
  const std::uint32_t o = pose.opacity_clamped();
  const auto restart = [&] { a.effect_frame = a.effect_frames > 0 ? 0 : -1; };
  if (a.effect_frame == -1 && a.repeats_while_placed) {
    if (placed(pose)) restart();
  } else if ((o & kMagnitudeBits) != 0 && (a.last_opacity & kMagnitudeBits) == 0) {
    restart();
  } else if (a.effect_frame == -2) {
    restart();
  } else if (a.effect_frame != -1) {
    a.effect_frame = std::int16_t(a.effect_frame + 1);
    if (a.effect_frame >= a.effect_frames) a.effect_frame = -1;
  }
  a.matrix = Mat4::translate(Mat4::identity(), Vec4{pose.translation[0], pose.translation[1], pose.translation[2], 0});
  // Must follow the branches above, which compare the new opacity with the previous pose's.
  a.last_opacity = o;
  a.opacity = o;
  a.scale = {pose.scale[0], pose.scale[1]};
  a.roll = shadow::rotation_of(pose.rotation)[2];
}

anim::ObjectXform pose_at(const Payload& p) {
  anim::ObjectXform x;
  for (std::uint64_t i = 0; i < 3; ++i) {
    x.translation[i] = p.word(2 + i);
    x.rotation[i] = p.word(5 + i);
    x.scale[i] = p.word(8 + i);
  }
  x.opacity = p.word(11);
  x.flags = p.word(12);
  return x;
}

// position and rotation are word indexes of three words each; the turn is built first and the
// translation applied to it.
Mat4 placement(const Payload& p, std::uint64_t position, std::uint64_t rotation) {
  const Mat4 turned = Mat4::rotate_zyx(Mat4::identity(), angle_vec(p.angles(rotation)));
  return Mat4::translate(turned, Vec4{p.word(position), p.word(position + 1), p.word(position + 2), 0});
}

// va is taken as a signed integer and vb as float bits; the three outputs receive the range's
// value, radius and squared radius.
void set_range(std::uint32_t& a, std::uint32_t& b, std::uint32_t& b2, std::uint32_t va, std::uint32_t vb) {
  const auto r = light::LightRange::make(std::int32_t(va), vb);
  a = std::uint32_t(r.value);
  b = r.radius;
  b2 = r.radius_squared;
}

}  // namespace

// Relies on run_commands having checked file_index. mark changes only at a 0xFF01 command and
// otherwise stamps the cues.
void StreamScene::run_one(LoadedFiles files, const StreamCommand& command, std::uint32_t& mark) {
  const StreamFile& file = files[std::size_t(file_index)];
  const Payload p{file.bytes(), command.offset};
  switch (command.kind) {
    case 0xFF01: {
      mark = p.word(0);
      // The cursor has already moved past this command, so one less is the mark itself; a later
      // seek reads the mark again before its commands.
      if (seek_table && mark < seek_table->size) seek_table->marks[mark] = cursor - 1;
      break;
    }
    case 0x0101: {
      const auto id = std::int32_t(p.word(0));
      const anim::ObjectXform pose = pose_at(p);
      // Actors come before scene objects: an id found here never reaches the object of the same
      // id.
      for (auto& a : actors) {
        if (a.id == id) {
          key_actor(a, pose);
          return;
        }
      }
      const auto found = id_to_index.find(id);
      if (found == id_to_index.end()) break;
      SceneObject& o = objects[found->second];
      o.draw_flags = pose.draw_flags(o.hidden_at_origin);
      o.local = pose.matrix();
      o.own_opacity = pose.opacity_clamped();
      // An inheriting object keeps only own_opacity, which StreamScene::opacity multiplies along
      // the parent chain.
      if (!o.inherits_opacity) o.opacity = o.own_opacity;
      break;
    }
    case 0x0108: cues.push_back(SceneCue{mark, std::int32_t(p.word(0)), std::int32_t(p.word(1)), std::int32_t(p.word(2))}); break;
    case 0x0201: {
      const std::uint32_t id = p.word(0);
      const auto& names = file.qrs->index.objects;
      if ((p.byte(4) & 2) != 0 || id == 0 || id >= names.size()) break;
      // Fixed point with 12 fraction bits, cut to 16 bits: 1.5 becomes 0x1800 and -0.5 becomes
      // 0xF800.
      const auto fixed = [](std::uint32_t v) { return std::uint16_t(std::uint32_t(ps2f::to_i32(ps2f::mul(v, k4096)))); };
      offset_pairs[names[id].name] = {fixed(p.word(2)), fixed(p.word(3))};
      break;
    }
    case 0x0502: {
      const std::uint32_t flags = p.word(1);
      if (!active_camera || std::uint32_t(*active_camera) != p.word(0) || (flags & 1) != 0) break;
      desktop::CameraKeyValues key{};
      std::uint64_t next = 2;
      // A set flag bit means the value is absent and takes no word, so later ones move up. With
      // flags 6 the first two are missing and key[2] comes from word 2; flags goes along to tell
      // absent values from real zeros.
      for (std::uint32_t v = 0; v < 8; ++v)
        if ((flags & (2u << v)) == 0) key[v] = std::bit_cast<float>(p.word(next++));
      camera = desktop::camera_from_euler(camera, flags, key);
      break;
    }
    case 0x0601: {
      const std::uint32_t w = p.word(0);
      for (std::uint32_t i = 0; i < 3; ++i)
        ambient[i] = ps2f::mul(ps2f::from_i32(std::int32_t((w >> (8 * i)) & 0xFF)), kInv255);
      break;
    }
    case 0x0602: {
      SceneLight* l = light_with_id(lights, p.word(0));
      if (!l) break;
      const Mat4 m = Mat4::rotate_zyx(Mat4::identity(), angle_vec(p.angles(2)));
      // Without the flag the light keeps its intensity, which has to be read before the light is
      // replaced below.
      const std::uint32_t intensity = (p.byte(4) & 0x20) != 0 ? p.word(6) : l->light.intensity;
      l->light = light::Light::directional(m, light::light_colour(p.word(5)), intensity);
      break;
    }
    case 0x0604:
    case 0x0606: {
      SceneLight* l = light_with_id(lights, p.word(0));
      if (!l) break;
      // Built afresh and assigned whole, so nothing of the light's former kind remains.
      light::Light n;
      n.kind = command.kind == 0x0604 ? light::CylinderSpot : light::ConeSpot;
      n.matrix = placement(p, 2, 5);
      n.colour = light::light_colour(p.word(8));
      n.intensity = p.word(9);
      set_range(n.axial_start, n.axial_range, n.unread, p.word(12), p.word(13));
      if (command.kind == 0x0604) {
        set_range(n.inner, n.outer, n.limit, p.word(10), p.word(11));
      } else {
        // A cone gives full angles where the cylinder gives a range; the tangent of half of each
        // is stored, so a right angle yields about 1.
        const auto cone = shadow::rotation_of({p.word(10), p.word(11), 0});
        n.inner = libm::tanf(ps2f::div(cone[0], kTwo));
        n.outer = libm::tanf(ps2f::div(cone[1], kTwo));
      }
      l->light = n;
      break;
    }
    case 0x0608: {
      SceneLight* l = light_with_id(lights, p.word(0));
      if (!l) break;
      light::Light n;
      n.kind = light::Point;
      set_range(n.inner, n.outer, n.limit, p.word(7), p.word(8));
      n.position = Mat4::translate(Mat4::identity(), Vec4{p.word(2), p.word(3), p.word(4), 0})[3];
      n.colour = light::light_colour(p.word(5));
      n.intensity = p.word(6);
      l->light = n;
      break;
    }
    case 0x1801: {
      auto found = shadow_light_map.find(std::int32_t(p.word(0)));
      // An unknown id falls back to the shadow light listed under id 0, and the command is skipped
      // if there is none.
      if (found == shadow_light_map.end()) found = shadow_light_map.find(0);
      if (found == shadow_light_map.end()) break;
      const Mat4 m = Mat4::rotate_zyx(Mat4::identity(), angle_vec(p.angles(1)));
      ShadowLight& s = shadow_lights[found->second];
      // Flipping the sign bits negates the matrix's third row without arithmetic.
      s.direction = Vec4{m[2].x ^ kSignBit, m[2].y ^ kSignBit, m[2].z ^ kSignBit, 0};
      s.strength = p.word(4);
      break;
    }
    case 0x1901: {
      // The list holds all of its count's pairs; those past the end of the file read as
      // zeros, and are only counted: thousands of cut lists of them would hold gigabytes.
      const std::uint64_t body = p.at + 8, size = p.bytes.size();
      // Rounds up so that a pair cut by the file's end is still listed. With 20 bytes left and a
      // count of 10, three pairs are stored, the last with a zero second word, and zeros becomes
      // 7.
      const std::uint64_t within = body < size ? (size - body + 7) / 8 : 0;
      const std::uint64_t count = p.half(4), n = std::min<std::uint64_t>(count, within);
      PairList list;
      list.pairs.reserve(std::size_t(n));
      for (std::uint64_t i = 0; i < n; ++i)
        list.pairs.emplace_back(std::int32_t(p.word(2 + 2 * i)), std::int32_t(p.word(3 + 2 * i)));
      list.zeros = std::uint32_t(count - n);
      pair_lists[std::int32_t(p.word(0))] = std::move(list);
      break;
    }
    case 0x2201: {
      std::uint64_t n = 0, words = 0, at = 0;
      // With track audio the header is 16 bytes and names a track, and blocks of other tracks are
      // dropped; otherwise it is 12 bytes with a 16-bit count.
      if (track_audio) {
        if (!p.has_byte(4) || p.byte(4) != voice_track) break;
        n = p.word(2), words = p.word(3), at = command.offset + 16;
      } else {
        n = p.half(4), words = p.word(2), at = command.offset + 12;
      }
      // The counts are the file's own: the blocks end at the file's end, and blocks of no
      // words would only repeat.
      if (words == 0) break;
      const ByteView b = file.bytes();
      // A block that runs past the file's end is left out whole, and the step after it takes at
      // beyond the size, which ends the loop.
      for (std::uint64_t i = 0; i < n && at <= b.size(); ++i, at += 4 * words)
        if (b.size() - at >= 4 * words)
          pcm_blocks.emplace_back(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 4 * words));
      break;
    }
    default: break;
  }
}

// Runs until a mark exceeds b. That mark is already consumed, so the next call starts with the
// commands behind it. Returns a with nothing run if b is below a, and kEndMark once the commands
// run out.
std::uint32_t StreamScene::run_commands(LoadedFiles files, std::uint32_t a, std::uint32_t b) {
  if (b < a) return a;
  if (file_index >= files.size()) fatal("stream scene: file index out of range");
  const auto& commands = files[std::size_t(file_index)].commands;
  std::uint32_t mark = a;
  for (;;) {
    if (cursor >= commands.size()) return kEndMark;
    const StreamCommand& command = commands[std::size_t(cursor)];
    // Must move before run_one, which records marks as cursor - 1.
    ++cursor;
    run_one(files, command, mark);
    if (b < mark) return mark;
  }
}

void StreamScene::advance(LoadedFiles files) {
  if (file_index >= files.size()) fatal("stream scene: file index out of range");
  const StreamFile& file = files[std::size_t(file_index)];
  std::uint32_t result = 0;
  if (clock_flags & kClockRestart) {
    clock_flags = std::uint16_t(clock_flags & ~kClockRestart);
    cursor = 0;
    if (seek_table)
      if (const auto first = seek_table->marks.find(0); first != seek_table->marks.end()) cursor = first->second;
    frame = 1;
    result = run_commands(files, 0, 1);
  } else {
    // A file of no frames or one would stand at frame 0 for ever, holding a cut-scene
    // that cannot be skipped: it ends at once instead.
    if (file.id_0005 == 0 || file.id_0005 == 1) {
      if (!warned_no_frames)
        kClockLog.warn("stream {}: {} has no frames", stream, std::string(file.name.begin(), file.name.end()));
      warned_no_frames = true;
      end_flags |= kSceneEnded;
      return;
    }
    std::uint32_t step = 0;
    if ((clock_flags & kClockClamped) == 0) {
      // Speed counts 1/256 frames: 0x0240 with a fraction of 0x10 gives 0x0250, a step of 2 with
      // 0x50 carried over.
      const auto t = std::uint16_t(speed + std::uint16_t(fraction));
      fraction = std::int8_t(t & 0xFF);
      const std::int32_t signed_step = std::int16_t(t) >> 8;
      if (signed_step < 0) return;
      step = std::uint32_t(signed_step);
    }
    std::uint32_t next = frame + step;  // u32 wraps as the console's did
    if (next > last_frame) {
      clock_flags |= kClockClamped;
      next = last_frame;
    }
    if (next == frame) return;
    if (seek_table && next > frame) {
      // Jumps to the latest recorded mark within the step, skipping the frames before it. Going
      // from 10 to 13 with 11 and 12 recorded, the run starts at 12 and 11's commands are passed
      // over. With none recorded the cursor stays and all run in order.
      for (std::uint32_t i = next; i > frame; --i) {
        if (i >= seek_table->size) continue;
        if (const auto m = seek_table->marks.find(i); m != seek_table->marks.end()) {
          cursor = m->second;
          break;
        }
      }
    }
    const std::uint32_t old = frame;
    frame = next;
    result = run_commands(files, old, next);
  }
  if (result == kEndMark) {
    end_flags |= kSceneEnded;
  } else if (result == kLoopMark) {
    end_flags |= kSceneEnded;
    if (seek_table) {
      fraction = 0;
      // Assigned rather than added, so the clamp is dropped too; the next advance starts over from
      // mark 0.
      clock_flags = kClockRestart;
      frame = 0;
      end_flags = std::uint16_t(end_flags & ~0x34);
      // A zero last_opacity makes the first visible pose of the new round count as a rise, which
      // starts the effect again.
      for (auto& a : actors) {
        a.last_opacity = 0;
        a.opacity = 0;
        a.effect_frame = -1;
      }
    }
  }
}

}  // namespace tovel::stream

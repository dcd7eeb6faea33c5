/*
 * Record types derive from this template to inherit plain forwarding; each override returns the
 * scene's answer unchanged.
 */
#pragma once
// A scene record that hands the mode operations every scene has straight to its scene.
#include <memory>
#include <utility>

#include "tovel/game/session.h"

namespace tovel {

// S needs no common base class: member functions with these names and convertible results are
// enough.
template <class S>
class ForwardingRecord : public SceneRecord {
 public:
  // Takes sole ownership. The forwarders dereference the pointer unchecked, so it must not be
  // null.
  explicit ForwardingRecord(std::unique_ptr<S> scene) : scene_(std::move(scene)) {}

  gs::GsFrame step(const PadFrame& pad) override { return scene_->step(pad); }
  std::vector<ModeRequest> take_requests() override { return scene_->take_requests(); }
  std::uint32_t frame_divisor() const override { return scene_->frame_divisor(); }
  ArchiveRef file_source() const override { return scene_->file_source(); }
  std::string status_text() const override { return scene_->status_text(); }
  std::optional<bool> pause_block() override { return scene_->pause_block(); }
  std::string console_command(std::string_view line) override { return scene_->console_command(line); }

 protected:
  std::unique_ptr<S> scene_;
};

}  // namespace tovel

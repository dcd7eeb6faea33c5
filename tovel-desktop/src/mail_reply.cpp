// The mailer's reply flow, its boxes, the photo and the new-mail notice.
#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/mail.h"
#include "tovel/desktop/content.h"
#include "tovel/desktop/posed_draw.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {

namespace {

using F = Ps2F32;

// Lower layers are drawn first: the photo lies under the list at 127, and the reply texts lie over
// the window frame at 128. The sent and notice texts share 128 with the frame, and there Layers
// puts out the batches pushed last first.
constexpr std::int16_t kReplyTextLayer = 129, kSentLayer = 128, kPhotoLayer = 126;
constexpr WindowRect kMessageWindow{90, 270, 224, 80}, kSentWindow{200, 150, 224, 72}, kNoticeWindow{160, 50, 224, 72};

// Fades count in int and may lie outside the range; the clamp has to come before the cast, which
// would wrap 256 to 0.
std::uint8_t box_alpha(std::int32_t alpha) { return static_cast<std::uint8_t>(std::clamp(alpha, 0, 128)); }

}  // namespace

void MailScreen::set_window(DesktopContext& context, const WindowRect& rect) {
  // draw_window_frame is given this rectangle on later frames, so it must be the box now in use.
  // The viewport made from it serves the text of the sent box and the notice.
  window = rect;
  context.viewports[1] = rect.viewport();
}

// Row 0 picks the first reply, another row the second. The result is null when the mail lacks that
// reply, and it points into entries, so it holds only while they stay unchanged.
const MailReply* MailScreen::chosen_reply() const {
  const MailEntry& mail = entries[static_cast<std::size_t>(open_mail)];
  const auto& reply = reply_choice == 0 ? mail.first_reply : mail.second_reply;
  return reply ? &*reply : nullptr;
}

void MailScreen::close_reply() {
  state = kList;
  page_state = kPageShow;
  // mark_read uses open_mail, which must still be the answered mail here. Clearing the gate lets
  // the next reply mail start afresh.
  mark_read(open_mail);
  gate = 0;
}

// Runs a reply mail in three stages by page_state: one frame that sets up the window, then
// step_reply until its flow ends, then the way out. On the way out the gate tells the two endings
// apart: 1 means no reply was sent.
void MailScreen::step_reply_mail(DesktopContext& context, const PadState& pad) {
  if (page_state == kPageShow) {
    // Set for each reply mail, since the sent box of an earlier one leaves its own rectangle in
    // window.
    set_window(context, kMessageWindow);
    fade_alpha = 0;
    page_state = kPageRead;
    return;
  }
  if (page_state == kPageRead) {
    step_reply(context, pad);
    return;
  }
  // After the flow: one frame, then the list again or the "sent" box.
  if (++leave_frames == 1) return;
  // Leaving without a reply returns straight to the list. mark_read is not called, so the mail
  // keeps its unread flag and its state byte.
  if (gate == 1) {
    state = kList;
    page_state = kPageShow;
    gate = 0;
    leave_frames = 0;
    return;
  }
  // Frame 2 is the first with the sent box, so the sound plays once and the fade starts from 0. At
  // 5 a frame the box is full after 26 frames, the last step cut from 130 to 128.
  if (leave_frames == 2) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundReplySent});
    fade_alpha = 0;
  }
  fade_alpha = std::min(fade_alpha + 5, 128);
  draw_sent(context);
  if (pad.pressed & confirm_mask(context.ctx)) {
    // The reply page switched the photo to number 0; this brings back the photo of the mail under
    // the cursor.
    select_photo();
    close_reply();
    leave_frames = 0;
  }
}

// Moves the reply flow on by one frame: the mail, the box of choices, the chosen reply, then the
// question whether to send it. Cancel goes one step back from the later stages, while from the
// mail itself both buttons lead on to the choices.
void MailScreen::step_reply(DesktopContext& context, const PadState& pad) {
  const std::uint32_t confirm = confirm_mask(context.ctx), cancel = cancel_mask(context.ctx);
  const MailEntry& mail = entries[static_cast<std::size_t>(open_mail)];
  const auto lines = static_cast<std::int32_t>(mail.lines.size());
  switch (flow) {
    case kReading:
      scroll_step(context, pad, first_line, mail.lines.size());
      draw_scroll_bar(context, lines, first_line, first_line + 14 >= lines);
      draw_page(context);
      if (pad.pressed & (confirm | cancel)) {
        context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
        flow = kChoiceOpening;
        fade_alpha = 0;
      }
      break;
    case kChoiceOpening:
    case kChoosing: reply_choice_box(context, pad); break;
    case kReplyPage: {
      const MailReply* reply = chosen_reply();
      // Without a reply the count is 0, so the page cannot scroll down.
      scroll_step(context, pad, reply_line, reply ? reply->lines.size() : 0);
      draw_reply_page(context);
      if (pad.pressed & confirm) {
        context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
        flow = kConfirmBox;
        fade_alpha = 0;
      } else if (pad.pressed & cancel) {
        context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
        select_photo();
        flow = kChoiceOpening;
      }
      break;
    }
    case kConfirmBox:
      draw_reply_page(context);
      fade_alpha = std::min(fade_alpha + 8, 128);
      // The empty branch is deliberate in effect: a frame that moves the cursor ignores confirm
      // and cancel, so a press cannot answer for the row just reached.
      if (choice_step(context, pad, yes_no, 2)) {
      } else if (pad.pressed & confirm) {
        context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
        // Row 1 is yes and row 0, the starting row, is no, so confirming twice in a row without
        // moving does not send.
        if (yes_no == 1) {
          // The save has one state byte for each of the kMailIds mails, and the check keeps the
          // write inside them. The byte records which reply was sent.
          if (open_mail >= 0 && open_mail < std::int32_t(kMailIds))
            context.ctx.save->set_u8(kMailStates + static_cast<std::size_t>(open_mail), reply_choice == 0 ? 5 : 6);
          sent = true;
          flow = kFlowEnd;
        } else {
          flow = kReplyPage;
        }
      } else if (pad.pressed & cancel) {
        context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
        flow = kReplyPage;
      }
      draw_reply_box(context);
      break;
    default: break;
  }
  if (flow != kFlowEnd) return;
  // 6. The end of the flow: the choices return to their first rows.
  reply_choice = yes_no = 0;
  reply_line = 0;
  // The gate is set from sent before sent is cleared. After a sent reply it keeps the 2 from the
  // choice box, which leads step_reply_mail to the sent box.
  if (!sent) gate = 1;
  sent = false;
  flow = kReading;
  page_state = kPageLeave;
  leave_frames = 0;
}

void MailScreen::reply_choice_box(DesktopContext& context, const PadState& pad) {
  const std::uint32_t confirm = confirm_mask(context.ctx), cancel = cancel_mask(context.ctx);
  draw_page(context);
  // A press counts only once a release was seen with the box up (fading in or shown), so
  // the press that opened the box does not also answer it.
  if (pad.released & (confirm | cancel)) gate = 2;
  if (flow == kChoiceOpening) {
    // From 0 the box takes 16 frames to reach 128, and choices are taken from the frame after.
    // Coming back from the reply page the fade is not restarted, so a box already at 128 opens at
    // once.
    fade_alpha = std::min(fade_alpha + 8, 128);
    if (fade_alpha >= 128) flow = kChoosing;
    draw_choice(context);
    return;
  }
  if (choice_step(context, pad, reply_choice, 3)) {
  } else if (gate == 2 && (pad.pressed & confirm)) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    // Row 2 is the answer "no reply": the flow ends with sent still false.
    if (reply_choice == 2) {
      flow = kFlowEnd;
    } else {
      photo = 0;
      photo_shown = true;
      flow = kReplyPage;
      reply_line = 0;
    }
  } else if (gate == 2 && (pad.pressed & cancel)) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
    flow = kReading;
    fade_alpha = 0;
  }
  draw_choice(context);
}

void MailScreen::draw_window_frame(const WindowRect& rect, std::uint8_t alpha) {
  // Nine cells of the window sheet, eight units each, over the window's rectangle.
  const Viewport vp = Viewport::make(0, 0, 512, 448, 1, kWindowScaleY);
  // The size is cut to whole cells of eight units, at least two each way so that both edges exist.
  // A 224 by 80 window is 28 columns by 10 rows.
  const auto columns = std::max<std::int32_t>(static_cast<std::int32_t>(rect.width) / 8, 2);
  const auto rows = std::max<std::int32_t>(static_cast<std::int32_t>(rect.height) / 8, 2);
  window_sheet->alpha = alpha;
  for (std::int32_t j = 0; j < rows; ++j)
    for (std::int32_t i = 0; i < columns; ++i) {
      // The first and last columns and rows take the edge cells, and the middle cell repeats
      // between them.
      const std::int32_t u = i == 0 ? 0 : (i == columns - 1 ? 256 : 128);
      const std::int32_t v = j == 0 ? 496 : (j == rows - 1 ? 752 : 624);
      draw_sheet_cell(*window_sheet, vp, 8, 8, u, v, rect.x + float(8 * i), rect.y + float(8 * j), 8, 8);
    }
  // Later cells from this shared sheet expect 128, so the alpha is put back after the frame.
  window_sheet->alpha = 128;
}

void MailScreen::draw_choice(DesktopContext& context) {
  const Viewport& vp = context.viewports[2];
  const auto alpha = box_alpha(fade_alpha);
  const MailEntry& mail = entries[static_cast<std::size_t>(open_mail)];
  // A missing reply draws an empty author, which keeps the other rows at their places.
  static const std::vector<std::uint8_t> kNone;
  draw_desktop_text_alpha(context, kReplyTextLayer, vp, texts.sel_remail, 1, 10, 5, alpha);
  draw_desktop_text_alpha(context, kReplyTextLayer, vp, mail.first_reply ? mail.first_reply->author : kNone, 1, 24, 22,
                          alpha);
  draw_desktop_text_alpha(context, kReplyTextLayer, vp, mail.second_reply ? mail.second_reply->author : kNone, 1, 24,
                          40, alpha);
  draw_desktop_text_alpha(context, kReplyTextLayer, vp, texts.nores, 1, 24, 58, alpha);
  draw_window_frame(window, alpha);
  // The cursor pulses but is held to the box's alpha, so it cannot stand out brighter than a box
  // still fading in.
  window_sheet->alpha = std::min(pulse_alpha(context.frame_counter, context.frame_rate_mode), alpha);
  draw_sheet_cell(*window_sheet, vp, 13, 10, 0, 0, 8, float(26 + 17 * reply_choice), 13, 10);
  window_sheet->alpha = 128;
}

void MailScreen::draw_reply_page(DesktopContext& context) {
  const MailReply* reply = chosen_reply();
  if (!reply) return;
  const Viewport& vp = context.viewports[0];
  draw_desktop_text(context, 127, vp, reply->author, 0, 139, 22);
  draw_desktop_text(context, 127, vp, reply->time, 0, 20, 22);
  for (std::int32_t k = 0; k < 14; ++k) {
    const auto at = static_cast<std::size_t>(reply_line + k);
    if (at >= reply->lines.size()) break;
    draw_desktop_text(context, 127, vp, reply->lines[at], 0, 20, float(48 + 17 * k));
  }
}

void MailScreen::draw_reply_box(DesktopContext& context) {
  const Viewport& vp = context.viewports[2];
  const auto alpha = box_alpha(fade_alpha);
  draw_desktop_text_alpha(context, kReplyTextLayer, vp, texts.send_mail, 1, 10, 10, alpha);
  draw_desktop_text_alpha(context, kReplyTextLayer, vp, texts.yes, 1, 24, 28, alpha);
  draw_desktop_text_alpha(context, kReplyTextLayer, vp, texts.no, 1, 24, 46, alpha);
  draw_window_frame(window, alpha);
  window_sheet->alpha = std::min(pulse_alpha(context.frame_counter, context.frame_rate_mode), alpha);
  // The rows run against the numbers: yes_no 1 puts the cursor at 32, beside yes at 28, and 0 puts
  // it at 49, beside no at 46.
  draw_sheet_cell(*window_sheet, vp, 13, 10, 0, 0, 8, float(49 - 17 * yes_no), 13, 10);
  window_sheet->alpha = 128;
}

void MailScreen::draw_sent(DesktopContext& context) {
  set_window(context, kSentWindow);
  const auto alpha = box_alpha(fade_alpha);
  draw_desktop_text_alpha(context, kSentLayer, context.viewports[1], texts.send_comp, 1, 72, 30, alpha);
  draw_window_frame(window, alpha);
}

void MailScreen::select_photo() {
  if (list.empty()) return;
  // The clamp keeps a cursor outside the list from reading past it; the empty list has already
  // returned.
  const auto id = static_cast<std::size_t>(list[static_cast<std::size_t>(std::clamp<std::int32_t>(
      cursor, 0, std::int32_t(list.size()) - 1))]);
  photo = std::max(entries[id].values[2], 0);
  photo_shown = true;
  // The place is read from the animation once, at the selection, and stays at zero if the object
  // or its pose is not found. draw reuses it each frame but reads the opacity anew.
  photo_position = {};
  const auto [found, object] = photo_anim.has_object("OBJ_xddphoto");
  if (!found) return;
  for (const auto& [matrix, posed, alpha] : photo_anim.poses())
    if (posed == object) photo_position = {matrix[3].x, matrix[3].y, matrix[3].z, ps2f::kOne};
}

// Draws the photo and its animation, then flushes the cells that step gathered in both sheets. The
// photo uses the pose from before this frame's animation step.
void MailScreen::draw(DesktopContext& context) {
  if (photo_shown && desk) {
    // The photo model sits where the animation puts its frame, as opaque as that frame.
    float opacity = 1.0f;
    const auto [found, frame_object] = photo_anim.has_object("OBJ_xddphoto");
    if (found)
      for (const auto& [matrix, posed, alpha] : photo_anim.poses())
        if (posed == frame_object) opacity = F::value(alpha);
    const auto model = desk->object_index(fmt::format("CMP_xddphot{}", photo + 1));
    // Photo numbers count from 0 and model names from 1, so photo 0 is CMP_xddphot1. A missing
    // model, or an opacity under 1/128, draws no photo.
    if (model && opacity >= 1.0f / 128.0f) {
      std::vector<std::int32_t> parts{*model};
      // A model that heads a clump is drawn as all the clump's parts; otherwise it is drawn alone.
      if (const auto* clump = qrs::clump_of(desk->objects, *model)) parts = *clump;
      const ps2f::Mat4 at = ps2f::Mat4::from_translation(
          {photo_position[0], photo_position[1], photo_position[2], photo_position[3]});
      for (std::int32_t part : parts) {
        const auto first = desk->first_model.find(part);
        if (first == desk->first_model.end()) continue;
        const PosedObject object{at, part, first->second, 1.0f};
        draw_posed_object(context.layers, kPhotoLayer, context.layers.view, *desk, object, material_anim(photo_anim),
                          opacity, photo_anim.depth_test);
      }
    }
  }
  // After closing, the player is empty and has no file to step or draw.
  if (photo_anim.file) {
    photo_anim.step();
    photo_anim.draw(context.layers);
  }
  list_sheet->flush(context.layers);
  window_sheet->flush(context.layers);
}

// Draws one frame of the notice at the alpha held in notice_alpha and returns how many frames it
// has been drawn. It flushes the window sheet itself, after the text, so it does not depend on
// draw.
std::int32_t MailScreen::draw_new_mail(DesktopContext& context) {
  set_window(context, kNoticeWindow);
  draw_desktop_text_alpha(context, kSentLayer, context.viewports[1], texts.newmail, 1, 48, 28, notice_alpha);
  draw_window_frame(window, notice_alpha);
  window_sheet->flush(context.layers);
  return ++notice_frames;
}

}  // namespace tovel::desktop

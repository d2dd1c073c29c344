/*
 * Implements an editable text field that holds its content as one UTF-16 string and edits it at
 * the end: typed characters are appended and Backspace removes the last one. Attributes fill in
 * the settings; HandleMessage and InsertText use them to decide which input is accepted, and the
 * paint methods read them at each draw. Content changes here go through SetText, which requests
 * the repaint. text_color_ is the colour in use and follows the normal or the disabled colour as
 * the enabled state or either setting changes.
 */
#include "ui/rich_edit.h"

#include <algorithm>

#include "skin/global_manager.h"
#include "ui/attr_read.h"
#include "ui/attribute_sink.h"
#include "ui/label.h"
#include "ui/render_context.h"

namespace ui {
namespace {

// "true" and "false" switch; any other word leaves the setting as it is.
void ReadSwitch(const std::u16string& value, bool* setting) {
  if (value == u"true") *setting = true;
  else if (value == u"false") *setting = false;
}

}  // namespace

RichEdit::RichEdit() {
  const std::u16string& color = GlobalManager::GetDefaultTextColor();
  text_color_ = color;
  normal_text_color_ = color;
  disabled_text_color_ = color;
}

// Replaces the content without the read-only, digit and line-break checks, which belong to the
// typing path. Equal text returns early, so it causes no repaint.
void RichEdit::SetText(const std::u16string& text) {
  if (text_ == text) return;
  text_ = text;
  Invalidate();
}

// A literal prompt wins over the id. The id is looked up at each call, unlike "textid", which is
// resolved once when the attribute is read.
std::u16string RichEdit::GetPromptText() const {
  return prompt_text_.empty() ? GlobalManager::GetString(prompt_text_id_) : prompt_text_;
}

// Appends what passes the filters, dropping refused characters one by one: with number_only_ set,
// "1a2" adds "12". Digits are ASCII only, so signs, decimal points and line breaks are refused
// too.
void RichEdit::InsertText(const std::u16string& text) {
  if (read_only_) return;
  std::u16string accepted;
  for (char16_t c : text) {
    if (number_only_ && (c < u'0' || c > u'9')) continue;
    if (!multi_line_ && (c == u'\r' || c == u'\n')) continue;
    accepted.push_back(c);
  }
  if (accepted.empty()) return;
  SetText(text_ + accepted);
}

// The base class takes the state first; then the colour in use is picked again from the stored
// pair.
void RichEdit::SetEnabled(bool enabled) {
  Box::SetEnabled(enabled);
  text_color_ = enabled ? normal_text_color_ : disabled_text_color_;
}

void RichEdit::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (name == u"text") {
    SetText(value);
  } else if (name == u"textid") {
    SetText(GlobalManager::GetString(value));  // once, when read
  } else if (name == u"font") {
    font_id_ = value;
  } else if (name == u"multiline") {
    ReadSwitch(value, &multi_line_);
  } else if (name == u"readonly") {
    ReadSwitch(value, &read_only_);
  } else if (name == u"password") {
    ReadSwitch(value, &password_);
  } else if (name == u"number") {
    ReadSwitch(value, &number_only_);
  } else if (name == u"autovscroll") {
    ReadSwitch(value, &auto_vscroll_);
  } else if (name == u"autohscroll") {
    ReadSwitch(value, &auto_hscroll_);
  } else if (name == u"vscrollbar") {
    vscrollbar_ = attr::ReadBool(value);
  } else if (name == u"hscrollbar") {
    hscrollbar_ = attr::ReadBool(value);
  } else if (name == u"align") {
    // Each word anywhere in the value applies, in this order.
    auto has = [&value](std::u16string_view w) { return value.find(w) != std::u16string::npos; };
    // Each mask covers both bits of one axis, so a word clears its rival and leaves the other axis
    // alone: right and bottom followed by "hcenter" gives centre and bottom. Left and top have no
    // bit of their own; they are the cleared state.
    constexpr unsigned kHor = kTextCenter | kTextRight;
    constexpr unsigned kVer = kTextVCenter | kTextBottom;
    if (has(u"left")) align_ &= ~kHor;
    if (has(u"hcenter")) align_ = (align_ & ~kHor) | kTextCenter;
    if (has(u"right")) align_ = (align_ & ~kHor) | kTextRight;
    if (has(u"top")) align_ &= ~kVer;
    if (has(u"vcenter")) align_ = (align_ & ~kVer) | kTextVCenter;
    if (has(u"bottom")) align_ = (align_ & ~kVer) | kTextBottom;
  } else if (name == u"normaltextcolor") {
    normal_text_color_ = attr::TrimLeft(value);
    // The new colour shows at once only if it belongs to the current state; otherwise SetEnabled
    // picks it up later.
    if (IsEnabled()) text_color_ = normal_text_color_;
  } else if (name == u"disabledtextcolor") {
    disabled_text_color_ = attr::TrimLeft(value);
    if (!IsEnabled()) text_color_ = disabled_text_color_;
  } else if (name == u"caretcolor") {
    caret_color_ = attr::TrimLeft(value);
  } else if (name == u"prompttext") {
    prompt_text_ = value;
  } else if (name == u"prompttextid") {
    prompt_text_id_ = value;
  } else if (name == u"promptcolor") {
    prompt_color_ = attr::TrimLeft(value);
  } else if (name == u"promptmode") {
    prompt_mode_ = attr::ReadBool(value);
  } else if (name == u"focusedimage") {
    focused_image_.SetImageString(value);
  } else if (name == u"wanttab") {
    want_tab_ = attr::ReadBool(value);
  } else if (name == u"wantreturnmsg") {
    want_return_msg_ = attr::ReadBool(value);
  } else if (name == u"returnmsgwantctrl") {
    return_msg_want_ctrl_ = attr::ReadBool(value);
  } else if (name == u"rich") {
    rich_ = attr::ReadBool(value);
  } else {
    // The box groups ("padding", "childmargin", "mousechild"), then the common
    // attributes; the scrollable-box group does not apply to an edit.
    Box::SetAttribute(name, value);
  }
}

void RichEdit::WriteAttributes(AttributeSink& sink) const {
  Box::WriteAttributes(sink);
  // Text set through "textid" is written here as the resolved string, since the id is not kept.
  sink.Text(u"text", text_);
  sink.Text(u"font", font_id_);
  sink.Bool(u"multiline", multi_line_);
  sink.Bool(u"readonly", read_only_);
  sink.Bool(u"password", password_);
  sink.Bool(u"number", number_only_);
  sink.Bool(u"autovscroll", auto_vscroll_);
  sink.Bool(u"autohscroll", auto_hscroll_);
  sink.Bool(u"vscrollbar", vscrollbar_);
  sink.Bool(u"hscrollbar", hscrollbar_);
  // Turns the bits back into one word per axis, in the form SetAttribute reads; no bit set gives
  // "left top".
  std::u16string align = (align_ & kTextCenter) ? u"hcenter" : (align_ & kTextRight) ? u"right" : u"left";
  align += (align_ & kTextVCenter) ? u" vcenter" : (align_ & kTextBottom) ? u" bottom" : u" top";
  sink.Text(u"align", align);
  sink.Text(u"normaltextcolor", normal_text_color_);
  sink.Text(u"disabledtextcolor", disabled_text_color_);
  sink.Text(u"caretcolor", caret_color_);
  sink.Text(u"prompttext", prompt_text_);
  sink.Text(u"prompttextid", prompt_text_id_);
  sink.Text(u"promptcolor", prompt_color_);
  sink.Bool(u"promptmode", prompt_mode_);
  sink.Image(u"focusedimage", focused_image_);
  sink.Bool(u"wanttab", want_tab_);
  sink.Bool(u"wantreturnmsg", want_return_msg_);
  sink.Bool(u"returnmsgwantctrl", return_msg_want_ctrl_);
  sink.Bool(u"rich", rich_);
}

void RichEdit::HandleMessage(const EventArgs& msg) {
  // Shift+Enter, or an Enter whose Ctrl state does not match, raises no "return" and goes on to
  // the base handler.
  if (msg.type == kEventKeyDown && msg.wparam == kKeyReturn && want_return_msg_ &&
      !(msg.lparam & kModifierShift)) {
    // With "returnmsgwantctrl" only Ctrl+Enter raises "return", else only Enter without Ctrl.
    bool ctrl = (msg.lparam & kModifierControl) != 0;
    if (ctrl == return_msg_want_ctrl_) {
      SendEvent(kEventReturn);
      return;
    }
  }
  // The key press becomes an event instead of reaching the base class; the matching tab character
  // is dropped further down, so it never enters the text.
  if (msg.type == kEventKeyDown && msg.wparam == kKeyTab && !want_tab_) {
    SendEvent(kEventTab);
    return;
  }
  if (msg.type == kEventChar && IsEnabled() && msg.ch == 0x08) {
    // Backspace removes the last character (both halves of a surrogate pair).
    if (!read_only_ && !text_.empty()) {
      // A low surrogate preceded by a high one counts as one character: "a" followed by D83D DE00
      // has size 3, n is 2 and "a" remains. An unpaired half is removed alone.
      size_t n = text_.size() >= 2 && text_.back() >= 0xDC00 && text_.back() <= 0xDFFF &&
                         text_[text_.size() - 2] >= 0xD800 && text_[text_.size() - 2] <= 0xDBFF
                     ? 2
                     : 1;
      SetText(text_.substr(0, text_.size() - n));
    }
    // Backspace ends here even when nothing was removed, so the base class does not see it.
    return;
  }
  if (msg.type == kEventChar && IsEnabled()) {
    if (msg.ch == u'\t' && !want_tab_) return;
    // Enter arrives as a carriage return and is stored as a line feed, which InsertText drops in a
    // single-line edit. Other control characters are not inserted.
    if (msg.ch >= 0x20 || msg.ch == u'\t' || msg.ch == u'\r') InsertText(std::u16string(1, msg.ch == u'\r' ? u'\n' : msg.ch));
  }
  Box::HandleMessage(msg);
}

void RichEdit::PaintStatusImage(RenderContext& ctx) {
  // The focused image replaces the state images, and is drawn for a read-only edit as well.
  if (IsFocused() && !focused_image_.GetAttribute().image_string.empty()) {
    ctx.DrawImage(GetPos(), focused_image_, {}, static_cast<uint8_t>(GetAlpha()));
    return;
  }
  if (read_only_) return;  // a read-only edit paints no state images
  Box::PaintStatusImage(ctx);
}

void RichEdit::PaintText(RenderContext& ctx) {
  UiRect rc = GetPos();
  rc.Deflate(GetLayout()->GetPadding());
  unsigned style = align_ | (multi_line_ ? kTextWordBreak : kTextSingleLine);
  // The prompt is drawn in place of the text, and the return skips the caret.
  if (IsPromptShown()) {
    ctx.DrawText(rc, GetPromptText(), Control::ResolveColor(prompt_color_), font_id_, style);
    return;
  }
  // One star per UTF-16 unit; the caret below is measured on this same string, so it lines up with
  // what is drawn.
  std::u16string shown = password_ ? std::u16string(text_.size(), u'*') : text_;
  ctx.DrawText(rc, shown, Control::ResolveColor(text_color_), font_id_, style);
  // The caret stands after the text of a focused, editable single line.
  if (IsFocused() && !read_only_ && !multi_line_ && !(align_ & (kTextCenter | kTextRight))) {
    // Empty text is measured as "|" just to get a line height; its width is not used.
    UiSize text = TextMeasurerOf(this)->MeasureText(shown.empty() ? u"|" : shown, font_id_, 0, true);
    // Kept one pixel inside the right edge: with rc from 10 to 110 and text 150 wide, x is 109,
    // not 160.
    int x = std::min(rc.right - 1, rc.left + (shown.empty() ? 0 : text.cx));
    int h = text.cy > 0 ? std::min(text.cy, rc.Height()) : rc.Height();
    // Follows the vertical alignment of the text: centred in a height of 30, a caret 20 high
    // starts 5 below the top.
    int top = (align_ & kTextVCenter) ? rc.top + (rc.Height() - h) / 2 : (align_ & kTextBottom) ? rc.bottom - h : rc.top;
    uint32_t caret = Control::ResolveColor(caret_color_.empty() ? text_color_ : caret_color_);
    ctx.FillRect({x, top, x + 1, top + h}, caret);
  }
}

}  // namespace ui

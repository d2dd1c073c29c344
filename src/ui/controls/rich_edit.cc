#include "ui/controls/rich_edit.h"

#include <algorithm>
#include <climits>

#include "skin/global_manager.h"
#include "ui/attr_read.h"
#include "ui/attribute_sink.h"
#include "ui/clipboard.h"
#include "ui/controls/label.h"
#include "ui/render_context.h"
#include "ui/text_measurer.h"
#include "ui/window.h"

namespace ui {
namespace {

// "true" and "false" switch; any other word leaves the setting as it is.
void ReadSwitch(const std::u16string& value, bool* setting) {
  if (value == u"true") *setting = true;
  else if (value == u"false") *setting = false;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Word classes for word moves and double clicks: space, word characters
// (letters, digits, '_' and everything outside ASCII), punctuation.
int CharClass(char16_t c) {
  if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000) return 0;
  if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80)
    return 1;
  return 2;
}

}  // namespace

RichEdit::RichEdit() {
  const std::u16string& color = GlobalManager::GetDefaultTextColor();
  text_color_ = color;
  normal_text_color_ = color;
  disabled_text_color_ = color;
}

void RichEdit::SetText(const std::u16string& text) {
  if (text_ == text) return;
  text_ = text;
  // A new text puts the caret at its end.
  caret_ = anchor_ = text_.size();
  Invalidate();
}

std::u16string RichEdit::GetPromptText() const {
  return prompt_text_.empty() ? GlobalManager::GetString(prompt_text_id_) : prompt_text_;
}

void RichEdit::InsertText(const std::u16string& text) {
  if (read_only_) return;
  std::u16string accepted;
  accepted.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (number_only_ && (c < u'0' || c > u'9')) continue;
    // CR LF and lone CRs become LF; a single line takes no breaks.
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') continue;
      c = u'\n';
    }
    if (!multi_line_ && c == u'\n') continue;
    accepted.push_back(c);
  }
  if (accepted.empty()) return;
  size_t start, end;
  GetSel(&start, &end);
  text_.replace(start, end - start, accepted);
  caret_ = anchor_ = start + accepted.size();
  RestartBlink();
  Invalidate();
}

void RichEdit::GetSel(size_t* start, size_t* end) const {
  *start = std::min(caret_, anchor_);
  *end = std::max(caret_, anchor_);
}

std::u16string RichEdit::GetSelText() const {
  size_t start, end;
  GetSel(&start, &end);
  return text_.substr(start, end - start);
}

void RichEdit::SetSel(size_t anchor, size_t caret) {
  auto fix = [this](size_t pos) {
    pos = std::min(pos, text_.size());
    if (pos > 0 && pos < text_.size() && IsLowSurrogate(text_[pos]) && IsHighSurrogate(text_[pos - 1])) --pos;
    return pos;
  };
  anchor_ = fix(anchor);
  caret_ = fix(caret);
  RestartBlink();
  Invalidate();
}

void RichEdit::MoveCaret(size_t pos, bool extend) { SetSel(extend ? anchor_ : pos, pos); }

void RichEdit::DeleteRange(size_t start, size_t end) {
  if (read_only_ || start >= end || end > text_.size()) return;
  text_.erase(start, end - start);
  caret_ = anchor_ = start;
  RestartBlink();
  Invalidate();
}

void RichEdit::Copy() {
  if (CanCopy()) GetClipboard()->SetText(GetSelText());
}

void RichEdit::Cut() {
  if (!CanCut()) return;
  Copy();
  size_t start, end;
  GetSel(&start, &end);
  DeleteRange(start, end);
}

void RichEdit::Paste() {
  if (CanPaste()) InsertText(GetClipboard()->GetText());
}

size_t RichEdit::PrevChar(size_t pos) const {
  if (pos == 0) return 0;
  --pos;
  if (pos > 0 && IsLowSurrogate(text_[pos]) && IsHighSurrogate(text_[pos - 1])) --pos;
  return pos;
}

size_t RichEdit::NextChar(size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  ++pos;
  if (pos < text_.size() && IsLowSurrogate(text_[pos]) && IsHighSurrogate(text_[pos - 1])) ++pos;
  return pos;
}

size_t RichEdit::PrevWord(size_t pos) const {
  if (password_) return 0;  // a password shows no words
  while (pos > 0 && CharClass(text_[pos - 1]) == 0) --pos;
  if (pos == 0) return 0;
  int cls = CharClass(text_[pos - 1]);
  while (pos > 0 && CharClass(text_[pos - 1]) == cls) --pos;
  return pos;
}

size_t RichEdit::NextWord(size_t pos) const {
  if (password_) return text_.size();
  if (pos < text_.size()) {
    int cls = CharClass(text_[pos]);
    while (pos < text_.size() && cls != 0 && CharClass(text_[pos]) == cls) ++pos;
  }
  while (pos < text_.size() && CharClass(text_[pos]) == 0) ++pos;
  return pos;
}

// One '*' per character: the second half of a surrogate pair becomes a
// zero-width space, so that shown and real text keep the same indices.
std::u16string RichEdit::MaskText(const std::u16string& text) {
  std::u16string masked(text.size(), u'*');
  for (size_t i = 1; i < text.size(); ++i) {
    if (IsLowSurrogate(text[i]) && IsHighSurrogate(text[i - 1])) masked[i] = u'\u200B';
  }
  return masked;
}

RichEdit::Geometry RichEdit::ComputeGeometry() {
  Geometry g;
  g.view = GetPos();
  g.view.Deflate(GetLayout()->GetPadding());
  g.shown = password_ ? MaskText(text_) : text_;
  g.single = !multi_line_;
  g.width_limit = g.single ? 0 : std::max(1, g.view.Width());
  TextMeasurer* m = TextMeasurerOf(this);
  const int lh = m->LineHeight(font_id_);
  g.content = g.shown.empty() ? UiSize{0, lh} : m->MeasureText(g.shown, font_id_, g.width_limit, g.single);
  g.content.cy = std::max(g.content.cy, lh);
  // Pass 1: keep the caret in view (a text larger than the view scrolls).
  UiRect caret = CaretAt(g, caret_);
  auto follow = [](int& scroll, int content, int view, int a, int b) {
    if (content <= view) {
      scroll = 0;
      return;
    }
    if (a - scroll < 0) scroll = a;
    if (b - scroll > view) scroll = b - view;
    scroll = std::clamp(scroll, 0, content + 1 - view);
  };
  follow(scroll_.x, g.single ? g.content.cx + 1 : 0, g.view.Width(), caret.left, caret.right);
  follow(scroll_.y, g.content.cy, g.view.Height(), caret.top, caret.bottom);
  // Pass 2: align a text that fits; a scrolled one starts at the view's edge.
  g.origin = {g.view.left - scroll_.x, g.view.top - scroll_.y};
  if (g.single && scroll_.x == 0 && g.content.cx < g.view.Width()) {
    if (align_ & kTextCenter) g.origin.x += (g.view.Width() - g.content.cx) / 2;
    else if (align_ & kTextRight) g.origin.x += g.view.Width() - g.content.cx - 1;
  }
  if (scroll_.y == 0 && g.content.cy < g.view.Height()) {
    if (align_ & kTextVCenter) g.origin.y += (g.view.Height() - g.content.cy) / 2;
    else if (align_ & kTextBottom) g.origin.y += g.view.Height() - g.content.cy;
  }
  return g;
}

size_t RichEdit::HitIndex(const Geometry& g, UiPoint p) { return HitAt(g, {p.x - g.origin.x, p.y - g.origin.y}); }

int RichEdit::LineShift(const Geometry& g, int y) {
  if (g.single || !(align_ & (kTextCenter | kTextRight))) return 0;
  TextMeasurer* m = TextMeasurerOf(this);
  size_t end = m->HitTest(g.shown, font_id_, g.width_limit, false, {INT_MAX / 2, y});
  int width = m->CaretRect(g.shown, font_id_, g.width_limit, false, end).left;
  int room = std::max(0, g.width_limit - width);
  return (align_ & kTextCenter) ? room / 2 : room;
}

UiRect RichEdit::CaretAt(const Geometry& g, size_t index) {
  UiRect c = TextMeasurerOf(this)->CaretRect(g.shown, font_id_, g.width_limit, g.single, index);
  c.Offset(LineShift(g, (c.top + c.bottom) / 2), 0);
  return c;
}

size_t RichEdit::HitAt(const Geometry& g, UiPoint p) {
  p.x -= LineShift(g, p.y);
  return TextMeasurerOf(this)->HitTest(g.shown, font_id_, g.width_limit, g.single, p);
}

size_t RichEdit::LineEdge(bool end) {
  Geometry g = ComputeGeometry();
  UiRect c = CaretAt(g, caret_);
  int y = (c.top + c.bottom) / 2;
  return HitAt(g, {end ? INT_MAX / 2 : INT_MIN / 2, y});
}

size_t RichEdit::VerticalNeighbour(int direction) {
  Geometry g = ComputeGeometry();
  UiRect c = CaretAt(g, caret_);
  int y = direction < 0 ? c.top - 1 : c.bottom + 1;
  if (y < 0) return 0;
  if (y >= g.content.cy) return text_.size();
  return HitAt(g, {c.left, y});
}

bool RichEdit::HandleKey(uint64_t key, int64_t modifiers) {
  const bool shift = (modifiers & kModifierShift) != 0;
  const bool ctrl = (modifiers & kModifierControl) != 0;
  size_t start, end;
  GetSel(&start, &end);
  switch (key) {
    case kKeyLeft:
      if (HasSelection() && !shift) MoveCaret(start, false);
      else MoveCaret(ctrl ? PrevWord(caret_) : PrevChar(caret_), shift);
      return true;
    case kKeyRight:
      if (HasSelection() && !shift) MoveCaret(end, false);
      else MoveCaret(ctrl ? NextWord(caret_) : NextChar(caret_), shift);
      return true;
    case kKeyHome:
      MoveCaret(ctrl || !multi_line_ ? 0 : LineEdge(false), shift);
      return true;
    case kKeyEnd:
      MoveCaret(ctrl || !multi_line_ ? text_.size() : LineEdge(true), shift);
      return true;
    case kKeyUp:
    case kKeyDown:
      if (!multi_line_) return false;
      MoveCaret(VerticalNeighbour(key == kKeyUp ? -1 : 1), shift);
      return true;
    case kKeyDelete:
      if (shift && !ctrl) Cut();
      else if (HasSelection()) DeleteRange(start, end);
      else DeleteRange(caret_, NextChar(caret_));
      return true;
    case kKeyInsert:
      if (ctrl && !shift) Copy();
      else if (shift && !ctrl) Paste();
      return true;
    case 'A':
      if (!ctrl) return false;
      SelectAll();
      return true;
    case 'C':
      if (!ctrl) return false;
      Copy();
      return true;
    case 'X':
      if (!ctrl) return false;
      Cut();
      return true;
    case 'V':
      if (!ctrl) return false;
      Paste();
      return true;
    default:
      return false;
  }
}

void RichEdit::RestartBlink() {
  caret_on_ = true;
  if (blinking_ && GetWindow()) blinking_ = GetWindow()->SetTimer(this, kCaretTimerId, kCaretBlinkMs);
}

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
  if (msg.type == kEventKeyDown && msg.wparam == kKeyReturn && want_return_msg_ &&
      !(msg.lparam & kModifierShift)) {
    // With "returnmsgwantctrl" only Ctrl+Enter raises "return", else only Enter without Ctrl.
    bool ctrl = (msg.lparam & kModifierControl) != 0;
    if (ctrl == return_msg_want_ctrl_) {
      SendEvent(kEventReturn);
      return;
    }
  }
  if (msg.type == kEventKeyDown && msg.wparam == kKeyTab && !want_tab_) {
    SendEvent(kEventTab);
    return;
  }
  if (msg.type == kEventChar && IsEnabled() && msg.ch == 0x08) {
    // Backspace removes the selection, else the character before the caret
    // (both halves of a surrogate pair).
    size_t start, end;
    GetSel(&start, &end);
    if (HasSelection()) DeleteRange(start, end);
    else DeleteRange(PrevChar(caret_), caret_);
    return;
  }
  if (msg.type == kEventChar && IsEnabled()) {
    if (msg.ch == u'\t' && !want_tab_) return;
    if (msg.ch >= 0x20 || msg.ch == u'\t' || msg.ch == u'\r') InsertText(std::u16string(1, msg.ch == u'\r' ? u'\n' : msg.ch));
  }
  switch (msg.type) {
    case kEventKeyDown:
      if (IsEnabled()) HandleKey(msg.wparam, msg.lparam);
      break;
    case kEventMouseButtonDown:
      if (IsEnabled()) {
        // With Shift held the selection grows from its anchor to the click.
        Geometry g = ComputeGeometry();
        MoveCaret(HitIndex(g, msg.mouse), (msg.lparam & kModifierShift) != 0);
        selecting_ = true;
      }
      break;
    case kEventMouseDoubleClick:
      if (IsEnabled()) {
        // A word (a run of one character class); a password, or a click
        // with no word under it, selects everything.
        selecting_ = false;
        Geometry g = ComputeGeometry();
        size_t hit = HitIndex(g, msg.mouse);
        size_t a = hit, b = hit;
        if (!password_ && !text_.empty()) {
          size_t at = hit < text_.size() ? hit : hit - 1;
          int cls = CharClass(text_[at]);
          a = at;
          b = at + 1;
          while (a > 0 && CharClass(text_[a - 1]) == cls) --a;
          while (b < text_.size() && CharClass(text_[b]) == cls) ++b;
        }
        if (a == b) SelectAll();
        else SetSel(a, b);
      }
      break;
    case kEventMouseMove:
      // Dragging with the button held (the edit holds the capture) selects.
      if (selecting_ && (!GetWindow() || GetWindow()->GetCapture() == this)) {
        Geometry g = ComputeGeometry();
        MoveCaret(HitIndex(g, msg.mouse), true);
      } else {
        selecting_ = false;
      }
      break;
    case kEventMouseButtonUp:
      selecting_ = false;
      break;
    case kEventTimer:
      if (msg.wparam != kCaretTimerId) break;
      if (!IsFocused() || read_only_) {
        // The blink ends with the focus; it starts again when painted focused.
        blinking_ = false;
        caret_on_ = true;
        if (GetWindow()) GetWindow()->KillTimer(this, kCaretTimerId);
      } else {
        caret_on_ = !caret_on_;
      }
      Invalidate();
      return;
    default:
      break;
  }
  Box::HandleMessage(msg);
}

void RichEdit::PaintStatusImage(RenderContext& ctx) {
  if (IsFocused() && !focused_image_.GetAttribute().image_string.empty()) {
    ctx.DrawImage(GetPos(), focused_image_, {}, static_cast<uint8_t>(GetAlpha()));
    return;
  }
  if (read_only_) return;  // a read-only edit paints no state images
  Box::PaintStatusImage(ctx);
}

void RichEdit::PaintText(RenderContext& ctx) {
  Geometry g = ComputeGeometry();
  if (g.view.IsEmpty()) return;
  const bool focused = IsFocused();
  const bool show_caret = focused && !read_only_;
  // The caret blinks on a window timer while the edit has the focus.
  if (show_caret && !blinking_ && GetWindow()) {
    blinking_ = GetWindow()->SetTimer(this, kCaretTimerId, kCaretBlinkMs);
    caret_on_ = true;
  }
  TextMeasurer* m = TextMeasurerOf(this);
  ctx.PushClip(g.view);
  if (IsPromptShown()) {
    unsigned style = align_ | (multi_line_ ? kTextWordBreak : kTextSingleLine);
    ctx.DrawText(g.view, GetPromptText(), Control::ResolveColor(prompt_color_), font_id_, style);
  } else {
    // Pass 1: the selection's highlight, while the edit has the focus.
    if (focused && HasSelection()) {
      size_t start, end;
      GetSel(&start, &end);
      for (UiRect r : m->RangeRects(g.shown, font_id_, g.width_limit, g.single, start, end)) {
        r.Offset(g.origin.x + LineShift(g, (r.top + r.bottom) / 2), g.origin.y);
        ctx.FillRect(r, kSelectionColor);
      }
    }
    // Pass 2: the text, laid out from the origin (alignment is already in it).
    const int width = g.single ? std::max(g.view.Width(), g.content.cx + 1) : g.view.Width();
    const UiRect area{g.origin.x, g.origin.y, g.origin.x + width, g.origin.y + std::max(g.view.Height(), g.content.cy)};
    // A multi-line edit's lines are aligned one by one, as LineShift places the caret.
    unsigned hor = g.single ? 0 : align_ & (kTextCenter | kTextRight);
    ctx.DrawText(area, g.shown, Control::ResolveColor(text_color_), font_id_,
                 (g.single ? kTextSingleLine : kTextWordBreak) | hor);
  }
  // Pass 3: the caret.
  UiRect caret = CaretAt(g, caret_);
  caret.Offset(g.origin.x, g.origin.y);
  caret.right = caret.left + 1;
  caret.left = std::min(caret.left, g.view.right - 1);
  caret.right = caret.left + 1;
  caret_rect_ = caret;
  if (show_caret && caret_on_) {
    uint32_t color = Control::ResolveColor(caret_color_.empty() ? text_color_ : caret_color_);
    ctx.FillRect(caret, color);
  }
  ctx.PopClip();
}

}  // namespace ui

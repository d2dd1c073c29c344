/*
 * Edits one UTF-16 string, with the selection held as two indices into it, caret_ and anchor_.
 * User input changes the text through InsertText and DeleteRange, which refuse on a read-only
 * edit; caret moves go through SetSel, which keeps the indices valid. ComputeGeometry lays the
 * text out afresh for each paint, mouse hit and line move, and also updates the scroll offset so
 * that the caret stays in view. CaretAt and HitAt translate between indices and points of that
 * layout, and painting uses the same shifts, so clicks and pixels agree. The blink timer is
 * started by painting and stops itself on the first tick without focus.
 */
#include "ui/controls/rich_edit.h"

#include <algorithm>
#include <climits>

#include "skin/global_manager.h"
#include "ui/attr_read.h"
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

// Word classes for word moves and double clicks: space, word characters
// (letters, digits, '_' and everything outside ASCII), punctuation.
int CharClass(char16_t c) {
  // The wide space 0x3000 has to be caught here, since the test below would count it as a word
  // character.
  if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000) return 0;
  // Both halves of a surrogate pair are above 0x80 and so share this class, which keeps word scans
  // from stopping inside a pair.
  if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80)
    return 1;
  return 2;
}

}  // namespace

// All three start the same; text_color_ is the one painted, and the other two are what SetEnabled
// switches between.
RichEdit::RichEdit() {
  const std::u16string& color = GlobalManager::GetDefaultTextColor();
  text_color_ = color;
  normal_text_color_ = color;
  disabled_text_color_ = color;
}

// Setting the same text again returns early and keeps the caret and selection. The text is taken
// as it is: the digit filter, the line break rules and the read-only check belong to InsertText.
void RichEdit::SetText(const std::u16string& text) {
  if (text_ == text) return;
  text_ = text;
  // A new text puts the caret at its end.
  caret_ = anchor_ = text_.size();
  Invalidate();
}

// A literal prompt wins over the string id. The id is looked up at each call, so the prompt
// follows the string table.
std::u16string RichEdit::GetPromptText() const {
  return prompt_text_.empty() ? GlobalManager::GetString(prompt_text_id_) : prompt_text_;
}

// Typing and pasting both arrive here. The input is filtered first and then replaces the selection
// in one step, leaving the caret behind it. "a\r\nb\rc" goes in as "a\nb\nc", or as "abc" in a
// single-line edit.
void RichEdit::InsertText(const std::u16string& text) {
  if (read_only_) return;
  std::u16string accepted;
  accepted.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Comes before the line break handling, so a number edit drops breaks too: "12\r\n3a" becomes
    // "123".
    if (number_only_ && (c < u'0' || c > u'9')) continue;
    // CR LF and lone CRs become LF; a single line takes no breaks.
    if (c == u'\r') {
      // Only the CR is skipped; the LF after it is added on the next round, so the pair yields one
      // break.
      if (i + 1 < text.size() && text[i + 1] == u'\n') continue;
      c = u'\n';
    }
    if (!multi_line_ && c == u'\n') continue;
    accepted.push_back(c);
  }
  // When nothing passes the filter the selection survives: a letter typed over selected digits in
  // a number edit does not delete them.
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

// Positions past the end are cut to the text's length, and one between the halves of a surrogate
// pair moves back in front of it. For "a" followed by a pair, length 3, position 2 becomes 1.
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

// Without extend both ends land on pos, which clears the selection; with it the anchor stays and
// only the caret moves.
void RichEdit::MoveCaret(size_t pos, bool extend) { SetSel(extend ? anchor_ : pos, pos); }

void RichEdit::DeleteRange(size_t start, size_t end) {
  // The empty range matters to the callers: Backspace at the start and Delete at the end both pass
  // start == end and rely on nothing happening.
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
  // Copy has to come first, because DeleteRange removes the text it reads and collapses the
  // selection.
  Copy();
  size_t start, end;
  GetSel(&start, &end);
  DeleteRange(start, end);
}

void RichEdit::Paste() {
  // Pasted text passes the same filters as typed text.
  if (CanPaste()) InsertText(GetClipboard()->GetText());
}

// Steps over a surrogate pair as one character. An unpaired half counts as a character by itself.
size_t RichEdit::PrevChar(size_t pos) const {
  if (pos == 0) return 0;
  --pos;
  if (pos > 0 && IsLowSurrogate(text_[pos]) && IsHighSurrogate(text_[pos - 1])) --pos;
  return pos;
}

size_t RichEdit::NextChar(size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  ++pos;
  // After the first step pos stands between the halves if a pair was entered, so one more step
  // clears it.
  if (pos < text_.size() && IsLowSurrogate(text_[pos]) && IsHighSurrogate(text_[pos - 1])) ++pos;
  return pos;
}

// Skips spaces to the left, then the run of one class before them. In "foo, bar" it goes from 8 to
// 5, then to 3 in front of the comma, then to 0.
size_t RichEdit::PrevWord(size_t pos) const {
  if (password_) return 0;  // a password shows no words
  while (pos > 0 && CharClass(text_[pos - 1]) == 0) --pos;
  if (pos == 0) return 0;
  int cls = CharClass(text_[pos - 1]);
  while (pos > 0 && CharClass(text_[pos - 1]) == cls) --pos;
  return pos;
}

// Goes past the current run and then the spaces after it, landing where the next run starts: in
// "foo, bar" from 0 to 3, then to 5. Starting on a space, only the second loop moves.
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

// Not a plain query: it rewrites scroll_ from the current caret, so the result is good only until
// the text, caret or size changes. Callers compute a new one after a change instead of keeping it.
RichEdit::Geometry RichEdit::ComputeGeometry() {
  Geometry g;
  g.view = GetPos();
  g.view.Deflate(GetLayout()->GetPadding());
  // shown, single and width_limit have to be filled before CaretAt is called below, since it reads
  // them. origin comes last because it depends on the scroll offset.
  g.shown = password_ ? MaskText(text_) : text_;
  g.single = !multi_line_;
  // A single line is measured with a limit of 0. The lower bound of 1 keeps a multi-line edit with
  // no room from ending up with that same value.
  g.width_limit = g.single ? 0 : std::max(1, g.view.Width());
  TextMeasurer* m = TextMeasurerOf(this);
  const int lh = m->LineHeight(font_id_);
  // An empty text still gets the height of a line, so the caret and the vertical alignment have
  // something to work with.
  g.content = g.shown.empty() ? UiSize{0, lh} : m->MeasureText(g.shown, font_id_, g.width_limit, g.single);
  g.content.cy = std::max(g.content.cy, lh);
  // Pass 1: keep the caret in view (a text larger than the view scrolls).
  UiRect caret = CaretAt(g, caret_);
  auto follow = [](int& scroll, int content, int view, int a, int b) {
    // A text that fits is never scrolled, which also resets an old offset once the text has become
    // shorter.
    if (content <= view) {
      scroll = 0;
      return;
    }
    if (a - scroll < 0) scroll = a;
    // Scrolls just far enough to show the caret's far edge: content 300, view 100 and a caret at
    // 250 to 251 move the offset from 0 to 151. The clamp then limits it to 0 through 201, the
    // extra pixel leaving room past the end.
    if (b - scroll > view) scroll = b - view;
    scroll = std::clamp(scroll, 0, content + 1 - view);
  };
  // A multi-line edit wraps and passes a content of 0, so it never scrolls sideways. A single line
  // counts one pixel more for a caret behind its last character.
  follow(scroll_.x, g.single ? g.content.cx + 1 : 0, g.view.Width(), caret.left, caret.right);
  follow(scroll_.y, g.content.cy, g.view.Height(), caret.top, caret.bottom);
  // Pass 2: align a text that fits; a scrolled one starts at the view's edge.
  g.origin = {g.view.left - scroll_.x, g.view.top - scroll_.y};
  // In a view 200 wide, a line of 50 moves by 75 when centred and by 149 when right-aligned, which
  // keeps a pixel for the caret at the end. Multi-line text gets no sideways move here; LineShift
  // handles each of its lines.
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

// Mouse points and origin share one coordinate system; taking the origin off gives the layout
// coordinates HitAt works in.
size_t RichEdit::HitIndex(const Geometry& g, UiPoint p) { return HitAt(g, {p.x - g.origin.x, p.y - g.origin.y}); }

int RichEdit::LineShift(const Geometry& g, int y) {
  if (g.single || !(align_ & (kTextCenter | kTextRight))) return 0;
  TextMeasurer* m = TextMeasurerOf(this);
  // A hit far to the right finds the line's end, and the caret position there is the line's width.
  // This asks the measurer directly, because HitAt and CaretAt call LineShift themselves and would
  // recurse without end.
  size_t end = m->HitTest(g.shown, font_id_, g.width_limit, false, {INT_MAX / 2, y});
  int width = m->CaretRect(g.shown, font_id_, g.width_limit, false, end).left;
  int room = std::max(0, g.width_limit - width);
  return (align_ & kTextCenter) ? room / 2 : room;
}

// The measurer lays lines out from the left, so the shift of the caret's line is added. The
// caret's middle height picks that line, clear of the borders with its neighbours.
UiRect RichEdit::CaretAt(const Geometry& g, size_t index) {
  UiRect c = TextMeasurerOf(this)->CaretRect(g.shown, font_id_, g.width_limit, g.single, index);
  c.Offset(LineShift(g, (c.top + c.bottom) / 2), 0);
  return c;
}

// The counterpart of CaretAt: the line's shift is taken off before the measurer sees the point.
size_t RichEdit::HitAt(const Geometry& g, UiPoint p) {
  p.x -= LineShift(g, p.y);
  return TextMeasurerOf(this)->HitTest(g.shown, font_id_, g.width_limit, g.single, p);
}

// Finds where the wrapped line holding the caret starts or ends, by hitting far to one side at the
// caret's height. Half the integer limits leave HitAt room to subtract the shift without overflow.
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

// Returns true for keys the edit uses. The cases are key codes, not characters: plain letters
// return false here and are typed through kEventChar.
bool RichEdit::HandleKey(uint64_t key, int64_t modifiers) {
  const bool shift = (modifiers & kModifierShift) != 0;
  const bool ctrl = (modifiers & kModifierControl) != 0;
  size_t start, end;
  GetSel(&start, &end);
  switch (key) {
    case kKeyLeft:
      // Left without Shift drops a selection and goes to its start instead of moving on from the
      // caret; Right does the same with the end. With Shift the caret moves and the anchor stays.
      if (HasSelection() && !shift) MoveCaret(start, false);
      else MoveCaret(ctrl ? PrevWord(caret_) : PrevChar(caret_), shift);
      return true;
    case kKeyRight:
      if (HasSelection() && !shift) MoveCaret(end, false);
      else MoveCaret(ctrl ? NextWord(caret_) : NextChar(caret_), shift);
      return true;
    case kKeyHome:
      // A single-line edit has just one line, so Home and End go to the ends of the text and need
      // no layout.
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
      // Shift+Delete cuts. With Ctrl held as well it falls through to a plain delete, which takes
      // the selection or else one whole character, surrogate pairs included.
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

// Shows the caret at once after an edit or a move, so it does not vanish while the user types. The
// timer is set again only if it was already running; its first start is in PaintText. If setting
// it fails, blinking_ turns false and the next focused paint tries again.
void RichEdit::RestartBlink() {
  caret_on_ = true;
  if (blinking_ && GetWindow()) blinking_ = GetWindow()->SetTimer(this, kCaretTimerId, kCaretBlinkMs);
}

void RichEdit::SetEnabled(bool enabled) {
  Box::SetEnabled(enabled);
  text_color_ = enabled ? normal_text_color_ : disabled_text_color_;
}

std::span<const AttributeRow<RichEdit>> RichEdit::AttributeTable() {
  using E = RichEdit;
  using S = AttributeSink;
  using V = const std::u16string&;
  using N = std::u16string_view;
  static constexpr AttributeRow<RichEdit> kRows[] = {
      {u"text", u"text", u"", [](E& e, V v) { e.SetText(v); }, [](const E& e, N n, S& s) { s.Text(n, e.text_); },
       u"The text; the caret goes to its end."},
      {u"textid", u"string id", u"", [](E& e, V v) { e.SetText(GlobalManager::GetString(v)); }, nullptr,
       u"Sets the text to the language string, once, when read (not written)."},
      {u"font", u"font id", u"", [](E& e, V v) { e.font_id_ = v; }, [](const E& e, N n, S& s) { s.Text(n, e.font_id_); },
       u"Font of the text."},
      {u"multiline", u"true|false", u"true", [](E& e, V v) { ReadSwitch(v, &e.multi_line_); },
       [](const E& e, N n, S& s) { s.Bool(n, e.multi_line_); }, u"Wraps and takes line breaks; only \"true\" and \"false\" are read."},
      {u"readonly", u"true|false", u"false", [](E& e, V v) { ReadSwitch(v, &e.read_only_); },
       [](const E& e, N n, S& s) { s.Bool(n, e.read_only_); }, u"Selects and copies but never changes."},
      {u"password", u"true|false", u"false", [](E& e, V v) { ReadSwitch(v, &e.password_); },
       [](const E& e, N n, S& s) { s.Bool(n, e.password_); }, u"Shows a mask and never puts its text on the clipboard."},
      {u"number", u"true|false", u"false", [](E& e, V v) { ReadSwitch(v, &e.number_only_); },
       [](const E& e, N n, S& s) { s.Bool(n, e.number_only_); }, u"Takes digits only."},
      {u"autovscroll", u"true|false", u"false", [](E& e, V v) { ReadSwitch(v, &e.auto_vscroll_); },
       [](const E& e, N n, S& s) { s.Bool(n, e.auto_vscroll_); }, u"Accepted and kept."},
      {u"autohscroll", u"true|false", u"false", [](E& e, V v) { ReadSwitch(v, &e.auto_hscroll_); },
       [](const E& e, N n, S& s) { s.Bool(n, e.auto_hscroll_); }, u"Accepted and kept."},
      {u"vscrollbar", u"bool", u"false", [](E& e, V v) { e.vscrollbar_ = attr::ReadBool(v); },
       [](const E& e, N n, S& s) { s.Bool(n, e.vscrollbar_); }, u"Accepted and kept."},
      {u"hscrollbar", u"bool", u"false", [](E& e, V v) { e.hscrollbar_ = attr::ReadBool(v); },
       [](const E& e, N n, S& s) { s.Bool(n, e.hscrollbar_); }, u"Accepted and kept."},
      {u"align", u"words", u"left top",
       [](E& e, V v) {
         // Each word anywhere in the value applies, in this order.
         auto has = [&v](std::u16string_view w) { return v.find(w) != std::u16string::npos; };
         // Each mask covers both bits of one direction and every word clears it before setting its
         // own bit, so at most one bit per direction is set. Left and top are the state with no
         // bit. When words compete the later test wins: "left right" gives right.
         constexpr unsigned kHor = kTextCenter | kTextRight;
         constexpr unsigned kVer = kTextVCenter | kTextBottom;
         if (has(u"left")) e.align_ &= ~kHor;
         if (has(u"hcenter")) e.align_ = (e.align_ & ~kHor) | kTextCenter;
         if (has(u"right")) e.align_ = (e.align_ & ~kHor) | kTextRight;
         if (has(u"top")) e.align_ &= ~kVer;
         if (has(u"vcenter")) e.align_ = (e.align_ & ~kVer) | kTextVCenter;
         if (has(u"bottom")) e.align_ = (e.align_ & ~kVer) | kTextBottom;
       },
       [](const E& e, N n, S& s) {
         // Writes one word per direction, so what is written reads back to the same flags whatever
         // wording was read before.
         std::u16string align = (e.align_ & kTextCenter) ? u"hcenter" : (e.align_ & kTextRight) ? u"right" : u"left";
         align += (e.align_ & kTextVCenter) ? u" vcenter" : (e.align_ & kTextBottom) ? u" bottom" : u" top";
         s.Text(n, align);
       },
       u"Words left, hcenter, right, top, vcenter, bottom anywhere in the value, applied in that order."},
      {u"normaltextcolor", u"colour", GlobalManager::kDefaultTextColor,
       [](E& e, V v) {
         e.normal_text_color_ = attr::TrimLeft(v);
         // Only the colour of the current state goes into text_color_; the other one waits for
         // SetEnabled.
         if (e.IsEnabled()) e.text_color_ = e.normal_text_color_;
       },
       [](const E& e, N n, S& s) { s.Text(n, e.normal_text_color_); },
       u"Text colour; by default the theme's default text colour."},
      {u"disabledtextcolor", u"colour", GlobalManager::kDefaultTextColor,
       [](E& e, V v) {
         e.disabled_text_color_ = attr::TrimLeft(v);
         if (!e.IsEnabled()) e.text_color_ = e.disabled_text_color_;
       },
       [](const E& e, N n, S& s) { s.Text(n, e.disabled_text_color_); },
       u"Text colour while disabled; by default the theme's default text colour."},
      {u"caretcolor", u"colour", u"", [](E& e, V v) { e.caret_color_ = attr::TrimLeft(v); },
       [](const E& e, N n, S& s) { s.Text(n, e.caret_color_); }, u"Colour of the caret."},
      {u"prompttext", u"text", u"", [](E& e, V v) { e.prompt_text_ = v; },
       [](const E& e, N n, S& s) { s.Text(n, e.prompt_text_); }, u"Shown while the edit is empty (with promptcolor)."},
      {u"prompttextid", u"string id", u"", [](E& e, V v) { e.prompt_text_id_ = v; },
       [](const E& e, N n, S& s) { s.Text(n, e.prompt_text_id_); }, u"Language string of the prompt when prompttext is empty."},
      {u"promptcolor", u"colour", u"", [](E& e, V v) { e.prompt_color_ = attr::TrimLeft(v); },
       [](const E& e, N n, S& s) { s.Text(n, e.prompt_color_); }, u"Colour of the prompt; no prompt is shown without one."},
      {u"promptmode", u"bool", u"false", [](E& e, V v) { e.prompt_mode_ = attr::ReadBool(v); },
       [](const E& e, N n, S& s) { s.Bool(n, e.prompt_mode_); }, u"Accepted and kept."},
      {u"focusedimage", u"image", u"", [](E& e, V v) { e.focused_image_.SetImageString(v); },
       [](const E& e, N n, S& s) { s.Image(n, e.focused_image_); }, u"Image while the edit has the focus."},
      {u"wanttab", u"bool", u"true", [](E& e, V v) { e.want_tab_ = attr::ReadBool(v); },
       [](const E& e, N n, S& s) { s.Bool(n, e.want_tab_); }, u"Takes the tab key; when false it raises the tab event."},
      {u"wantreturnmsg", u"bool", u"false", [](E& e, V v) { e.want_return_msg_ = attr::ReadBool(v); },
       [](const E& e, N n, S& s) { s.Bool(n, e.want_return_msg_); }, u"Return raises the return event."},
      {u"returnmsgwantctrl", u"bool", u"false", [](E& e, V v) { e.return_msg_want_ctrl_ = attr::ReadBool(v); },
       [](const E& e, N n, S& s) { s.Bool(n, e.return_msg_want_ctrl_); }, u"The return event needs Ctrl held."},
      {u"rich", u"bool", u"false", [](E& e, V v) { e.rich_ = attr::ReadBool(v); },
       [](const E& e, N n, S& s) { s.Bool(n, e.rich_); }, u"Accepted and kept."},
  };
  return kRows;
}

// An edit reads its own attributes, then the box's ("padding", "childmargin",
// "mousechild") and the common ones; the scrollable-box group does not apply.
void RichEdit::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Box::SetAttribute(name, value);
}

void RichEdit::WriteAttributes(AttributeSink& sink) const {
  Box::WriteAttributes(sink);
  WriteAttributeRows(u"RichEdit", AttributeTable(), *this, sink);
}

// Return, tab and backspace are dealt with first and leave early, so the box never sees them in
// those cases. Other typed characters are inserted and, like keys and mouse messages, still go on
// to the box at the end. Only the caret's own timer message stops inside the switch.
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
    // The key-down of this tab has already raised the tab event, so its character is swallowed.
    if (msg.ch == u'\t' && !want_tab_) return;
    // Control characters other than tab and CR are dropped, such as those typed with Ctrl+letter.
    // A CR turns into a line break, which InsertText refuses in a single-line edit.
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
        // The click is resolved against the layout as it stands before the caret moves, since
        // moving the caret may scroll the text.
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
          // A click behind the last character takes that character's run. The text is not empty
          // here, so hit - 1 is a valid index. In "foo bar" a hit at 5 selects 4 to 7.
          size_t at = hit < text_.size() ? hit : hit - 1;
          int cls = CharClass(text_[at]);
          a = at;
          b = at + 1;
          while (a > 0 && CharClass(text_[a - 1]) == cls) --a;
          while (b < text_.size() && CharClass(text_[b]) == cls) ++b;
        }
        // The two are equal only if the block above was skipped, for a password or an empty text;
        // otherwise at least one character lies between them.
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
      // Timers with other ids go on to the box.
      if (msg.wparam != kCaretTimerId) break;
      if (!IsFocused() || read_only_) {
        // The blink ends with the focus; it starts again when painted focused.
        blinking_ = false;
        caret_on_ = true;
        // The timer ends itself here, so losing the focus needs no handling of its own. A
        // read-only edit shows no caret and stops it too.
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
  // The focus image replaces the state images altogether. It is tested before read_only_, so a
  // read-only edit shows it as well.
  if (IsFocused() && !focused_image_.GetAttribute().image_string.empty()) {
    ctx.DrawImage(GetPos(), focused_image_, {}, static_cast<uint8_t>(GetAlpha()));
    return;
  }
  if (read_only_) return;  // a read-only edit paints no state images
  Box::PaintStatusImage(ctx);
}

// Draws back to front: highlight, text, caret. ComputeGeometry runs first and settles the scroll
// offset, so all three share one origin.
void RichEdit::PaintText(RenderContext& ctx) {
  Geometry g = ComputeGeometry();
  // Leaves before PushClip, so that every push has its PopClip.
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
    // The prompt is not part of the measured layout, so it gets the full alignment flags and the
    // whole view, where the text below relies on origin.
    ctx.DrawText(g.view, GetPromptText(), Control::ResolveColor(prompt_color_), font_id_, style);
  } else {
    // Pass 1: the selection's highlight, while the edit has the focus.
    if (focused && HasSelection()) {
      size_t start, end;
      GetSel(&start, &end);
      for (UiRect r : m->RangeRects(g.shown, font_id_, g.width_limit, g.single, start, end)) {
        // The measurer returns left-aligned rectangles, so each one is moved by the shift of its
        // own line as well as by the origin.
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
  // A caret behind the last character of a full line can fall on or past the view's right edge,
  // where the clip would hide it. With the edge at 300, a caret at 300 is drawn from 299 to 300.
  caret.left = std::min(caret.left, g.view.right - 1);
  caret.right = caret.left + 1;
  // Stored on every pass that gets this far, even when the caret is blinked off or not shown.
  caret_rect_ = caret;
  if (show_caret && caret_on_) {
    // Without a caret colour of its own the caret takes the current text colour, and so follows
    // the enabled state.
    uint32_t color = Control::ResolveColor(caret_color_.empty() ? text_color_ : caret_color_);
    ctx.FillRect(caret, color);
  }
  ctx.PopClip();
}

}  // namespace ui

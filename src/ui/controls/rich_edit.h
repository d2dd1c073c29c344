#pragma once
// ui::RichEdit, the text input: its text, the edit switches ("readonly",
// "password", "number", ...), colours, prompt and the keys it hands to the
// window as events ("return", "tab"); a caret and a selection moved by keys
// and the mouse, clipboard commands, and the painting of all of it.
//
// The selection runs from the anchor to the caret, both UTF-16 offsets into
// the text, never inside a surrogate pair. A password edit never puts its text
// on the clipboard; a read-only edit selects and copies but never changes.
//
//   edit->SetSel(0, 3);                    // selects the first three characters
//   edit->InsertText(u"abc");              // replaces them, as typing does

#include <cstddef>
#include <string>

#include "skin/image.h"
#include "ui/box.h"

namespace ui {

class RichEdit : public Box {
 public:
  RichEdit();
  std::u16string GetType() const override { return u"RichEdit"; }

  const std::u16string& GetText() const { return text_; }
  void SetText(const std::u16string& text) override;
  const std::u16string& GetTextColor() const { return text_color_; }
  // "prompttext", else the language string of "prompttextid".
  std::u16string GetPromptText() const;
  // The prompt is painted only while the edit is empty and has a prompt colour.
  bool IsPromptShown() const { return text_.empty() && !prompt_color_.empty() && !GetPromptText().empty(); }

  // Replaces the selection (or inserts at the caret) with typed, pasted or
  // input-method text as the edit's switches allow.
  void InsertText(const std::u16string& text);

  // ---- Caret and selection -------------------------------------------------
  size_t GetCaretPos() const { return caret_; }
  size_t GetAnchorPos() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  // The selection's start and end (start <= end).
  void GetSel(size_t* start, size_t* end) const;
  std::u16string GetSelText() const;
  // Selects from anchor to caret; offsets past the end stop at it.
  void SetSel(size_t anchor, size_t caret);
  void SelectAll() { SetSel(0, text_.size()); }
  // Clipboard commands; each does nothing where the switches forbid it.
  bool CanCopy() const { return HasSelection() && !password_; }
  bool CanCut() const { return CanCopy() && !read_only_; }
  bool CanPaste() const { return !read_only_; }
  void Copy();
  void Cut();
  void Paste();
  // Where the caret was last painted (window coordinates); the input method
  // shows its candidates there.
  UiRect GetCaretRect() const override { return caret_rect_; }
  // False while the blinking caret is in its off phase.
  bool IsCaretOn() const { return caret_on_; }

  // A password edit: its text is never shown or handed out.
  bool IsPassword() const { return password_; }
  bool IsTextInput() const override { return true; }
  bool IsEditable() const override { return !read_only_; }
  void SetEnabled(bool enabled) override;
  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<RichEdit>> AttributeTable();
  void HandleMessage(const EventArgs& msg) override;

  // Key codes in an event's wparam (modifier bits: kModifierShift, kModifierControl of event.h).
  static constexpr uint64_t kKeyReturn = 0x0D;
  static constexpr uint64_t kKeyTab = 0x09;
  static constexpr uint64_t kKeyEnd = 0x23;
  static constexpr uint64_t kKeyHome = 0x24;
  static constexpr uint64_t kKeyLeft = 0x25;
  static constexpr uint64_t kKeyUp = 0x26;
  static constexpr uint64_t kKeyRight = 0x27;
  static constexpr uint64_t kKeyDown = 0x28;
  static constexpr uint64_t kKeyInsert = 0x2D;
  static constexpr uint64_t kKeyDelete = 0x2E;
  static constexpr unsigned kCaretTimerId = Control::kKitTimerBase + 3;
  static constexpr unsigned kCaretBlinkMs = 530;
  // Behind selected text.
  static constexpr uint32_t kSelectionColor = 0xFFB4D5FE;

 protected:
  void PaintStatusImage(RenderContext& ctx) override;
  void PaintText(RenderContext& ctx) override;

 private:
  // Where the text lies in the edit now.
  struct Geometry {
    UiRect view;          // the text area (padding taken off)
    std::u16string shown; // the text as painted (masked for a password)
    bool single = true;
    int width_limit = 0;  // wrapping width of a multi-line edit
    UiSize content;       // the shown text's size
    UiPoint origin;       // the shown text's top left corner, scrolled and aligned
  };
  // Computes the geometry and scrolls so that the caret stays in view.
  Geometry ComputeGeometry();
  static std::u16string MaskText(const std::u16string& text);
  size_t HitIndex(const Geometry& g, UiPoint window_point);
  // Caret geometry relative to the origin, with a multi-line edit's centred
  // or right-aligned lines moved as they are painted.
  int LineShift(const Geometry& g, int y);
  UiRect CaretAt(const Geometry& g, size_t index);
  size_t HitAt(const Geometry& g, UiPoint p);
  bool HandleKey(uint64_t key, int64_t modifiers);
  // Moves the caret; extend keeps the anchor (a selection grows).
  void MoveCaret(size_t pos, bool extend);
  void DeleteRange(size_t start, size_t end);
  size_t PrevChar(size_t pos) const;
  size_t NextChar(size_t pos) const;
  size_t PrevWord(size_t pos) const;
  size_t NextWord(size_t pos) const;
  // Start (or end) of the line the caret is on, as painted.
  size_t LineEdge(bool end);
  // The caret index a line above (-1) or below (+1).
  size_t VerticalNeighbour(int direction);
  // The caret shows and blinks again from the start.
  void RestartBlink();

  size_t caret_ = 0;
  size_t anchor_ = 0;
  bool selecting_ = false;  // a mouse drag is selecting
  bool caret_on_ = true;
  bool blinking_ = false;
  UiPoint scroll_;
  UiRect caret_rect_;

  std::u16string text_;
  std::u16string font_id_;
  bool multi_line_ = true;
  bool read_only_ = false;
  bool password_ = false;
  bool number_only_ = false;
  bool auto_vscroll_ = false;
  bool auto_hscroll_ = false;
  bool vscrollbar_ = false;
  bool hscrollbar_ = false;
  unsigned align_ = 0;
  std::u16string text_color_;
  std::u16string normal_text_color_;
  std::u16string disabled_text_color_;
  std::u16string caret_color_;
  std::u16string prompt_text_;
  std::u16string prompt_text_id_;
  std::u16string prompt_color_;
  bool prompt_mode_ = false;
  Image focused_image_;
  bool want_tab_ = true;
  bool want_return_msg_ = false;
  bool return_msg_want_ctrl_ = false;
  bool rich_ = false;
};

}  // namespace ui

#pragma once
// ui::RichEdit, the text input: its text, the edit switches ("readonly",
// "password", "number", ...), colours, prompt and the keys it hands to the
// window as events ("return", "tab"). The host gives it a caret and painting.

#include <string>

#include "skin/image.h"
#include "ui/box.h"

namespace ui {

class RichEdit : public Box {
 public:
  RichEdit();
  std::u16string GetType() const override { return u"RichEdit"; }

  const std::u16string& GetText() const { return text_; }
  void SetText(const std::u16string& text);
  const std::u16string& GetFont() const { return font_id_; }
  bool IsMultiLine() const { return multi_line_; }
  bool IsReadOnly() const { return read_only_; }
  bool IsPassword() const { return password_; }
  bool IsNumberOnly() const { return number_only_; }
  bool IsAutoVScroll() const { return auto_vscroll_; }
  bool IsAutoHScroll() const { return auto_hscroll_; }
  bool HasVScrollBar() const { return vscrollbar_; }
  bool HasHScrollBar() const { return hscrollbar_; }
  // kTextLeft/kTextCenter/kTextRight and kTextTop/kTextVCenter/kTextBottom of label.h.
  unsigned GetTextAlign() const { return align_; }
  const std::u16string& GetTextColor() const { return text_color_; }
  const std::u16string& GetNormalTextColor() const { return normal_text_color_; }
  const std::u16string& GetDisabledTextColor() const { return disabled_text_color_; }
  const std::u16string& GetCaretColor() const { return caret_color_; }
  // "prompttext", else the language string of "prompttextid".
  std::u16string GetPromptText() const;
  const std::u16string& GetPromptColor() const { return prompt_color_; }
  // The prompt is painted only while the edit is empty and has a prompt colour.
  bool IsPromptShown() const { return text_.empty() && !prompt_color_.empty() && !GetPromptText().empty(); }
  const Image& GetFocusedImage() const { return focused_image_; }
  bool IsWantTab() const { return want_tab_; }
  bool IsNeedReturnMsg() const { return want_return_msg_; }
  bool IsReturnMsgWantCtrl() const { return return_msg_want_ctrl_; }
  bool IsRich() const { return rich_; }

  // Inserts typed or pasted text as the edit's switches allow.
  void InsertText(const std::u16string& text);

  void SetEnabled(bool enabled) override;
  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  void HandleMessage(const EventArgs& msg) override;

  // Key codes and modifier bits in an event's wparam and lparam.
  static constexpr uint64_t kKeyReturn = 0x0D;
  static constexpr uint64_t kKeyTab = 0x09;
  static constexpr int64_t kModifierShift = 0x1;
  static constexpr int64_t kModifierControl = 0x2;

 protected:
  void PaintStatusImage(RenderContext& ctx) override;
  void PaintText(RenderContext& ctx) override;

 private:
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

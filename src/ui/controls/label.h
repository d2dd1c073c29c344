#pragma once
// The label family: text on a control or on a box, then buttons (clickable),
// check boxes (selectable) and options (selectable within a group). Each is a
// template over its base kind so that "Label" is LabelTemplate<Control> and
// "LabelBox" is LabelTemplate<Box>, with the same text attributes.
//
//   auto* title = new ui::Label;
//   title->SetAttribute(u"text", u"Morvane");
//   title->SetAttribute(u"align", u"right,bottom");

#include <array>
#include <string>
#include <type_traits>

#include "skin/global_manager.h"
#include "ui/attr_read.h"
#include "ui/attribute_sink.h"
#include "ui/box.h"
#include "ui/control.h"
#include "ui/render_context.h"
#include "ui/text_measurer.h"
#include "ui/text_style.h"
#include "ui/window.h"

namespace ui {

// Applies the label "align" words to a text style: each of the six words that
// occurs anywhere in value (also inside another word: "vcenter" holds
// "center") changes the flags, in the table's order.
unsigned ApplyLabelAlign(unsigned style, std::u16string_view value);
// "left top", "center vcenter", ... for a style (centre wins over right).
std::u16string DescribeTextAlign(unsigned style);
// The text measurer of a control's window, or the default one.
TextMeasurer* TextMeasurerOf(const Control* control);

template <typename InheritType = Control>
class LabelTemplate : public InheritType {
 public:
  LabelTemplate() {
    // Kinds on a plain control size themselves to their text; box kinds stretch.
    if constexpr (!std::is_base_of_v<Box, InheritType>) {
      this->SetFixedWidth(kLengthAuto);
      this->SetFixedHeight(kLengthAuto);
    }
    text_colors_[kControlStateNormal] = GlobalManager::GetDefaultTextColor();
    text_colors_[kControlStateDisabled] = GlobalManager::GetDefaultDisabledTextColor();
  }

  std::u16string GetType() const override {
    return std::is_base_of_v<Box, InheritType> ? u"LabelBox" : u"Label";
  }

  // "text", else the language string of "textid", looked up each time.
  std::u16string GetText() const { return text_.empty() ? GlobalManager::GetString(text_id_) : text_; }
  const std::u16string& GetOwnText() const { return text_; }
  void SetText(const std::u16string& text) override {
    if (text_ == text) return;
    text_ = text;
    if (this->GetFixedWidth() == kLengthAuto || this->GetFixedHeight() == kLengthAuto) this->Arrange();
    this->Invalidate();
  }
  const std::u16string& GetTextId() const { return text_id_; }
  void SetTextId(const std::u16string& id) {
    text_id_ = id;
    this->Arrange();
  }
  const std::u16string& GetFont() const { return font_id_; }
  unsigned GetTextStyle() const { return text_style_; }
  void SetTextStyle(unsigned style) {
    text_style_ = style;
    this->Invalidate();
  }
  bool IsSingleLine() const { return single_line_; }
  bool IsLineLimit() const { return line_limit_; }
  const UiRect& GetTextPadding() const { return text_padding_; }
  const std::u16string& GetStateTextColor(ControlStateType state) const { return text_colors_[state]; }
  void SetStateTextColor(ControlStateType state, const std::u16string& color) {
    if (state == kControlStateHot) this->SetAnimationOn(kAnimationHot, true);
    text_colors_[state] = color;
    this->Invalidate();
  }
  // The state's colour name; pushed falls back to hot, and any to normal.
  std::u16string GetPaintStateTextColor(ControlStateType state) const {
    if (!text_colors_[state].empty()) return text_colors_[state];
    if (state == kControlStatePushed && !text_colors_[kControlStateHot].empty())
      return text_colors_[kControlStateHot];
    return text_colors_[kControlStateNormal];
  }

  void SetAttribute(const std::u16string& name, const std::u16string& value) override {
    if (!SetLabelAttribute(name, value)) InheritType::SetAttribute(name, value);
  }

  void WriteAttributes(AttributeSink& sink) const override {
    InheritType::WriteAttributes(sink);
    sink.Text(u"text", text_);
    sink.Text(u"textid", text_id_);
    sink.Text(u"font", font_id_);
    sink.Text(u"align", DescribeTextAlign(text_style_));
    sink.Bool(u"endellipsis", (text_style_ & kTextEndEllipsis) != 0);
    sink.Bool(u"singleline", single_line_);
    sink.Bool(u"linelimit", line_limit_);
    sink.Rect(u"textpadding", text_padding_);
    sink.Text(u"normaltextcolor", text_colors_[kControlStateNormal]);
    sink.Text(u"hottextcolor", text_colors_[kControlStateHot]);
    sink.Text(u"pushedtextcolor", text_colors_[kControlStatePushed]);
    sink.Text(u"disabledtextcolor", text_colors_[kControlStateDisabled]);
  }

  UiSize EstimateContentSize(UiSize available) override {
    const UiRect& p = text_padding_;
    int limit = available.cx - p.left - p.right;
    UiSize text = TextMeasurerOf(this)->MeasureText(GetText(), font_id_, limit > 0 ? limit : 0, single_line_);
    UiSize size{text.cx + p.left + p.right, text.cy + p.top + p.bottom};
    if constexpr (std::is_base_of_v<Box, InheritType>) {
      // A label box is as large as its text or its children, whichever is larger.
      UiSize children = InheritType::EstimateContentSize(available);
      size.cx = std::max(size.cx, children.cx);
      size.cy = std::max(size.cy, children.cy);
    }
    return size;
  }

 protected:
  // True when name is a label attribute.
  bool SetLabelAttribute(const std::u16string& name, const std::u16string& value) {
    if (name == u"text") {
      SetText(value);
    } else if (name == u"textid") {
      SetTextId(value);
    } else if (name == u"font") {
      font_id_ = value;
      this->Arrange();
    } else if (name == u"align") {
      SetTextStyle(ApplyLabelAlign(text_style_, value));
    } else if (name == u"endellipsis") {
      if (attr::ReadBool(value)) text_style_ |= kTextEndEllipsis;
      else text_style_ &= ~static_cast<unsigned>(kTextEndEllipsis);
    } else if (name == u"singleline") {
      single_line_ = attr::ReadBool(value);
      this->Arrange();
    } else if (name == u"linelimit") {
      line_limit_ = attr::ReadBool(value);
      this->Invalidate();
    } else if (name == u"textpadding") {
      text_padding_ = attr::ReadRect(value);
      this->Arrange();
    } else if (name == u"normaltextcolor") {
      SetStateTextColor(kControlStateNormal, value);
    } else if (name == u"hottextcolor") {
      SetStateTextColor(kControlStateHot, value);
    } else if (name == u"pushedtextcolor") {
      SetStateTextColor(kControlStatePushed, value);
    } else if (name == u"disabledtextcolor") {
      SetStateTextColor(kControlStateDisabled, value);
    } else {
      return false;
    }
    return true;
  }

  // The flags the text is painted with: "singleline" replaces the align words'
  // single-line flag, and a multi-line text wraps.
  unsigned PaintTextStyle() const {
    unsigned style = text_style_ & ~static_cast<unsigned>(kTextSingleLine | kTextWordBreak | kTextLineLimit);
    style |= single_line_ ? kTextSingleLine : kTextWordBreak;
    if (line_limit_ && !single_line_) style |= kTextLineLimit;
    return style;
  }

  void PaintText(RenderContext& ctx) override {
    std::u16string text = GetText();
    if (text.empty()) return;
    UiRect rc = this->GetPos();
    rc.Deflate(text_padding_);
    ControlStateType state = this->IsEnabled() ? this->GetState() : kControlStateDisabled;
    uint32_t color = Control::ResolveColor(PaintTextColorName(state));
    // While the hot fade runs the text colour moves from normal to hot with it.
    const int level = this->GetHotAlpha();
    if ((state == kControlStateNormal || state == kControlStateHot) && level > 0 && level < 255) {
      uint32_t normal = Control::ResolveColor(PaintTextColorName(kControlStateNormal));
      uint32_t hot = Control::ResolveColor(PaintTextColorName(kControlStateHot));
      color = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t a = (normal >> shift) & 0xFF, b = (hot >> shift) & 0xFF;
        color |= ((a * (255 - level) + b * level) / 255) << shift;
      }
    }
    ctx.DrawText(rc, text, color, font_id_, PaintTextStyle());
  }

  virtual std::u16string PaintTextColorName(ControlStateType state) const { return GetPaintStateTextColor(state); }

  unsigned text_style_ = kTextLeft | kTextTop | kTextEndEllipsis | kTextSingleLine;

 private:
  std::u16string text_;
  std::u16string text_id_;
  std::u16string font_id_;
  bool single_line_ = true;
  bool line_limit_ = false;
  UiRect text_padding_;
  std::array<std::u16string, 4> text_colors_;
};

template <typename InheritType = Control>
class ButtonTemplate : public LabelTemplate<InheritType> {
 public:
  ButtonTemplate() { this->text_style_ = kTextCenter | kTextVCenter | kTextEndEllipsis | kTextSingleLine; }

  std::u16string GetType() const override {
    return std::is_base_of_v<Box, InheritType> ? u"ButtonBox" : u"Button";
  }
  bool IsButtonLike() const override { return true; }

  // Raises the click event, as a full click of the left button does.
  virtual bool Activate() {
    if (!this->IsVisible() || !this->IsEnabled()) return false;
    this->SendEvent(kEventClick);
    return true;
  }

  void HandleMessage(const EventArgs& msg) override {
    bool was_pushed = this->GetState() == kControlStatePushed;
    auto alive = this->GetWeakFlag();
    LabelTemplate<InheritType>::HandleMessage(msg);
    if (alive.expired()) return;
    // A press and release inside the control is a click.
    if (msg.type == kEventMouseButtonUp && was_pushed && this->GetPos().Contains(msg.mouse)) Activate();
    else if (msg.type == kEventKeyDown && (msg.wparam == 0x0D || msg.wparam == 0x20)) Activate();
  }
};

template <typename InheritType = Control>
class CheckBoxTemplate : public ButtonTemplate<InheritType> {
 public:
  std::u16string GetType() const override {
    return std::is_base_of_v<Box, InheritType> ? u"CheckBoxBox" : u"CheckBox";
  }

  bool IsSelected() const { return selected_; }
  // Changes the selection; raises "select" or "unselect" when asked to.
  virtual void Selected(bool selected, bool trigger_event = true) {
    if (selected_ == selected) return;
    selected_ = selected;
    this->Invalidate();
    if (trigger_event) this->SendEvent(selected ? kEventSelect : kEventUnSelect);
  }

  bool Activate() override {
    if (!this->IsVisible() || !this->IsEnabled()) return false;
    auto alive = this->GetWeakFlag();
    Selected(!selected_, true);
    if (alive.expired()) return true;
    return ButtonTemplate<InheritType>::Activate();
  }

  const Image& GetSelectedStateImage(ControlStateType s) const { return selected_images_[s]; }
  const Image& GetSelectedForeStateImage(ControlStateType s) const { return selected_fore_images_[s]; }
  const std::u16string& GetSelectedTextColor() const { return selected_text_color_; }
  const std::u16string& GetSelectedStateColor(ControlStateType s) const { return selected_colors_[s]; }

  void SetAttribute(const std::u16string& name, const std::u16string& value) override {
    if (!SetCheckBoxAttribute(name, value)) ButtonTemplate<InheritType>::SetAttribute(name, value);
  }

  void WriteAttributes(AttributeSink& sink) const override {
    ButtonTemplate<InheritType>::WriteAttributes(sink);
    sink.Bool(u"selected", selected_);
    for (int i = 0; i < 4; ++i) sink.Image(kImageNames[i], selected_images_[i]);
    for (int i = 0; i < 4; ++i) sink.Image(kForeImageNames[i], selected_fore_images_[i]);
    sink.Text(u"selectedtextcolor", selected_text_color_);
    for (int i = 0; i < 4; ++i) sink.Text(kColorNames[i], selected_colors_[i]);
  }

 protected:
  bool SetCheckBoxAttribute(const std::u16string& name, const std::u16string& value) {
    if (name == u"selected") {
      Selected(attr::ReadBool(value), true);
      return true;
    }
    if (name == u"selectedtextcolor") {
      selected_text_color_ = value;
      this->Invalidate();
      return true;
    }
    for (int i = 0; i < 4; ++i) {
      if (name == kImageNames[i]) {
        selected_images_[i].SetImageString(value);
        this->Invalidate();
        return true;
      }
      if (name == kForeImageNames[i]) {
        selected_fore_images_[i].SetImageString(value);
        this->Invalidate();
        return true;
      }
      if (name == kColorNames[i]) {
        selected_colors_[i] = value;
        this->Invalidate();
        return true;
      }
    }
    return false;
  }

  std::u16string PaintTextColorName(ControlStateType state) const override {
    if (selected_ && !selected_text_color_.empty()) return selected_text_color_;
    return ButtonTemplate<InheritType>::PaintTextColorName(state);
  }

  void PaintStatusColor(RenderContext& ctx) override {
    if (!selected_) return ButtonTemplate<InheritType>::PaintStatusColor(ctx);
    ControlStateType s = this->GetState();
    const std::u16string& name = selected_colors_[s].empty() ? selected_colors_[kControlStateNormal] : selected_colors_[s];
    if (uint32_t c = Control::ResolveColor(name)) ctx.FillRect(this->GetPos(), c);
  }

  void PaintStatusImage(RenderContext& ctx) override {
    if (!selected_) return ButtonTemplate<InheritType>::PaintStatusImage(ctx);
    ControlStateType s = this->GetState();
    Image* img = &selected_images_[s];
    if (img->GetAttribute().image_string.empty()) img = &selected_images_[kControlStateNormal];
    if (!img->GetAttribute().image_string.empty())
      ctx.DrawImage(this->GetPos(), *img, {}, static_cast<uint8_t>(this->GetAlpha()));
    Image& fore = selected_fore_images_[s];
    if (!fore.GetAttribute().image_string.empty())
      ctx.DrawImage(this->GetPos(), fore, {}, static_cast<uint8_t>(this->GetAlpha()));
  }

  bool selected_ = false;

 private:
  static constexpr std::u16string_view kImageNames[4] = {u"selectednormalimage", u"selectedhotimage",
                                                         u"selectedpushedimage", u"selecteddisabledimage"};
  static constexpr std::u16string_view kForeImageNames[4] = {
      u"selectedforenormalimage", u"selectedforehotimage", u"selectedforepushedimage",
      u"selectedforedisabledimage"};
  static constexpr std::u16string_view kColorNames[4] = {u"selectednormalcolor", u"selectedhotcolor",
                                                         u"selectedpushedcolor", u"selecteddisabledcolor"};
  std::array<Image, 4> selected_images_;
  std::array<Image, 4> selected_fore_images_;
  std::u16string selected_text_color_;
  std::array<std::u16string, 4> selected_colors_;
};

template <typename InheritType = Control>
class OptionTemplate : public CheckBoxTemplate<InheritType> {
 public:
  ~OptionTemplate() override {
    if (!group_.empty() && this->GetWindow()) this->GetWindow()->RemoveOptionGroup(group_, this);
  }

  std::u16string GetType() const override {
    return std::is_base_of_v<Box, InheritType> ? u"OptionBox" : u"Option";
  }

  const std::u16string& GetGroup() const { return group_; }
  void SetGroup(const std::u16string& group) {
    if (Window* w = this->GetWindow(); w && !group_.empty()) w->RemoveOptionGroup(group_, this);
    group_ = group;
    if (Window* w = this->GetWindow(); w && !group_.empty()) w->AddOptionGroup(group_, this);
  }

  void SetWindow(Window* window) override {
    if (Window* w = this->GetWindow(); w && w != window && !group_.empty()) w->RemoveOptionGroup(group_, this);
    CheckBoxTemplate<InheritType>::SetWindow(window);
    if (window && !group_.empty()) window->AddOptionGroup(group_, this);
  }

  // Selecting an option deselects the other options of its group.
  void Selected(bool selected, bool trigger_event = true) override {
    if (this->selected_ == selected) return;
    auto alive = this->GetWeakFlag();
    CheckBoxTemplate<InheritType>::Selected(selected, trigger_event);
    if (alive.expired() || !selected || group_.empty() || !this->GetWindow()) return;
    for (Control* other : this->GetWindow()->GetOptionGroup(group_)) {
      if (other == this) continue;
      if (auto* option = dynamic_cast<OptionTemplate<Control>*>(other)) option->Selected(false, trigger_event);
      else if (auto* box_option = dynamic_cast<OptionTemplate<Box>*>(other)) box_option->Selected(false, trigger_event);
    }
  }

  // A click selects; it never deselects.
  bool Activate() override {
    if (!this->IsVisible() || !this->IsEnabled()) return false;
    auto alive = this->GetWeakFlag();
    Selected(true, true);
    if (alive.expired()) return true;
    return ButtonTemplate<InheritType>::Activate();
  }

  void SetAttribute(const std::u16string& name, const std::u16string& value) override {
    if (name == u"group") SetGroup(value);
    else CheckBoxTemplate<InheritType>::SetAttribute(name, value);
  }

  void WriteAttributes(AttributeSink& sink) const override {
    CheckBoxTemplate<InheritType>::WriteAttributes(sink);
    sink.Text(u"group", group_);
  }

 private:
  std::u16string group_;
};

using Label = LabelTemplate<Control>;
using LabelBox = LabelTemplate<Box>;
using Button = ButtonTemplate<Control>;
using ButtonBox = ButtonTemplate<Box>;
using CheckBox = CheckBoxTemplate<Control>;
using CheckBoxBox = CheckBoxTemplate<Box>;
using Option = OptionTemplate<Control>;
using OptionBox = OptionTemplate<Box>;

extern template class LabelTemplate<Control>;
extern template class LabelTemplate<Box>;
extern template class ButtonTemplate<Control>;
extern template class ButtonTemplate<Box>;
extern template class CheckBoxTemplate<Control>;
extern template class CheckBoxTemplate<Box>;
extern template class OptionTemplate<Control>;
extern template class OptionTemplate<Box>;

}  // namespace ui

/*
 * Turns attribute strings into measured and painted text, then adds clicking, selecting and
 * grouping in layers of inheritance. An attribute name is looked up in the table of the most
 * derived kind that has one and passes down to the base when that table lacks it. Keys and mouse
 * releases reach the virtual Activate, which in the selectable kinds changes the selection first
 * and raises the click last. Event handlers may destroy the control, so methods that go on using
 * it after an event take a weak flag beforehand and test it. Option groups are kept by the window,
 * so an option must be entered there while it has both a window and a group name.
 */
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
#include "ui/attribute_table.h"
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

// Whether InheritType derives from Box is decided at compile time, and Box itself counts as such.
// Inherited members are written with "this->" because the base depends on the template parameter:
// a bare name would not be looked up in it.
template <typename InheritType = Control>
class LabelTemplate : public InheritType {
 public:
  LabelTemplate() {
    // Kinds on a plain control size themselves to their text; box kinds stretch.
    if constexpr (!std::is_base_of_v<Box, InheritType>) {
      this->SetFixedWidth(kLengthAuto);
      this->SetFixedHeight(kLengthAuto);
    }
    // Only the normal and disabled colours get a name here. Hot and pushed stay empty, which is
    // what makes GetPaintStateTextColor fall back for them.
    text_colors_[kControlStateNormal] = GlobalManager::GetDefaultTextColor();
    text_colors_[kControlStateDisabled] = GlobalManager::GetDefaultDisabledTextColor();
  }

  std::u16string GetType() const override {
    return std::is_base_of_v<Box, InheritType> ? u"LabelBox" : u"Label";
  }

  // "text", else the language string of "textid", looked up each time.
  std::u16string GetText() const { return text_.empty() ? GlobalManager::GetString(text_id_) : text_; }
  // An unchanged text returns before any layout, repaint or rename notice. The comparison is with
  // the literal text only, not with the string of the text id. Setting an empty text makes GetText
  // switch to that string, so the control may still show something afterwards.
  void SetText(const std::u16string& text) override {
    if (text_ == text) return;
    text_ = text;
    // Only an automatic width or height depends on the text; with both fixed a repaint is enough.
    if (this->GetFixedWidth() == kLengthAuto || this->GetFixedHeight() == kLengthAuto) this->Arrange();
    this->Invalidate();
    if (Window* w = this->GetWindow()) w->NotifyControlRenamed(this);
  }
  // There is no check for an equal id, so each call lays out and reports a rename, also while a
  // literal text hides the language string.
  void SetTextId(const std::u16string& id) {
    text_id_ = id;
    this->Arrange();
    if (Window* w = this->GetWindow()) w->NotifyControlRenamed(this);
  }
  // Replaces the whole set of flags, so a caller that wants to change one has to start from the
  // current value, as the "align" row does. A repaint suffices because EstimateContentSize doesn't
  // pass these flags to the measurer.
  void SetTextStyle(unsigned style) {
    text_style_ = style;
    this->Invalidate();
  }
  // A hot colour needs the hot animation, since PaintText blends by its progress. The state is
  // used directly as an index into the four colour slots.
  void SetStateTextColor(ControlStateType state, const std::u16string& color) {
    if (state == kControlStateHot) this->SetAnimationOn(kAnimationHot, true);
    text_colors_[state] = color;
    this->Invalidate();
  }
  // The state's colour name; pushed falls back to hot, and any to normal.
  std::u16string GetPaintStateTextColor(ControlStateType state) const {
    if (!text_colors_[state].empty()) return text_colors_[state];
    // Only pushed takes this middle step; hot and disabled go straight to normal. With normal "a",
    // hot "b" and pushed empty, a pressed control gets "b"; with hot empty too, it gets "a".
    if (state == kControlStatePushed && !text_colors_[kControlStateHot].empty())
      return text_colors_[kControlStateHot];
    return text_colors_[kControlStateNormal];
  }

  void SetAttribute(const std::u16string& name, const std::u16string& value) override {
    // AttributeTable is static, not virtual, so this reads the label's own rows even when the
    // object is a check box; derived kinds have tried theirs before calling here.
    if (!ReadAttributeRow(AttributeTable(), *this, name, value)) InheritType::SetAttribute(name, value);
  }

  // Base attributes are written first, so a check box emits those of its base kind, then the
  // "Label" group, then its own.
  void WriteAttributes(AttributeSink& sink) const override {
    InheritType::WriteAttributes(sink);
    WriteAttributeRows(u"Label", AttributeTable(), *this, sink);
  }

  // The text attributes, the same on a control and on a box.
  static std::span<const AttributeRow<LabelTemplate>> AttributeTable() {
    using L = LabelTemplate;
    using S = AttributeSink;
    using V = const std::u16string&;
    using N = std::u16string_view;
    // The lambdas capture nothing and receive the object as an argument, so one static table
    // serves all instances and the returned span stays valid. The writers emit the stored fields:
    // "text" gives text_ and not GetText(), which keeps a language string from being written out
    // as a literal text.
    static constexpr AttributeRow<LabelTemplate> kRows[] = {
        {u"text", u"text", u"", [](L& l, V v) { l.SetText(v); }, [](const L& l, N n, S& s) { s.Text(n, l.text_); },
         u"The text."},
        {u"textid", u"string id", u"", [](L& l, V v) { l.SetTextId(v); },
         [](const L& l, N n, S& s) { s.Text(n, l.text_id_); },
         u"Language string shown when text is empty, looked up each time."},
        {u"font", u"font id", u"",
         [](L& l, V v) {
           // The font enters the measured width and height, so a repaint alone would leave an
           // automatic size out of date.
           l.font_id_ = v;
           l.Arrange();
         },
         [](const L& l, N n, S& s) { s.Text(n, l.font_id_); }, u"Font of the text."},
        {u"align", u"words", u"left top", [](L& l, V v) { l.SetTextStyle(ApplyLabelAlign(l.text_style_, v)); },
         [](const L& l, N n, S& s) { s.Text(n, DescribeTextAlign(l.text_style_)); },
         u"Words left, center, right, top, vcenter, bottom anywhere in the value (\"vcenter\" also holds "
         u"\"center\"), applied in that order."},
        {u"endellipsis", u"bool", u"true",
         [](L& l, V v) {
           if (attr::ReadBool(v)) l.text_style_ |= kTextEndEllipsis;
           else l.text_style_ &= ~static_cast<unsigned>(kTextEndEllipsis);
         },
         [](const L& l, N n, S& s) { s.Bool(n, (l.text_style_ & kTextEndEllipsis) != 0); },
         u"A cut line ends in an ellipsis."},
        {u"singleline", u"bool", u"true",
         [](L& l, V v) {
           // Kept in its own field because text_style_ can be replaced as a whole by SetTextStyle.
           // The measurer needs it as well, hence the new layout.
           l.single_line_ = attr::ReadBool(v);
           l.Arrange();
         },
         [](const L& l, N n, S& s) { s.Bool(n, l.single_line_); }, u"One line; when false the text wraps."},
        {u"linelimit", u"bool", u"false",
         [](L& l, V v) {
           // Affects painting only, and only while single_line_ is false; the measurer isn't told
           // about it.
           l.line_limit_ = attr::ReadBool(v);
           l.Invalidate();
         },
         [](const L& l, N n, S& s) { s.Bool(n, l.line_limit_); },
         u"Wrapped text shows only whole lines."},
        {u"textpadding", u"rect", u"0,0,0,0",
         [](L& l, V v) {
           l.text_padding_ = attr::ReadRect(v);
           l.Arrange();
         },
         [](const L& l, N n, S& s) { s.Rect(n, l.text_padding_); }, u"Space between the edges and the text."},
        TextColorRow<kControlStateNormal>(u"normaltextcolor", GlobalManager::kDefaultTextColor,
                                          u"Text colour; by default the theme's default text colour."),
        TextColorRow<kControlStateHot>(u"hottextcolor", u"", u"Text colour while hot; turns the hot fade on."),
        TextColorRow<kControlStatePushed>(u"pushedtextcolor", u"",
                                          u"Text colour while pressed; without it the hot one, else the normal one."),
        TextColorRow<kControlStateDisabled>(u"disabledtextcolor", GlobalManager::kDefaultDisabledTextColor,
                                            u"Text colour while disabled; by default the theme's default disabled "
                                            u"text colour."),
    };
    return kRows;
  }

  // The padding is taken off the width offered to the text and added back to the result. With
  // padding 4,2,4,2 and 100 available, the text is measured against 92; if it comes out as 60 by
  // 16, the answer is 68 by 20. The result isn't cut down to the available size.
  UiSize EstimateContentSize(UiSize available) override {
    const UiRect& p = text_padding_;
    int limit = available.cx - p.left - p.right;
    // When the padding uses up the whole width, the limit passed is 0 and not a negative number: 6
    // available with 4 on each side gives -2, so 0.
    UiSize text = TextMeasurerOf(this)->MeasureText(GetText(), font_id_, limit > 0 ? limit : 0, single_line_);
    UiSize size{text.cx + p.left + p.right, text.cy + p.top + p.bottom};
    if constexpr (std::is_base_of_v<Box, InheritType>) {
      // A label box is as large as its text or its children, whichever is larger.
      UiSize children = InheritType::EstimateContentSize(available);
      // Each axis is compared separately: text of 68 by 20 and children of 80 by 10 give 80 by 20.
      // The children are estimated with the full available size, as the text padding doesn't apply
      // to them.
      size.cx = std::max(size.cx, children.cx);
      size.cy = std::max(size.cy, children.cy);
    }
    return size;
  }

 protected:
  // The state is a template parameter so that the lambdas can use it without a capture; as a
  // function argument it would have to be captured.
  template <ControlStateType State>
  static constexpr AttributeRow<LabelTemplate> TextColorRow(std::u16string_view name, std::u16string_view default_value,
                                                            std::u16string_view doc) {
    return {name, u"colour", default_value,
            [](LabelTemplate& l, const std::u16string& v) { l.SetStateTextColor(State, v); },
            [](const LabelTemplate& l, std::u16string_view n, AttributeSink& s) { s.Text(n, l.text_colors_[State]); },
            doc};
  }

  // The flags the text is painted with: "singleline" replaces the align words'
  // single-line flag, and a multi-line text wraps.
  unsigned PaintTextStyle() const {
    // Clears the three line flags before setting them again from the two fields, so whatever
    // text_style_ holds for them has no effect. A line limit on a single line is dropped:
    // single_line_ and line_limit_ both true yield just the single-line flag, while wrapped text
    // with a limit gets word break and line limit.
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
    // Being disabled takes precedence over the stored state, so a control disabled while hot is
    // painted in the disabled colour.
    ControlStateType state = this->IsEnabled() ? this->GetState() : kControlStateDisabled;
    uint32_t color = Control::ResolveColor(PaintTextColorName(state));
    // While the hot fade runs the text colour moves from normal to hot with it.
    const int level = this->GetHotAlpha();
    // At 0 and 255 the colour already resolved for the state is used as it is. Pushed and disabled
    // never blend.
    if ((state == kControlStateNormal || state == kControlStateHot) && level > 0 && level < 255) {
      uint32_t normal = Control::ResolveColor(PaintTextColorName(kControlStateNormal));
      uint32_t hot = Control::ResolveColor(PaintTextColorName(kControlStateHot));
      color = 0;
      // Blends each of the four bytes on its own, so no channel carries into the next: the weights
      // add up to 255 and the quotient stays within 255. With normal 0, hot 255 and level 51 a
      // byte becomes 255 * 51 / 255 = 51. Equal end colours come out unchanged, so a selected text
      // colour that replaces both stays steady during the fade.
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t a = (normal >> shift) & 0xFF, b = (hot >> shift) & 0xFF;
        color |= ((a * (255 - level) + b * level) / 255) << shift;
      }
    }
    ctx.DrawText(rc, text, color, font_id_, PaintTextStyle());
  }

  // Hook for kinds that choose another colour. PaintText asks it for both ends of the fade too, so
  // an override has to answer for the normal and hot states as well as the current one.
  virtual std::u16string PaintTextColorName(ControlStateType state) const { return GetPaintStateTextColor(state); }

  // Protected because the button's constructor replaces it.
  unsigned text_style_ = kTextLeft | kTextTop | kTextEndEllipsis | kTextSingleLine;

 private:
  // Empty means that the string of text_id_ is shown instead.
  std::u16string text_;
  std::u16string text_id_;
  std::u16string font_id_;
  bool single_line_ = true;
  bool line_limit_ = false;
  UiRect text_padding_;
  // Colour names indexed by ControlStateType, with empty meaning unset. They are resolved at each
  // paint, not when stored.
  std::array<std::u16string, 4> text_colors_;
};

// Adds no attributes of its own, so attribute calls go straight to the label's methods.
template <typename InheritType = Control>
class ButtonTemplate : public LabelTemplate<InheritType> {
 public:
  // Runs after the label's constructor and overwrites its left and top default; an "align"
  // attribute read later starts from these flags.
  ButtonTemplate() { this->text_style_ = kTextCenter | kTextVCenter | kTextEndEllipsis | kTextSingleLine; }

  std::u16string GetType() const override {
    return std::is_base_of_v<Box, InheritType> ? u"ButtonBox" : u"Button";
  }
  bool IsButtonLike() const override { return true; }

  // Raises the click event, as a full click of the left button does.
  bool Activate() override {
    // A hidden or disabled button raises nothing and reports false. After the event the method
    // returns a constant without touching the object, which the click handler may have destroyed.
    if (!this->IsVisible() || !this->IsEnabled()) return false;
    this->SendEvent(kEventClick);
    return true;
  }

  // The pushed state is read before the base handles the message, because the base may change it
  // on release. Releasing outside the control therefore raises no click, even after a press
  // inside. The two key codes activate without any pushed state. Activate is virtual, so a check
  // box toggles and an option selects from here.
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

// While selected, the selected colours and images replace the status painting of the base instead
// of being laid over it.
template <typename InheritType = Control>
class CheckBoxTemplate : public ButtonTemplate<InheritType> {
 public:
  std::u16string GetType() const override {
    return std::is_base_of_v<Box, InheritType> ? u"CheckBoxBox" : u"CheckBox";
  }

  bool IsSelected() const { return selected_; }
  // Changes the selection; raises "select" or "unselect" when asked to.
  virtual void Selected(bool selected, bool trigger_event = true) {
    // Setting the current value again is silent, which keeps handlers from seeing duplicate
    // events.
    if (selected_ == selected) return;
    // Stored before the notice and the event, so a handler that calls IsSelected sees the new
    // value.
    selected_ = selected;
    this->Invalidate();
    if (Window* w = this->GetWindow()) w->NotifyControlStateChanged(this);
    // Has to stay the last step: a handler may destroy the control.
    if (trigger_event) this->SendEvent(selected ? kEventSelect : kEventUnSelect);
  }

  // Raises "select" or "unselect" first and the click second, so a click handler finds the
  // selection already changed.
  bool Activate() override {
    if (!this->IsVisible() || !this->IsEnabled()) return false;
    auto alive = this->GetWeakFlag();
    Selected(!selected_, true);
    // The selection did change, so the activation counts as done even though the control is gone.
    if (alive.expired()) return true;
    // The button tests visibility and enabling again: if a select handler hid or disabled the
    // control, no click follows and the result is false.
    return ButtonTemplate<InheritType>::Activate();
  }

  void SetAttribute(const std::u16string& name, const std::u16string& value) override {
    if (!ReadAttributeRow(AttributeTable(), *this, name, value)) ButtonTemplate<InheritType>::SetAttribute(name, value);
  }

  void WriteAttributes(AttributeSink& sink) const override {
    ButtonTemplate<InheritType>::WriteAttributes(sink);
    WriteAttributeRows(u"CheckBox", AttributeTable(), *this, sink);
  }

  // The selection and what a selected control looks like.
  static std::span<const AttributeRow<CheckBoxTemplate>> AttributeTable() {
    using C = CheckBoxTemplate;
    // The "selected" row calls the virtual Selected, so on an option it also deselects the rest of
    // the group, provided that the group and the window are already set when the attribute is
    // read.
    static constexpr AttributeRow<CheckBoxTemplate> kRows[] = {
        {u"selected", u"bool", u"false", [](C& c, const std::u16string& v) { c.Selected(attr::ReadBool(v), true); },
         [](const C& c, std::u16string_view n, AttributeSink& s) { s.Bool(n, c.selected_); },
         u"Selected; raises the select event when read."},
        SelectedImageRow<kControlStateNormal>(u"selectednormalimage"),
        SelectedImageRow<kControlStateHot>(u"selectedhotimage"),
        SelectedImageRow<kControlStatePushed>(u"selectedpushedimage"),
        SelectedImageRow<kControlStateDisabled>(u"selecteddisabledimage"),
        SelectedForeImageRow<kControlStateNormal>(u"selectedforenormalimage"),
        SelectedForeImageRow<kControlStateHot>(u"selectedforehotimage"),
        SelectedForeImageRow<kControlStatePushed>(u"selectedforepushedimage"),
        SelectedForeImageRow<kControlStateDisabled>(u"selectedforedisabledimage"),
        {u"selectedtextcolor", u"colour", u"",
         [](C& c, const std::u16string& v) {
           c.selected_text_color_ = v;
           c.Invalidate();
         },
         [](const C& c, std::u16string_view n, AttributeSink& s) { s.Text(n, c.selected_text_color_); },
         u"Text colour while selected."},
        SelectedColorRow<kControlStateNormal>(u"selectednormalcolor"),
        SelectedColorRow<kControlStateHot>(u"selectedhotcolor"),
        SelectedColorRow<kControlStatePushed>(u"selectedpushedcolor"),
        SelectedColorRow<kControlStateDisabled>(u"selecteddisabledcolor"),
    };
    return kRows;
  }

 protected:
  std::u16string PaintTextColorName(ControlStateType state) const override {
    // One colour covers all states of a selected control, disabled included; when it is empty the
    // label's fallback rules apply.
    if (selected_ && !selected_text_color_.empty()) return selected_text_color_;
    return ButtonTemplate<InheritType>::PaintTextColorName(state);
  }

  void PaintStatusColor(RenderContext& ctx) override {
    if (!selected_) return ButtonTemplate<InheritType>::PaintStatusColor(ctx);
    ControlStateType s = this->GetState();
    const std::u16string& name = selected_colors_[s].empty() ? selected_colors_[kControlStateNormal] : selected_colors_[s];
    // A colour that resolves to 0 fills nothing.
    if (uint32_t c = Control::ResolveColor(name)) ctx.FillRect(this->GetPos(), c);
  }

  void PaintStatusImage(RenderContext& ctx) override {
    if (!selected_) return ButtonTemplate<InheritType>::PaintStatusImage(ctx);
    ControlStateType s = this->GetState();
    // A pointer, because it may be redirected to the normal image when the state has none of its
    // own. With only the normal image set, a hot selected control shows that one.
    Image* img = &selected_images_[s];
    if (img->GetAttribute().image_string.empty()) img = &selected_images_[kControlStateNormal];
    if (!img->GetAttribute().image_string.empty())
      ctx.DrawImage(this->GetPos(), *img, {}, static_cast<uint8_t>(this->GetAlpha()));
    // Drawn after the main image so that it lies on top. It has no fallback: a state without its
    // own overlay shows none.
    Image& fore = selected_fore_images_[s];
    if (!fore.GetAttribute().image_string.empty())
      ctx.DrawImage(this->GetPos(), fore, {}, static_cast<uint8_t>(this->GetAlpha()));
  }

  // Protected so that an option can compare it before selecting.
  bool selected_ = false;

 private:
  // Rows of the per-state attributes of a selected control.
  template <ControlStateType State>
  static constexpr AttributeRow<CheckBoxTemplate> SelectedImageRow(std::u16string_view name) {
    return {name, u"image", u"",
            [](CheckBoxTemplate& c, const std::u16string& v) {
              c.selected_images_[State].SetImageString(v);
              c.Invalidate();
            },
            [](const CheckBoxTemplate& c, std::u16string_view n, AttributeSink& s) { s.Image(n, c.selected_images_[State]); },
            u"Image of the state while selected."};
  }
  template <ControlStateType State>
  static constexpr AttributeRow<CheckBoxTemplate> SelectedForeImageRow(std::u16string_view name) {
    return {name, u"image", u"",
            [](CheckBoxTemplate& c, const std::u16string& v) {
              c.selected_fore_images_[State].SetImageString(v);
              c.Invalidate();
            },
            [](const CheckBoxTemplate& c, std::u16string_view n, AttributeSink& s) {
              s.Image(n, c.selected_fore_images_[State]);
            },
            u"Image over it, of the state while selected."};
  }
  template <ControlStateType State>
  static constexpr AttributeRow<CheckBoxTemplate> SelectedColorRow(std::u16string_view name) {
    return {name, u"colour", u"",
            [](CheckBoxTemplate& c, const std::u16string& v) {
              c.selected_colors_[State] = v;
              c.Invalidate();
            },
            [](const CheckBoxTemplate& c, std::u16string_view n, AttributeSink& s) { s.Text(n, c.selected_colors_[State]); },
            u"Colour of the state while selected; without it the normal one's."};
  }

  // The image and colour arrays are indexed by ControlStateType; an empty image string or colour
  // name marks a state as unset.
  std::array<Image, 4> selected_images_;
  std::array<Image, 4> selected_fore_images_;
  std::u16string selected_text_color_;
  std::array<std::u16string, 4> selected_colors_;
};

// The window finds the members of a group by name and holds plain pointers to them. SetGroup,
// SetWindow and the destructor together keep that record in step, so a change of group_ or of the
// window must go through them.
template <typename InheritType = Control>
class OptionTemplate : public CheckBoxTemplate<InheritType> {
 public:
  ~OptionTemplate() override {
    // Takes the pointer out of the window's group before the object is gone; otherwise the next
    // selection in that group would reach a destroyed option.
    if (!group_.empty() && this->GetWindow()) this->GetWindow()->RemoveOptionGroup(group_, this);
  }

  std::u16string GetType() const override {
    return std::is_base_of_v<Box, InheritType> ? u"OptionBox" : u"Option";
  }

  void SetGroup(const std::u16string& group) {
    // Must come before group_ is overwritten, since the window looks the entry up by the old name.
    // Going from "a" to "b" leaves "a" and then joins "b"; an empty name only leaves. Joining
    // doesn't compare selections.
    if (Window* w = this->GetWindow(); w && !group_.empty()) w->RemoveOptionGroup(group_, this);
    group_ = group;
    if (Window* w = this->GetWindow(); w && !group_.empty()) w->AddOptionGroup(group_, this);
  }

  void SetWindow(Window* window) override {
    // The old window has to be left before the base call replaces it, after which GetWindow no
    // longer returns it. A null window only leaves the group.
    if (Window* w = this->GetWindow(); w && w != window && !group_.empty()) w->RemoveOptionGroup(group_, this);
    CheckBoxTemplate<InheritType>::SetWindow(window);
    if (window && !group_.empty()) window->AddOptionGroup(group_, this);
  }

  // Selecting an option deselects the other options of its group.
  void Selected(bool selected, bool trigger_event = true) override {
    // The base has the same test, but its early return would not stop the loop below from running
    // again.
    if (this->selected_ == selected) return;
    auto alive = this->GetWeakFlag();
    CheckBoxTemplate<InheritType>::Selected(selected, trigger_event);
    // Everything is read afresh, as a handler may have destroyed the option, changed its group or
    // taken it out of the window. Deselecting ends here, so the calls made in the loop don't start
    // loops of their own.
    if (alive.expired() || !selected || group_.empty() || !this->GetWindow()) return;
    // The others are deselected after this option's own event, so a select handler may still find
    // the previous one selected. A silent selection deselects them silently too.
    for (Control* other : this->GetWindow()->GetOptionGroup(group_)) {
      if (other == this) continue;
      // Options on a plain control and on a box are unrelated template instances, so each needs
      // its own cast; this lets one group mix both.
      if (auto* option = dynamic_cast<OptionTemplate<Control>*>(other)) option->Selected(false, trigger_event);
      else if (auto* box_option = dynamic_cast<OptionTemplate<Box>*>(other)) box_option->Selected(false, trigger_event);
    }
  }

  // A click selects; it never deselects.
  bool Activate() override {
    if (!this->IsVisible() || !this->IsEnabled()) return false;
    auto alive = this->GetWeakFlag();
    // Does nothing when the option is already selected, but the click below is still raised.
    Selected(true, true);
    if (alive.expired()) return true;
    // Goes past the check box's Activate on purpose: that one would toggle the selection just made
    // back off.
    return ButtonTemplate<InheritType>::Activate();
  }

  void SetAttribute(const std::u16string& name, const std::u16string& value) override {
    if (!ReadAttributeRow(AttributeTable(), *this, name, value)) CheckBoxTemplate<InheritType>::SetAttribute(name, value);
  }

  void WriteAttributes(AttributeSink& sink) const override {
    CheckBoxTemplate<InheritType>::WriteAttributes(sink);
    WriteAttributeRows(u"Option", AttributeTable(), *this, sink);
  }

  static std::span<const AttributeRow<OptionTemplate>> AttributeTable() {
    // The row uses SetGroup and not the field, so the window's record follows an attribute change.
    static constexpr AttributeRow<OptionTemplate> kRows[] = {
        {u"group", u"text", u"", [](OptionTemplate& o, const std::u16string& v) { o.SetGroup(v); },
         [](const OptionTemplate& o, std::u16string_view n, AttributeSink& s) { s.Text(n, o.group_); },
         u"Options of a window sharing a group: selecting one deselects the others."},
    };
    return kRows;
  }

 private:
  // Empty means that the option belongs to no group, and selecting it leaves the others alone.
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

// These declarations keep each including source file from instantiating the templates implicitly.
// One source file has to hold the matching explicit instantiation definitions, or linking can
// fail.
extern template class LabelTemplate<Control>;
extern template class LabelTemplate<Box>;
extern template class ButtonTemplate<Control>;
extern template class ButtonTemplate<Box>;
extern template class CheckBoxTemplate<Control>;
extern template class CheckBoxTemplate<Box>;
extern template class OptionTemplate<Control>;
extern template class OptionTemplate<Box>;

}  // namespace ui

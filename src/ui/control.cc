/*
 * Gives one element of a window its attributes, size, state, events and painting. Attribute text
 * reaches the fields through a static table of rows, and most setters end in Arrange, which marks
 * the ancestors for layout, or in Invalidate, which asks the window to repaint the current
 * rectangle. Mouse messages change the state first and then run the attached handlers, climbing
 * from the control to its ancestors. Two timer-driven levels from 0 to 255, one for showing and
 * hiding and one for the hot state, are stepped by HandleMessage and read again when painting.
 * Most work also runs without a window, where repaints and timers are skipped and fades jump to
 * their end.
 */
#include "ui/control.h"

#include <algorithm>

#include "base/string_util.h"
#include "skin/global_manager.h"
#include "ui/attr_read.h"
#include "ui/attribute_table.h"
#include "ui/box.h"
#include "ui/render_context.h"
#include "ui/window.h"

namespace ui {
namespace {

// The position of a word is cast to ControlStateType and back when attributes are read and
// written, so the order here must follow the enum's values.
constexpr std::array<std::u16string_view, 4> kStateNames = {u"normal", u"hot", u"pushed", u"disabled"};

// These three are indexed by their enums in the same way; a word moved or inserted here changes
// what existing skins mean.
constexpr std::array<std::u16string_view, 3> kHorAlignNames = {u"left", u"center", u"right"};
constexpr std::array<std::u16string_view, 3> kVerAlignNames = {u"top", u"center", u"bottom"};
constexpr std::array<std::u16string_view, 3> kCursorNames = {u"arrow", u"hand", u"ibeam"};

// The index of value in names, or -1: keyword attributes ignore other words.
template <size_t N>
int KeywordIndex(const std::array<std::u16string_view, N>& names, const std::u16string& value) {
  // The comparison is exact: "Center" or " center" gives -1, while "center" in the horizontal
  // names gives 1.
  for (size_t i = 0; i < N; ++i)
    if (value == names[i]) return static_cast<int>(i);
  return -1;
}

// Rows of the attributes that come once per state or per animation.
template <ControlStateType S>
void ReadStateColor(Control& c, const std::u16string& v) { c.SetStateColor(S, v); }
template <ControlStateType S>
void WriteStateColor(const Control& c, std::u16string_view n, AttributeSink& s) { s.Text(n, c.GetStateColor(S)); }
template <ControlStateType S>
void ReadStateImage(Control& c, const std::u16string& v) { c.SetStateImage(S, v); }
template <ControlStateType S>
void WriteStateImage(const Control& c, std::u16string_view n, AttributeSink& s) { s.Image(n, c.GetStateImage(S)); }
template <ControlStateType S>
void ReadForeImage(Control& c, const std::u16string& v) { c.SetForeStateImage(S, v); }
template <ControlStateType S>
void WriteForeImage(const Control& c, std::u16string_view n, AttributeSink& s) { s.Image(n, c.GetForeStateImage(S)); }
template <AnimationType A>
void ReadAnimation(Control& c, const std::u16string& v) { c.SetAnimationOn(A, attr::ReadBool(v)); }
template <AnimationType A>
void WriteAnimation(const Control& c, std::u16string_view n, AttributeSink& s) { s.Bool(n, c.IsAnimationOn(A)); }

// The state is a template argument and not a captured value, so every row gets a plain function
// address. That is what lets the whole attribute table be built as a constant.
template <ControlStateType S>
constexpr AttributeRow<Control> StateColorRow(std::u16string_view name, std::u16string_view doc) {
  return {name, u"colour", u"", &ReadStateColor<S>, &WriteStateColor<S>, doc};
}
template <ControlStateType S>
constexpr AttributeRow<Control> StateImageRow(std::u16string_view name, std::u16string_view doc) {
  return {name, u"image", u"", &ReadStateImage<S>, &WriteStateImage<S>, doc};
}
template <ControlStateType S>
constexpr AttributeRow<Control> ForeImageRow(std::u16string_view name, std::u16string_view doc) {
  return {name, u"image", u"", &ReadForeImage<S>, &WriteForeImage<S>, doc};
}
// As above, with the animation as the template argument. The "false" here is the documented
// default; SetStateColor and the two image setters turn the hot animation on by themselves.
template <AnimationType A>
constexpr AttributeRow<Control> AnimationRow(std::u16string_view name, std::u16string_view doc) {
  return {name, u"bool", u"false", &ReadAnimation<A>, &WriteAnimation<A>, doc};
}

}  // namespace

Control::Control() = default;

// The window gets the pointer while the base part is being destroyed. Derived parts are already
// gone by then, so the window can use it to drop its references but not to reach derived
// behaviour.
Control::~Control() {
  if (window_) window_->OnControlDestroyed(this);
}

// The old window is told while window_ still points to it, and the new one after window_ has
// changed, so both see a consistent control. Setting the same window again does nothing, which
// keeps it from being announced twice.
void Control::SetWindow(Window* window) {
  if (window == window_) return;
  if (window_) window_->NotifyControlRemoved(this);
  window_ = window;
  if (window_) window_->NotifyControlAdded(this);
}

// A visibility flag kept apart from visible_. The window is told of the change, but neither a
// layout nor a repaint is asked for here; that is left to the caller or the window.
void Control::SetInternVisible(bool visible) {
  if (intern_visible_ == visible) return;
  intern_visible_ = visible;
  if (window_) window_->NotifyControlStateChanged(this);
}

// Runs once. The flag is set before DoInit, so a call that comes back here during initialisation
// returns at once, and the control's own setup is finished before its children start.
void Control::Init() {
  if (inited_) return;
  inited_ = true;
  DoInit();
  InitChildren();
}

// Tests this control alone. Ignoring case covers ASCII letters only, so accented letters must
// match exactly. An empty name matches a control that has no name.
Control* Control::FindControl(const std::u16string& name, bool ignore_case) {
  if (ignore_case ? base::EqualsIgnoreASCIICase(name_, name) : name_ == name) return this;
  return nullptr;
}

// ---- Attributes -------------------------------------------------------------

std::span<const AttributeRow<Control>> Control::AttributeTable() {
  using C = Control;
  using S = AttributeSink;
  using V = const std::u16string&;
  using N = std::u16string_view;
  // Each row holds the name, the kind of value, the default as text, the reader, the writer and
  // the description. The lambdas capture nothing, so they convert to plain function pointers, and
  // being written inside a member function they may touch private fields. Readers that set a field
  // directly must ask for the repaint themselves; those that go through a setter leave it to the
  // setter.
  static constexpr AttributeRow<Control> kRows[] = {
      {u"name", u"text", u"", [](C& c, V v) { c.SetName(v); }, [](const C& c, N n, S& s) { s.Text(n, c.name_); },
       u"The name code and events find the control by."},
      {u"class", u"class names", u"", [](C& c, V v) { c.SetClass(v); },
       [](const C& c, N n, S& s) { s.Text(n, c.class_); },
       u"Space-separated classes whose attribute lists apply where \"class\" stands."},
      {u"width", u"length", u"stretch", [](C& c, V v) { c.SetFixedWidth(attr::ReadLength(v)); },
       [](const C& c, N n, S& s) { s.Length(n, c.fixed_width_); },
       u"Pixels, \"stretch\" (share the room left) or \"auto\" (the content's size)."},
      {u"height", u"length", u"stretch", [](C& c, V v) { c.SetFixedHeight(attr::ReadLength(v)); },
       [](const C& c, N n, S& s) { s.Length(n, c.fixed_height_); }, u"As width, vertically."},
      {u"minwidth", u"int", u"-1", [](C& c, V v) { c.SetMinWidth(attr::ReadInt(v)); },
       [](const C& c, N n, S& s) { s.Int(n, c.min_width_); }, u"Smallest width; negative values are ignored."},
      {u"minheight", u"int", u"-1", [](C& c, V v) { c.SetMinHeight(attr::ReadInt(v)); },
       [](const C& c, N n, S& s) { s.Int(n, c.min_height_); }, u"Smallest height; negative values are ignored."},
      {u"maxwidth", u"length", u"9999999", [](C& c, V v) { c.SetMaxWidth(attr::ReadLength(v)); },
       [](const C& c, N n, S& s) { s.Length(n, c.max_width_); }, u"Largest width; a negative value means no limit."},
      {u"maxheight", u"length", u"9999999", [](C& c, V v) { c.SetMaxHeight(attr::ReadLength(v)); },
       [](const C& c, N n, S& s) { s.Length(n, c.max_height_); }, u"Largest height; a negative value means no limit."},
      {u"margin", u"rect", u"0,0,0,0", [](C& c, V v) { c.SetMargin(attr::ReadRect(v)); },
       [](const C& c, N n, S& s) { s.Rect(n, c.margin_); }, u"Space around the control in its container."},
      {u"halign", u"left|center|right", u"left",
       [](C& c, V v) {
         if (int i = KeywordIndex(kHorAlignNames, v); i >= 0) c.SetHorAlignType(static_cast<HorAlignType>(i));
       },
       [](const C& c, N n, S& s) { s.Text(n, std::u16string(kHorAlignNames[c.halign_])); },
       u"Horizontal place in the cell; other words are ignored."},
      {u"valign", u"top|center|bottom", u"top",
       [](C& c, V v) {
         if (int i = KeywordIndex(kVerAlignNames, v); i >= 0) c.SetVerAlignType(static_cast<VerAlignType>(i));
       },
       [](const C& c, N n, S& s) { s.Text(n, std::u16string(kVerAlignNames[c.valign_])); },
       u"Vertical place in the cell; other words are ignored."},
      {u"float", u"bool", u"false", [](C& c, V v) { c.SetFloat(attr::ReadBool(v)); },
       [](const C& c, N n, S& s) { s.Bool(n, c.float_); },
       u"Placed on its own by margin and alignment, outside the row, column or grid."},
      {u"renderoffset", u"int,int", u"0,0",
       [](C& c, V v) {
         // ReadPair returns a size, so cx and cy are carried over as x and y. A repaint is
         // requested but no layout, as the control's rectangle stays where it is.
         UiSize p = attr::ReadPair(v);
         c.render_offset_ = {p.cx, p.cy};
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Pair(n, c.render_offset_.x, c.render_offset_.y); }, u"Painting offset."},
      {u"bkcolor", u"colour", u"", [](C& c, V v) { c.SetBkColor(attr::TrimLeft(v)); },
       [](const C& c, N n, S& s) { s.Text(n, c.bk_color_); }, u"Background colour (a name of the colour table)."},
      {u"bkcolor1", u"colour", u"",
       [](C& c, V v) {
         c.bk_color1_ = attr::TrimLeft(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Text(n, c.bk_color1_); },
       u"With bkcolor: a vertical gradient from bkcolor to this colour."},
      {u"bkimage", u"image", u"", [](C& c, V v) { c.SetBkImage(v); },
       [](const C& c, N n, S& s) { s.Image(n, c.bk_image_); },
       u"Background image; \"auto\" sizes take its size."},
      StateColorRow<kControlStateNormal>(u"normalcolor", u"Colour of the normal state."),
      StateColorRow<kControlStateHot>(u"hotcolor", u"Colour while the mouse is over; turns the hot fade on."),
      StateColorRow<kControlStatePushed>(u"pushedcolor", u"Colour while pressed."),
      StateColorRow<kControlStateDisabled>(u"disabledcolor", u"Colour while disabled."),
      StateImageRow<kControlStateNormal>(u"normalimage", u"Image of the normal state."),
      StateImageRow<kControlStateHot>(u"hotimage", u"Image while the mouse is over; turns the hot fade on."),
      StateImageRow<kControlStatePushed>(u"pushedimage", u"Image while pressed."),
      StateImageRow<kControlStateDisabled>(u"disabledimage", u"Image while disabled."),
      ForeImageRow<kControlStateNormal>(u"forenormalimage", u"Image over the state image, normal state."),
      ForeImageRow<kControlStateHot>(u"forehotimage", u"The same while hot; turns the hot fade on."),
      ForeImageRow<kControlStatePushed>(u"forepushedimage", u"The same while pressed."),
      ForeImageRow<kControlStateDisabled>(u"foredisabledimage", u"The same while disabled."),
      {u"bordercolor", u"colour", u"",
       [](C& c, V v) {
         c.border_color_ = v;
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Text(n, c.border_color_); }, u"Border colour."},
      {u"bordersize", u"int or rect", u"0",
       [](C& c, V v) {
         // PaintBorder prefers per-side widths over the single one, so a single number has to
         // clear them or it would not show. Order therefore matters: bordersize "1" followed by
         // leftbordersize "3" paints just a left line of 3, while the reverse order paints a whole
         // border of 1. Four numbers leave border_size_ as it was, since it is not read while a
         // side is above zero.
         if (v.find(u',') == std::u16string::npos) {
           c.border_size_ = attr::ReadInt(v);
           c.border_sizes_ = {};
         } else {
           c.border_sizes_ = attr::ReadRect(v);
         }
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Int(n, c.border_size_); },
       u"One number: the whole border's width (and no per-side lines); four: the per-side widths."},
      {u"leftbordersize", u"int", u"0",
       [](C& c, V v) {
         c.border_sizes_.left = attr::ReadInt(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Int(n, c.border_sizes_.left); }, u"Width of the left line alone."},
      {u"topbordersize", u"int", u"0",
       [](C& c, V v) {
         c.border_sizes_.top = attr::ReadInt(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Int(n, c.border_sizes_.top); }, u"Width of the top line alone."},
      {u"rightbordersize", u"int", u"0",
       [](C& c, V v) {
         c.border_sizes_.right = attr::ReadInt(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Int(n, c.border_sizes_.right); }, u"Width of the right line alone."},
      {u"bottombordersize", u"int", u"0",
       [](C& c, V v) {
         c.border_sizes_.bottom = attr::ReadInt(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Int(n, c.border_sizes_.bottom); }, u"Width of the bottom line alone."},
      {u"borderround", u"int,int", u"0,0", [](C& c, V v) { c.SetBorderRound(attr::ReadPair(v)); },
       [](const C& c, N n, S& s) { s.Pair(n, c.border_round_.cx, c.border_round_.cy); },
       u"Corner radii; rounds the whole painting, not only the border."},
      {u"alpha", u"int", u"255", [](C& c, V v) { c.SetAlpha(attr::ReadInt(v)); },
       [](const C& c, N n, S& s) { s.Int(n, c.alpha_); }, u"Opacity, 0 to 255."},
      {u"state", u"normal|hot|pushed|disabled", u"normal",
       [](C& c, V v) {
         // SetEnabled sets the state too, so an "enabled" attribute that comes after "state"
         // replaces what was chosen here.
         if (int i = KeywordIndex(kStateNames, v); i >= 0) c.SetState(static_cast<ControlStateType>(i));
       },
       [](const C& c, N n, S& s) { s.Text(n, std::u16string(kStateNames[c.state_])); },
       u"The state it starts in; other words are ignored."},
      {u"cursortype", u"arrow|hand|ibeam", u"arrow",
       [](C& c, V v) {
         if (int i = KeywordIndex(kCursorNames, v); i >= 0) c.cursor_ = static_cast<CursorType>(i);
       },
       [](const C& c, N n, S& s) { s.Text(n, std::u16string(kCursorNames[c.cursor_])); },
       u"Mouse cursor over the control; other words are ignored."},
      {u"cache", u"bool", u"false", [](C& c, V v) { c.use_cache_ = attr::ReadBool(v); },
       [](const C& c, N n, S& s) { s.Bool(n, c.use_cache_); }, u"Accepted and kept."},
      {u"visible", u"bool", u"true", [](C& c, V v) { c.SetVisible(attr::ReadBool(v)); },
       [](const C& c, N n, S& s) { s.Bool(n, c.visible_); }, u"Shown."},
      {u"fadevisible", u"bool", u"true", [](C& c, V v) { c.SetFadeVisible(attr::ReadBool(v)); },
       [](const C& c, N n, S& s) { s.Bool(n, c.visible_); },
       u"Shows or hides with the show/hide animations that are on."},
      {u"enabled", u"bool", u"true", [](C& c, V v) { c.SetEnabled(attr::ReadBool(v)); },
       [](const C& c, N n, S& s) { s.Bool(n, c.enabled_); }, u"Takes input; a disabled control shows its disabled state."},
      {u"mouse", u"bool", u"true", [](C& c, V v) { c.SetMouseEnabled(attr::ReadBool(v)); },
       [](const C& c, N n, S& s) { s.Bool(n, c.mouse_enabled_); }, u"Takes the mouse."},
      {u"keyboard", u"bool", u"true", [](C& c, V v) { c.keyboard_enabled_ = attr::ReadBool(v); },
       [](const C& c, N n, S& s) { s.Bool(n, c.keyboard_enabled_); }, u"Takes the focus on a click."},
      {u"receivepointer", u"bool", u"true", [](C& c, V v) { c.SetReceivePointerMsg(attr::ReadBool(v)); },
       [](const C& c, N n, S& s) { s.Bool(n, c.receive_pointer_); }, u"Accepted and kept."},
      {u"nofocus", u"any", u"false", [](C& c, V) { c.SetNoFocus(); },
       [](const C& c, N n, S& s) { s.Bool(n, c.no_focus_); },
       u"Never takes the focus; read by presence, whatever the value."},
      {u"menu", u"bool", u"false", [](C& c, V v) { c.menu_ = attr::ReadBool(v); },
       [](const C& c, N n, S& s) { s.Bool(n, c.menu_); }, u"Raises the context-menu event on a right click."},
      {u"tooltiptext", u"text", u"", [](C& c, V v) { c.SetToolTipText(v); },
       [](const C& c, N n, S& s) { s.Text(n, c.tooltip_text_); }, u"Tooltip; \"<n>\" is a line break."},
      {u"tooltiptextid", u"string id", u"",
       [](C& c, V v) {
         // The id is stored as it is and looked up in GetToolTipText. Attributes may be applied
         // before the control has a window, hence the check.
         c.tooltip_text_id_ = v;
         if (c.window_) c.window_->NotifyControlRenamed(&c);
       },
       [](const C& c, N n, S& s) { s.Text(n, c.tooltip_text_id_); },
       u"Language string of the tooltip when tooltiptext is empty."},
      {u"dataid", u"text", u"", [](C& c, V v) { c.SetDataID(v); },
       [](const C& c, N n, S& s) { s.Text(n, c.data_id_); }, u"Free text for the window's code."},
      AnimationRow<kAnimationAlpha>(u"fadealpha", u"Show/hide fades the opacity."),
      AnimationRow<kAnimationHot>(u"fadehot", u"The hot state fades in and out."),
      AnimationRow<kAnimationWidth>(u"fadewidth", u"Show/hide grows or shrinks the width."),
      AnimationRow<kAnimationHeight>(u"fadeheight", u"Show/hide grows or shrinks the height."),
      AnimationRow<kAnimationInoutXFromLeft>(u"fadeinoutxfromleft", u"Show/hide slides from or to the left."),
      AnimationRow<kAnimationInoutXFromRight>(u"fadeinoutxfromright", u"Show/hide slides from or to the right."),
      AnimationRow<kAnimationInoutYFromTop>(u"fadeinoutyfromtop", u"Show/hide slides from or to the top."),
      AnimationRow<kAnimationInoutYFromBottom>(u"fadeinoutyfrombottom", u"Show/hide slides from or to the bottom."),
  };
  // The rows have static storage, so the returned span stays valid for the life of the program.
  return kRows;
}

void Control::SetAttribute(const std::u16string& name, const std::u16string& value) {
  ReadAttributeRow(AttributeTable(), *this, name, value);  // unknown names are ignored
}

void Control::ApplyAttributeList(const std::u16string& list) {
  // A class or list that names itself again, directly or through others,
  // would otherwise never end.
  if (attribute_list_depth_ >= kMaxAttributeListNesting) return;
  // SetClass counts on the same counter, so a chain that alternates between lists and classes is
  // bounded as well. A list past the limit is dropped without an error, and the attributes already
  // applied stay.
  ++attribute_list_depth_;
  // The ui:: prefix is needed: inside this class the plain name finds the member function, which
  // takes no callback.
  ui::ApplyAttributeList(list, [this](const std::u16string& n, const std::u16string& v) { SetAttribute(n, v); });
  --attribute_list_depth_;
}

void Control::SetClass(const std::u16string& classes) {
  // The text is kept even when the nesting limit stops the classes from being applied, so the
  // attribute is written back as it was given.
  class_ = classes;
  // Same guard as ApplyAttributeList: a class may name classes again.
  if (attribute_list_depth_ >= kMaxAttributeListNesting) return;
  ++attribute_list_depth_;
  // The window's own classes can be offered only once the control is attached. Before that nullptr
  // is passed, and setting the window later does not apply the classes again from SetWindow.
  GlobalManager::ApplyClasses(classes, window_ ? &window_->GetClasses() : nullptr,
                              [this](const std::u16string& n, const std::u16string& v) { SetAttribute(n, v); });
  --attribute_list_depth_;
}

// Writes the rows of this table under the heading "Control". Attributes that a derived class adds
// are not in it.
void Control::WriteAttributes(AttributeSink& sink) const {
  WriteAttributeRows(u"Control", AttributeTable(), *this, sink);
}

// ---- Setters ------------------------------------------------------------------

void Control::SetFixedWidth(int width) {
  // The two keyword lengths are let through by name; any other negative number is refused and the
  // old width stays.
  if (width < 0 && width != kLengthStretch && width != kLengthAuto) return;
  if (fixed_width_ == width) return;
  fixed_width_ = width;
  Arrange();
}

void Control::SetFixedHeight(int height) {
  if (height < 0 && height != kLengthStretch && height != kLengthAuto) return;
  if (fixed_height_ == height) return;
  fixed_height_ = height;
  Arrange();
}

// Negative values are dropped and do not clear an earlier minimum; to take one away, set 0.
void Control::SetMinWidth(int w) {
  if (w < 0 || min_width_ == w) return;
  min_width_ = w;
  Arrange();
}

void Control::SetMinHeight(int h) {
  if (h < 0 || min_height_ == h) return;
  min_height_ = h;
  Arrange();
}

// Unlike the minimum, a negative value is stored, because ClampWidth reads it as no limit.
void Control::SetMaxWidth(int w) {
  if (max_width_ == w) return;
  max_width_ = w;
  Arrange();
}

void Control::SetMaxHeight(int h) {
  if (max_height_ == h) return;
  max_height_ = h;
  Arrange();
}

void Control::SetMargin(const UiRect& margin) {
  if (margin_ == margin) return;
  margin_ = margin;
  Arrange();
}

void Control::SetHorAlignType(HorAlignType a) {
  if (halign_ == a) return;
  halign_ = a;
  Arrange();
}

void Control::SetVerAlignType(VerAlignType a) {
  if (valign_ == a) return;
  valign_ = a;
  Arrange();
}

void Control::SetFloat(bool f) {
  if (float_ == f) return;
  float_ = f;
  Arrange();
}

void Control::SetBkColor(const std::u16string& color) {
  if (bk_color_ == color) return;
  bk_color_ = color;
  Invalidate();
}

void Control::SetBkImage(const std::u16string& image) {
  if (bk_image_.GetAttribute().image_string == image) return;
  bk_image_.SetImageString(image);
  // With an automatic side the image decides the size, so a new image needs a layout. With both
  // sides fixed or stretched a repaint is enough.
  if (fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto) Arrange();
  Invalidate();
}

void Control::SetStateColor(ControlStateType state, const std::u16string& color) {
  // Giving a hot colour turns the fade on, even when the colour is unchanged or empty. To have a
  // hot colour without a fade, "fadehot" must be set to false after it, since the last write
  // counts.
  if (state == kControlStateHot) animations_[kAnimationHot] = true;
  if (state_colors_[state] == color) return;
  state_colors_[state] = color;
  Invalidate();
}

void Control::SetStateImage(ControlStateType state, const std::u16string& image) {
  if (state == kControlStateHot) animations_[kAnimationHot] = true;
  state_images_[state].SetImageString(image);
  Invalidate();
}

void Control::SetForeStateImage(ControlStateType state, const std::u16string& image) {
  if (state == kControlStateHot) animations_[kAnimationHot] = true;
  fore_images_[state].SetImageString(image);
  Invalidate();
}

void Control::SetBorderRound(UiSize round) {
  border_round_ = round;
  Invalidate();
}

// The painting code casts alpha_ to eight bits. Keeping it within 0 to 255 here prevents wrapping:
// 300 becomes 255 and not 44.
void Control::SetAlpha(int alpha) {
  alpha_ = std::clamp(alpha, 0, 255);
  Invalidate();
}

// Normal and hot put the fade level straight at its end, 0 or 255, so a plain call shows no fade.
// A caller that wants one saves hot_alpha_ first, puts it back afterwards and calls StartHotFade.
// Pushed and disabled leave the level alone, as painting does not read it in those states.
void Control::SetState(ControlStateType state) {
  if (state == kControlStateNormal) hot_alpha_ = 0;
  else if (state == kControlStateHot) hot_alpha_ = 255;
  state_ = state;
  Invalidate();
}

void Control::SetVisible(bool visible) {
  // This must come before the comparison: during a hiding fade visible_ is still true, so
  // SetVisible(true) would otherwise return early and let the fade go on to hide the control.
  if (fading_visible_) StopVisibleFade();
  if (visible_ == visible) return;
  visible_ = visible;
  // visible_ is already false here, so whatever runs on the change of focus finds the control
  // hidden.
  if (!visible && window_ && IsFocused()) window_->SetFocus(nullptr);
  if (window_) window_->NotifyControlStateChanged(this);
  Arrange();
}

// Shows or hides through a fade when an animation other than the hot one is on, a window can
// supply the timer, and the request changes direction. Otherwise it takes effect at once. Asking
// again for the direction already under way therefore ends the running fade immediately.
void Control::SetFadeVisible(bool visible) {
  bool animated = false;
  for (int type = 0; type < kAnimationCount; ++type)
    if (type != kAnimationHot && animations_[type]) animated = true;
  if (!animated || !window_ || visible == (visible_ && !fade_hiding_)) {
    SetVisible(visible);
    return;
  }
  // The level is saved because SetVisible(true) resets it to 255 when it stops a running fade. A
  // control that was hiding and had reached 100 starts its way back from 100, and a hidden one
  // starts from 0.
  int level = visible_ ? fade_level_ : 0;
  SetVisible(true);  // stops a running fade; this one continues from its level
  // Without a timer nothing would step the level, so the control goes straight to the requested
  // visibility.
  if (!window_->SetTimer(this, kVisibleFadeTimerId, kFadeFrameMs)) {
    SetVisible(visible);
    return;
  }
  // visible_ is true from here on, even for a hiding fade, because Paint draws nothing for a
  // hidden control. fade_hiding_ holds the direction.
  fading_visible_ = true;
  fade_hiding_ = !visible;
  fade_level_ = level;
  Invalidate();
}

// Ends the fade without deciding visibility; the caller does that. The level returns to 255 so
// that PaintAnimated paints the control whole the next time.
void Control::StopVisibleFade() {
  fading_visible_ = false;
  fade_hiding_ = false;
  fade_level_ = 255;
  if (window_) window_->KillTimer(this, kVisibleFadeTimerId);
  Invalidate();
}

// One tick of the show or hide timer. A tick that arrives when no fade is running just stops the
// timer.
void Control::StepVisibleFade() {
  if (!fading_visible_) {
    if (window_) window_->KillTimer(this, kVisibleFadeTimerId);
    return;
  }
  // Clamping makes the end tests below exact whatever the step is. With a step of 40, for example,
  // 230 becomes 255 and not 270.
  fade_level_ = std::clamp(fade_level_ + (fade_hiding_ ? -kFadeStep : kFadeStep), 0, 255);
  Invalidate();
  // A hiding fade turns visible_ off only now, at level 0, which also gives up the focus and asks
  // for a layout. A showing fade is already visible and needs just its timer stopped.
  if (fade_hiding_ && fade_level_ == 0) {
    StopVisibleFade();
    SetVisible(false);
  } else if (!fade_hiding_ && fade_level_ == 255) {
    StopVisibleFade();
  }
}

// Starts moving hot_alpha_ from where it is towards 255 for the hot state or 0 for others. When it
// is already there, a timer left from an earlier fade is stopped.
void Control::StartHotFade() {
  int target = state_ == kControlStateHot ? 255 : 0;
  if (hot_alpha_ == target) {
    if (window_) window_->KillTimer(this, kHotFadeTimerId);
    return;
  }
  // The timer is requested only when the fade is on and there is a window. If any of the three
  // conditions fails, the level jumps to its end.
  if (!animations_[kAnimationHot] || !window_ || !window_->SetTimer(this, kHotFadeTimerId, kFadeFrameMs))
    hot_alpha_ = target;
  Invalidate();
}

void Control::StepHotFade() {
  // Only the normal and hot states fade; any other state ends the fade.
  int target = state_ == kControlStateHot ? 255 : state_ == kControlStateNormal ? 0 : hot_alpha_;
  // min and max stop the level exactly at the target, which the equality test below relies on. In
  // a pushed or disabled state the target is the level itself, so nothing moves and the timer is
  // stopped.
  if (hot_alpha_ < target) hot_alpha_ = std::min(target, hot_alpha_ + kFadeStep);
  else if (hot_alpha_ > target) hot_alpha_ = std::max(target, hot_alpha_ - kFadeStep);
  if (hot_alpha_ == target && window_) window_->KillTimer(this, kHotFadeTimerId);
  Invalidate();
}

// Resets the state on every call, so enabling a control that is already enabled drops its hot or
// pushed look.
void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  SetState(enabled ? kControlStateNormal : kControlStateDisabled);
  if (window_) window_->NotifyControlStateChanged(this);
}

// The text set directly wins. Otherwise the string is looked up at each call and not stored, so
// the result follows the string table.
std::u16string Control::GetToolTipText() const {
  if (!tooltip_text_.empty()) return tooltip_text_;
  return GlobalManager::GetString(tooltip_text_id_);
}

void Control::SetToolTipText(const std::u16string& text) {
  tooltip_text_ = text;
  // The markers are replaced when the text is set, so the getter and the attribute writer return
  // real line breaks and not "<n>".
  base::ReplaceAll(&tooltip_text_, u"<n>", u"\r\n");
  if (window_) window_->NotifyControlRenamed(this);
}

bool Control::IsFocused() const { return window_ && window_->GetFocus() == this; }

// Does nothing for a control marked as never taking the focus or one without a window. The window
// holds the focus; IsFocused compares against it.
void Control::SetFocus() {
  if (no_focus_ || !window_) return;
  window_->SetFocus(this);
}

// ---- Layout -------------------------------------------------------------------

int Control::ClampWidth(int w) const {
  // The minimum is applied last and so wins over a smaller maximum: with a maximum of 50 and a
  // minimum of 80, a width of 100 becomes 50 and then 80. Negative limits are skipped, and the
  // result is never below zero.
  if (max_width_ >= 0 && w > max_width_) w = max_width_;
  if (min_width_ >= 0 && w < min_width_) w = min_width_;
  return std::max(w, 0);
}

int Control::ClampHeight(int h) const {
  if (max_height_ >= 0 && h > max_height_) h = max_height_;
  if (min_height_ >= 0 && h < min_height_) h = min_height_;
  return std::max(h, 0);
}

// Works out the wanted size for the container. A stretch side is returned as the keyword,
// unclamped, because its size is known only when the remaining room is shared out.
UiSize Control::EstimateSize(UiSize available) {
  UiSize size{fixed_width_, fixed_height_};
  if (size.cx == kLengthAuto || size.cy == kLengthAuto) {
    // Content is measured against the fixed side when there is one.
    UiSize avail = available;
    // Content such as wrapped text depends on the width it gets. With a width of 200 and an
    // automatic height, content is measured at 200 wide and just its height is used.
    if (fixed_width_ >= 0) avail.cx = fixed_width_;
    if (fixed_height_ >= 0) avail.cy = fixed_height_;
    UiSize content = EstimateContentSize(avail);
    if (size.cx == kLengthAuto) size.cx = content.cx;
    if (size.cy == kLengthAuto) size.cy = content.cy;
  }
  if (size.cx != kLengthStretch) size.cx = ClampWidth(size.cx);
  if (size.cy != kLengthStretch) size.cy = ClampHeight(size.cy);
  return size;
}

UiSize Control::EstimateContentSize(UiSize) {
  // A plain control's content is its background image: the part it shows
  // ("source") or the whole image.
  const ImageAttribute& a = bk_image_.GetAttribute();
  if (a.image_string.empty()) return {0, 0};
  // A source rectangle gives the size without loading the image: 10,0,42,16 is 32 by 16.
  if (!ImageAttribute::IsUnset(a.source)) return {a.source.right - a.source.left, a.source.bottom - a.source.top};
  // An image that cannot be loaded counts as empty, and its information is read only after loading
  // has succeeded.
  if (!bk_image_.LoadImage(window_ ? window_->GetWindowResourcePath() : std::u16string())) return {0, 0};
  return {bk_image_.GetImageInfo()->GetWidth(), bk_image_.GetImageInfo()->GetHeight()};
}

// Takes the rectangle from layout and marks the control as arranged. A reversed side is collapsed
// to zero: left 10 and right 5 becomes left 10 and right 10, so widths and heights are never
// negative for the painting code.
void Control::SetPos(const UiRect& rc) {
  UiRect r = rc;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  rect_ = r;
  needs_arrange_ = false;
}

// Marks the layout as out of date and asks the window for an update; positions do not change
// during this call.
void Control::Arrange() {
  needs_arrange_ = true;
  // The ancestors are marked up to the root because a container's automatic size can depend on
  // this control, and a change here may move its neighbours.
  for (Box* p = parent_; p; p = p->GetParent()) p->needs_arrange_ = true;
  if (window_) window_->NeedUpdate();
}

// Covers the rectangle as it is now.
void Control::Invalidate() {
  if (window_) window_->Invalidate(rect_);
}

// ---- Events -------------------------------------------------------------------

void Control::AttachEvent(EventType type, EventCallback callback) {
  // Handlers of one type run in the order they were attached. These see just the control's own
  // events.
  events_[type].push_back(std::move(callback));
}

// These run for the control's own events and for those that climb up from its descendants.
void Control::AttachBubbledEvent(EventType type, EventCallback callback) {
  bubbled_events_[type].push_back(std::move(callback));
}

bool Control::SendEvent(EventType type, uint64_t wparam, int64_t lparam) {
  EventArgs args;
  args.type = type;
  args.wparam = wparam;
  args.lparam = lparam;
  return SendEvent(args);
}

namespace {
// Runs the handlers of one table for the event and for kEventAll; a handler
// may attach more handlers while running, so the lists are copied first. A
// handler may also delete the sender (alive) or the table's owner (owner).
bool RunHandlers(const std::map<EventType, std::vector<EventCallback>>& table, const EventArgs& args,
                 const std::weak_ptr<base::WeakFlag>& alive, const std::weak_ptr<base::WeakFlag>& owner) {
  // Handlers of the exact type run before those for kEventAll, and a false from one of them stops
  // the rest of both lists.
  for (EventType key : {args.type, kEventAll}) {
    // The table is a member of its owner, so this has to be checked before the lookup: a handler
    // of the first key may have deleted it.
    if (alive.expired() || owner.expired()) return false;
    auto it = table.find(key);
    if (it == table.end()) continue;
    std::vector<EventCallback> handlers = it->second;
    for (const EventCallback& h : handlers) {
      if (h && !h(args)) return false;
      if (alive.expired()) return false;
    }
  }
  return true;
}
}  // namespace

// The argument is a copy, so the sender can be set without changing the caller's message. The
// control's own handlers run first, then its bubbled ones, then the bubbled ones of each ancestor,
// nearest first. The sender stays the original control all the way up. A false result means that a
// handler stopped the event or that the control is gone, so a caller must not use the control on
// the strength of it.
bool Control::SendEvent(EventArgs args) {
  if (args.type == kEventNone) return true;
  args.sender = this;
  auto alive = GetWeakFlag();
  if (!RunHandlers(events_, args, alive, alive)) return false;
  if (!RunHandlers(bubbled_events_, args, alive, alive)) return false;
  for (Box* p = parent_; p; p = p->GetParent()) {
    // The control and the ancestor are watched separately, as a handler in an ancestor's table can
    // delete either.
    if (!RunHandlers(p->bubbled_events_, args, alive, p->GetWeakFlag())) return false;
    if (alive.expired()) return false;
  }
  return true;
}

void Control::HandleMessage(const EventArgs& msg) {
  switch (msg.type) {
    case kEventTimer:
      // The kit's fade timers end here and do not reach the handlers. Timers with ids below
      // kKitTimerBase go on to them as events.
      if (msg.wparam == kHotFadeTimerId) return StepHotFade();
      if (msg.wparam == kVisibleFadeTimerId) return StepVisibleFade();
      if (msg.wparam >= kKitTimerBase) return;  // a kit timer of a kind that did not take it
      break;
    case kEventMouseEnter:
      // A pushed control keeps its pushed look when the mouse comes back over it.
      if (IsClickable() && state_ != kControlStatePushed) {
        // SetState would move the level to its end, so it is saved and restored around the call.
        // If the mouse returns while the level is at 120 on the way down, the fade rises from 120
        // and does not jump to 255.
        int level = hot_alpha_;
        SetState(kControlStateHot);
        hot_alpha_ = level;
        StartHotFade();
      }
      break;
    case kEventMouseLeave:
      if (IsEnabled()) {
        int level = hot_alpha_;
        SetState(kControlStateNormal);
        hot_alpha_ = level;
        StartHotFade();
      }
      break;
    case kEventMouseButtonDown:
      if (IsClickable()) SetState(kControlStatePushed);
      break;
    case kEventMouseButtonUp:
      // Releasing inside the rectangle leaves the control hot, and outside it normal. No fade is
      // started in either case, because SetState has already put the level at its end.
      if (IsEnabled()) SetState(rect_.Contains(msg.mouse) ? kControlStateHot : kControlStateNormal);
      break;
    case kEventMouseMenu:
      if (!menu_) return;  // the context-menu event only when "menu" is on
      break;
    default:
      break;
  }
  // The state has changed before the handlers run, so they see the new one. Sending comes last
  // because a handler may delete this control.
  EventArgs args = msg;
  SendEvent(args);
}

// ---- Painting -----------------------------------------------------------------

uint32_t Control::ResolveColor(const std::u16string& name) {
  // An empty name gives 0, which the painting methods below take to mean that there is nothing to
  // draw.
  return name.empty() ? 0 : GlobalManager::GetTextColor(name);
}

// Wraps Paint for a running show or hide fade. Without one, or at level 255, it paints directly,
// and at level 0 it paints nothing.
void Control::PaintAnimated(RenderContext& ctx, const UiRect& paint) {
  if (!fading_visible_ || fade_level_ >= 255) return Paint(ctx, paint);
  if (fade_level_ <= 0) return;
  // The part still hidden: what "fadewidth"/"fadeheight" cut off and how far
  // a slide has yet to travel.
  const int w = rect_.Width(), h = rect_.Height();
  // A width of 200 at level 51 shows 200 * 51 / 255 = 40 pixels and hides 160. "fadewidth" then
  // cuts the right edge by 160, and a slide from the left starts 160 to the left of its final
  // place.
  const int hidden_w = w - w * fade_level_ / 255, hidden_h = h - h * fade_level_ / 255;
  UiRect clip = rect_;
  if (animations_[kAnimationWidth]) clip.right -= hidden_w;
  if (animations_[kAnimationHeight]) clip.bottom -= hidden_h;
  UiPoint offset;
  // If opposite directions are both on, the later line wins. Horizontal and vertical slides
  // combine into a diagonal one.
  if (animations_[kAnimationInoutXFromLeft]) offset.x = -hidden_w;
  if (animations_[kAnimationInoutXFromRight]) offset.x = hidden_w;
  if (animations_[kAnimationInoutYFromTop]) offset.y = -hidden_h;
  if (animations_[kAnimationInoutYFromBottom]) offset.y = hidden_h;
  uint8_t alpha = animations_[kAnimationAlpha] ? static_cast<uint8_t>(fade_level_) : 255;
  // The clip is set before the shifted layer, so it stays at the control's place while the content
  // slides through it. The two are removed in reverse order.
  ctx.PushClip(clip);
  ctx.PushLayer(alpha, offset);
  Paint(ctx, paint);
  ctx.PopLayer();
  ctx.PopClip();
}

// Paints from back to front: background, state, text, border. A control that merely touches the
// edge of the painted area is skipped, since the right and bottom edges are exclusive. The clip
// for rounded corners must be popped exactly once when it was pushed, or it would affect controls
// painted later.
void Control::Paint(RenderContext& ctx, const UiRect& paint) {
  if (!visible_ || alpha_ == 0) return;
  UiRect r = rect_;
  if (r.right <= paint.left || r.left >= paint.right || r.bottom <= paint.top || r.top >= paint.bottom)
    return;
  // "borderround" rounds the control's own painting, not only its border.
  const bool rounded = border_round_.cx > 0 && border_round_.cy > 0;
  if (rounded) ctx.PushRoundClip(rect_, border_round_);
  PaintBkColor(ctx);
  PaintBkImage(ctx);
  PaintStatusColor(ctx);
  PaintStatusImage(ctx);
  PaintText(ctx);
  PaintBorder(ctx);
  if (rounded) ctx.PopClip();
}

void Control::PaintBkColor(RenderContext& ctx) {
  uint32_t top = ResolveColor(bk_color_);
  // A second colour makes a gradient even when the first is empty; the gradient then starts from
  // 0, which is fully transparent.
  if (!bk_color1_.empty()) {
    ctx.FillGradient(rect_, top, ResolveColor(bk_color1_));
  } else if (top != 0) {
    ctx.FillRect(rect_, top);
  }
}

void Control::PaintBkImage(RenderContext& ctx) {
  if (!bk_image_.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, bk_image_, {}, static_cast<uint8_t>(alpha_));
}

namespace {
// argb with its opacity scaled by level (0 to 255).
uint32_t ScaleAlpha(uint32_t argb, int level) {
  // Colour 0x80336699 at level 127 has its opacity go from 128 to 128 * 127 / 255 = 63, giving
  // 0x3F336699. The red, green and blue parts are unchanged.
  uint32_t a = (argb >> 24) * static_cast<uint32_t>(std::clamp(level, 0, 255)) / 255;
  return (a << 24) | (argb & 0xFFFFFF);
}
}  // namespace

void Control::PaintStatusColor(RenderContext& ctx) {
  // Between normal and hot while the hot fade runs: the hot colour over the
  // normal one, as opaque as the fade level.
  if ((state_ == kControlStateNormal && hot_alpha_ > 0) || (state_ == kControlStateHot && hot_alpha_ < 255)) {
    // The normal colour is painted at its full strength underneath, so during the fade the hot
    // colour builds up over it and not over the bare background.
    if (uint32_t n = ResolveColor(state_colors_[kControlStateNormal])) ctx.FillRect(rect_, n);
    if (uint32_t h = ResolveColor(state_colors_[kControlStateHot]); h && hot_alpha_ > 0)
      ctx.FillRect(rect_, ScaleAlpha(h, hot_alpha_));
    return;
  }
  // Reached with the fade finished or in a pushed or disabled state. A state without a colour adds
  // nothing; it does not fall back to the normal colour, as the images do.
  uint32_t c = ResolveColor(state_colors_[state_]);
  if (c != 0) ctx.FillRect(rect_, c);
}

void Control::PaintStatusImage(RenderContext& ctx) {
  Image& hot = state_images_[kControlStateHot];
  if (((state_ == kControlStateNormal && hot_alpha_ > 0) || (state_ == kControlStateHot && hot_alpha_ < 255)) &&
      !hot.GetAttribute().image_string.empty()) {
    // The hot fade: the hot image over the normal one, as opaque as the level.
    Image& normal = state_images_[kControlStateNormal];
    if (!normal.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, normal, {}, static_cast<uint8_t>(alpha_));
    // The control's opacity and the fade level multiply: 200 at level 128 gives 200 * 128 / 255 =
    // 100.
    if (hot_alpha_ > 0) ctx.DrawImage(rect_, hot, {}, static_cast<uint8_t>(alpha_ * hot_alpha_ / 255));
    // The front image belongs to the state already entered and does not fade; it changes at once.
    Image& fore = fore_images_[state_];
    if (!fore.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, fore, {}, static_cast<uint8_t>(alpha_));
    return;
  }
  Image& img = state_images_[state_];
  // A state without its own image shows the normal one, so a skin may give just that. This also
  // serves a hot state without a hot image, which skips the fade above. Front images have no such
  // fallback.
  if (!img.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, img, {}, static_cast<uint8_t>(alpha_));
  else if (!state_images_[kControlStateNormal].GetAttribute().image_string.empty())
    ctx.DrawImage(rect_, state_images_[kControlStateNormal], {}, static_cast<uint8_t>(alpha_));
  Image& fore = fore_images_[state_];
  if (!fore.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, fore, {}, static_cast<uint8_t>(alpha_));
}

void Control::PaintBorder(RenderContext& ctx) {
  uint32_t c = ResolveColor(border_color_);
  if (c == 0) return;
  // Side widths take the place of border_size_ and corner rounding of the line; one side above
  // zero is enough for that.
  const UiRect& s = border_sizes_;
  if (s.left > 0 || s.top > 0 || s.right > 0 || s.bottom > 0) {
    // Only the per-side lines.
    if (s.left > 0) ctx.FillRect({rect_.left, rect_.top, rect_.left + s.left, rect_.bottom}, c);
    // The lines lie inside the rectangle. With a right edge at 110 and a right width of 2, the
    // line covers 108 to 110.
    if (s.top > 0) ctx.FillRect({rect_.left, rect_.top, rect_.right, rect_.top + s.top}, c);
    if (s.right > 0) ctx.FillRect({rect_.right - s.right, rect_.top, rect_.right, rect_.bottom}, c);
    if (s.bottom > 0) ctx.FillRect({rect_.left, rect_.bottom - s.bottom, rect_.right, rect_.bottom}, c);
  } else if (border_size_ > 0) {
    if (border_round_.cx > 0 || border_round_.cy > 0)
      ctx.DrawRoundRect(rect_, border_round_, border_size_, c);
    else
      ctx.DrawRect(rect_, border_size_, c);
  }
}

}  // namespace ui

#pragma once
// ui::Control, the base of every control of the kit: the attributes every
// control element of a window document accepts (size, margins, alignment,
// colours, images, border, state, behaviour, animations), its place in the
// control tree, its events and the hooks that layout and painting use.
//
// Attribute setters form a chain: a kind reads its own attribute names and
// hands every other name to its base kind's SetAttribute, ending here, where
// unknown names are ignored.
//
//   auto* c = new ui::Control;
//   c->SetAttribute(u"width", u"120");
//   c->SetAttribute(u"class", u"caption_btn");   // applies classes at this point
//
// A control belongs to at most one container (which owns it) and to at most
// one window (which it asks for invalidation, focus, capture and timers).

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/callback.h"
#include "skin/image.h"
#include "ui/attribute_table.h"
#include "ui/event.h"
#include "ui/geometry.h"

namespace ui {

class Box;
class RenderContext;
class Window;

enum ControlStateType {
  kControlStateNormal = 0,
  kControlStateHot,
  kControlStatePushed,
  kControlStateDisabled,
};

enum HorAlignType { kHorAlignLeft, kHorAlignCenter, kHorAlignRight };
enum VerAlignType { kVerAlignTop, kVerAlignCenter, kVerAlignBottom };
enum CursorType { kCursorArrow, kCursorHand, kCursorHandIbeam };

// The animations a document can switch on ("fadealpha", "fadehot", ...).
enum AnimationType {
  kAnimationAlpha = 0,
  kAnimationHot,
  kAnimationWidth,
  kAnimationHeight,
  kAnimationInoutXFromLeft,
  kAnimationInoutXFromRight,
  kAnimationInoutYFromTop,
  kAnimationInoutYFromBottom,
  kAnimationCount,
};

// Nested attribute lists (a class naming a class naming ...) stop at this depth.
inline constexpr int kMaxAttributeListNesting = 16;

class Control : public virtual base::SupportWeakCallback {
 public:
  Control();
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The kind's own name ("Control", "Label", ...).
  virtual std::u16string GetType() const { return u"Control"; }
  // The element name the control was made from; the type when made in code.
  std::u16string GetElementName() const { return element_name_.empty() ? GetType() : element_name_; }
  void SetElementName(const std::u16string& name) { element_name_ = name; }

  // ---- Tree -------------------------------------------------------------
  Window* GetWindow() const { return window_; }
  Box* GetParent() const { return parent_; }
  // Attaches the control (and, for containers, everything inside) to window.
  virtual void SetWindow(Window* window);
  void SetParent(Box* parent) { parent_ = parent; }
  virtual bool IsContainer() const { return false; }
  // Called once when the control is part of a window's tree (a child box reads
  // its document here).
  void Init();
  bool IsInited() const { return inited_; }
  // Search of this control and everything inside it, children in order before
  // the container itself. ignore_case compares names without letter case.
  virtual Control* FindControl(const std::u16string& name, bool ignore_case);

  // ---- Attributes -------------------------------------------------------
  virtual void SetAttribute(const std::u16string& name, const std::u16string& value);
  // Applies a name="value" list (classes, event attribute lists, styles).
  void ApplyAttributeList(const std::u16string& list);
  // Applies the attribute lists of space-separated class names, in order.
  void SetClass(const std::u16string& classes);
  // Writes every attribute this kind reads, as it now holds it.
  virtual void WriteAttributes(AttributeSink& sink) const;
  // The attributes every control reads.
  static std::span<const AttributeRow<Control>> AttributeTable();

  const std::u16string& GetName() const { return name_; }
  void SetName(const std::u16string& name) { name_ = name; }
  void SetDataID(const std::u16string& id) { data_id_ = id; }

  // ---- Size and place ---------------------------------------------------
  int GetFixedWidth() const { return fixed_width_; }
  int GetFixedHeight() const { return fixed_height_; }
  // Values below 0 other than kLengthStretch and kLengthAuto are ignored.
  void SetFixedWidth(int width);
  void SetFixedHeight(int height);
  int GetMinWidth() const { return min_width_; }
  int GetMinHeight() const { return min_height_; }
  int GetMaxWidth() const { return max_width_; }
  int GetMaxHeight() const { return max_height_; }
  void SetMinWidth(int w);  // negative values are ignored
  void SetMinHeight(int h);
  void SetMaxWidth(int w);  // every value is taken; a negative one means no limit
  void SetMaxHeight(int h);
  const UiRect& GetMargin() const { return margin_; }
  void SetMargin(const UiRect& margin);
  HorAlignType GetHorAlignType() const { return halign_; }
  VerAlignType GetVerAlignType() const { return valign_; }
  void SetHorAlignType(HorAlignType a);
  void SetVerAlignType(VerAlignType a);
  bool IsFloat() const { return float_; }
  void SetFloat(bool f);

  // ---- Appearance -------------------------------------------------------
  const std::u16string& GetBkColor() const { return bk_color_; }
  void SetBkColor(const std::u16string& color);
  const Image& GetBkImage() const { return bk_image_; }
  void SetBkImage(const std::u16string& image);
  const std::u16string& GetStateColor(ControlStateType state) const { return state_colors_[state]; }
  void SetStateColor(ControlStateType state, const std::u16string& color);
  const Image& GetStateImage(ControlStateType state) const { return state_images_[state]; }
  void SetStateImage(ControlStateType state, const std::u16string& image);
  const Image& GetForeStateImage(ControlStateType state) const { return fore_images_[state]; }
  void SetForeStateImage(ControlStateType state, const std::u16string& image);
  int GetBorderSize() const { return border_size_; }
  UiSize GetBorderRound() const { return border_round_; }
  void SetBorderRound(UiSize round);
  int GetAlpha() const { return alpha_; }
  void SetAlpha(int alpha);
  ControlStateType GetState() const { return state_; }
  void SetState(ControlStateType state);
  // Level of the hot fade, 0 (normal) to 255 (hot).
  int GetHotAlpha() const { return hot_alpha_; }
  CursorType GetCursorType() const { return cursor_; }

  // ---- Behaviour --------------------------------------------------------
  bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool visible);
  // Whether every container above the control is visible; containers tell
  // their children when that changes (a native child window follows it).
  bool IsInternVisible() const { return intern_visible_; }
  virtual void SetInternVisible(bool visible);
  // Shows or hides with the show/hide animations that are on ("fadealpha",
  // "fadewidth", "fadeinoutxfromleft", ...), played on a window timer; without
  // a window or timer (headless) the control is shown or hidden at once.
  void SetFadeVisible(bool visible);
  // Progress of a show/hide animation, 0 (gone) to 255 (fully shown).
  int GetFadeLevel() const { return fade_level_; }
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  bool IsMouseEnabled() const { return mouse_enabled_; }
  void SetMouseEnabled(bool e) { mouse_enabled_ = e; }
  bool IsKeyboardEnabled() const { return keyboard_enabled_; }
  void SetReceivePointerMsg(bool r) { receive_pointer_ = r; }
  bool IsNoFocus() const { return no_focus_; }
  void SetNoFocus() { no_focus_ = true; }
  bool IsContextMenuUsed() const { return menu_; }
  // The tooltip: "tooltiptext", else the language string of "tooltiptextid".
  std::u16string GetToolTipText() const;
  void SetToolTipText(const std::u16string& text);
  bool IsAnimationOn(AnimationType type) const { return animations_[type]; }
  void SetAnimationOn(AnimationType type, bool on) { animations_[type] = on; }
  bool IsFocused() const;
  void SetFocus();

  // ---- Kind hooks -------------------------------------------------------
  // What the window and its input code ask of a control without knowing its kind.
  // Clickable kinds (buttons and the kinds built on them): the window's caption
  // area does not drag the window from them.
  virtual bool IsButtonLike() const { return false; }
  // Text inputs; the caption area does not drag the window from them either.
  virtual bool IsTextInput() const { return false; }
  // A text input whose text the user may change (not read-only); the input
  // method types into the focused one while it is enabled.
  virtual bool IsEditable() const { return false; }
  // Where a text input's caret was last painted (window coordinates).
  virtual UiRect GetCaretRect() const { return {}; }
  // Sets the text of the kinds that show one (labels, edits); others ignore it.
  virtual void SetText(const std::u16string&) {}
  // Raises the click event as a full click of the left button does, for the
  // clickable kinds (false when the control is hidden, disabled or no such kind).
  virtual bool Activate() { return false; }
  // Whether the wheel over this control or anything inside it scrolls it
  // (lists, sliders).
  virtual bool TakesWheel() const { return false; }
  // A part at p (window coordinates) that is not among the children and takes
  // the mouse before them, such as a scrollable box's bars; nullptr when none.
  virtual Control* FindPartAt(UiPoint) { return nullptr; }

  // Timer ids from kKitTimerBase up are the kit's own (fades, caret blink).
  static constexpr unsigned kKitTimerBase = 0xFFFF0000u;
  static constexpr unsigned kHotFadeTimerId = kKitTimerBase + 1;
  static constexpr unsigned kVisibleFadeTimerId = kKitTimerBase + 2;
  static constexpr unsigned kFadeFrameMs = 16;
  // Level change per frame: a fade takes about ten frames.
  static constexpr int kFadeStep = 26;

  // ---- Layout -----------------------------------------------------------
  // The size the control asks for in available: per axis the fixed value, the
  // content's size for "auto" (kept within min and max), or kLengthStretch.
  UiSize EstimateSize(UiSize available);
  // The content's size, used for "auto"; nothing by default.
  virtual UiSize EstimateContentSize(UiSize available);
  // Gives the control its rectangle in window coordinates.
  virtual void SetPos(const UiRect& rc);
  const UiRect& GetPos() const { return rect_; }
  // A size-changing attribute changed: the container must arrange again.
  void Arrange();
  // A look-changing attribute changed: repaint.
  void Invalidate();
  int ClampWidth(int w) const;
  int ClampHeight(int h) const;

  // ---- Events -----------------------------------------------------------
  void AttachEvent(EventType type, EventCallback callback);
  // Handlers for events that this control or any control inside it raises.
  void AttachBubbledEvent(EventType type, EventCallback callback);
  void AttachAllEvents(EventCallback cb) { AttachEvent(kEventAll, std::move(cb)); }
  void AttachClick(EventCallback cb) { AttachEvent(kEventClick, std::move(cb)); }
  void AttachSelect(EventCallback cb) { AttachEvent(kEventSelect, std::move(cb)); }
  void AttachUnSelect(EventCallback cb) { AttachEvent(kEventUnSelect, std::move(cb)); }
  void AttachValueChange(EventCallback cb) { AttachEvent(kEventValueChange, std::move(cb)); }
  // Raises an event from this control; returns false when a handler stopped it.
  bool SendEvent(EventType type, uint64_t wparam = 0, int64_t lparam = 0);
  bool SendEvent(EventArgs args);
  // Input delivered by the window host; the control updates its state and
  // raises the matching events.
  virtual void HandleMessage(const EventArgs& msg);
  // Mouse and keyboard reach a control only while it is visible, enabled and
  // takes that input.
  bool IsClickable() const { return visible_ && enabled_ && mouse_enabled_; }

  // ---- Painting ---------------------------------------------------------
  // Paints the control into ctx, clipped to paint (window coordinates).
  virtual void Paint(RenderContext& ctx, const UiRect& paint);
  // Paint with the running show/hide animation applied (opacity, clip, slide);
  // containers paint their children through it.
  void PaintAnimated(RenderContext& ctx, const UiRect& paint);
  // Text colour names resolve through the colour table: 0 when missing.
  static uint32_t ResolveColor(const std::u16string& name);

 protected:
  virtual void DoInit() {}
  virtual void InitChildren() {}
  virtual void PaintBkColor(RenderContext& ctx);
  virtual void PaintBkImage(RenderContext& ctx);
  virtual void PaintStatusColor(RenderContext& ctx);
  virtual void PaintStatusImage(RenderContext& ctx);
  virtual void PaintText(RenderContext&) {}
  virtual void PaintBorder(RenderContext& ctx);
  // Nesting of attribute lists being applied to this control right now.
  int attribute_list_depth_ = 0;

 private:
  // Runs the hot fade from the current level towards the state's level.
  void StartHotFade();
  void StepHotFade();
  void StepVisibleFade();
  void StopVisibleFade();

  std::u16string element_name_;
  Window* window_ = nullptr;
  Box* parent_ = nullptr;
  bool inited_ = false;
  bool needs_arrange_ = true;

  std::u16string name_;
  std::u16string data_id_;
  std::u16string class_;

  int fixed_width_ = kLengthStretch;
  int fixed_height_ = kLengthStretch;
  int min_width_ = -1;
  int min_height_ = -1;
  int max_width_ = 9999999;
  int max_height_ = 9999999;
  UiRect margin_;
  HorAlignType halign_ = kHorAlignLeft;
  VerAlignType valign_ = kVerAlignTop;
  bool float_ = false;
  UiPoint render_offset_;

  std::u16string bk_color_;
  std::u16string bk_color1_;
  Image bk_image_;
  std::array<std::u16string, 4> state_colors_;
  std::array<Image, 4> state_images_;
  std::array<Image, 4> fore_images_;
  std::u16string border_color_;
  int border_size_ = 0;
  UiRect border_sizes_;
  UiSize border_round_;
  int alpha_ = 255;
  ControlStateType state_ = kControlStateNormal;
  int hot_alpha_ = 0;
  int fade_level_ = 255;
  bool fading_visible_ = false;
  bool fade_hiding_ = false;
  CursorType cursor_ = kCursorArrow;
  bool use_cache_ = false;

  bool visible_ = true;
  bool intern_visible_ = true;
  bool enabled_ = true;
  bool mouse_enabled_ = true;
  bool keyboard_enabled_ = true;
  bool receive_pointer_ = true;
  bool no_focus_ = false;
  bool menu_ = false;
  std::u16string tooltip_text_;
  std::u16string tooltip_text_id_;
  std::array<bool, kAnimationCount> animations_{};

  UiRect rect_;
  std::map<EventType, std::vector<EventCallback>> events_;
  std::map<EventType, std::vector<EventCallback>> bubbled_events_;
};

}  // namespace ui

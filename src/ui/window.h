#pragma once
// ui::Window, the headless core of a kit window: the settings of a window
// document's "Window" root, the window's class table and skin folder, its
// control tree, and the services controls ask of their window (invalidation,
// layout, focus, capture, timers, text measuring, option groups).
//
// The window host derives the real windows from it and overrides the window
// operations (Resize, Close, Minimize, ...); here they only record the request,
// which is what the tests and the skin author's tool need.
//
//   class LoginWindow : public ui::Window {
//     std::u16string GetSkinFolder() override { return u"cef"; }
//     std::u16string GetSkinFile() override { return u"cef.xml"; }
//   };
//   LoginWindow w;
//   if (!w.CreateFromDocument()) { ... }   // the failure message was shown

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/callback.h"
#include "skin/global_manager.h"
#include "skin/image.h"
#include "ui/geometry.h"
#include "ui/window_message.h"

namespace ui {

class Control;
class ControlObserver;
class IUIMessageFilter;
class TextMeasurer;

// Shows a skin failure to the user ("Failed to load xml file cef/basic.xml",
// caption "Skin"). The GTK layer routes it to ui::MessageBox; the default
// writes "Skin: <text>" to standard error.
using SkinMessageHandler = std::function<void(const std::u16string& text, const std::u16string& caption)>;
void SetSkinMessageHandler(SkinMessageHandler handler);
void ShowSkinMessage(const std::u16string& text, const std::u16string& caption);

class Window : public base::SupportWeakCallback {
 public:
  Window();
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The native window's handle (browser views go in it); none headless.
  virtual WindowHandle GetHWND() const { return nullptr; }

  // ---- Overridable parts of a window ----------------------------------------
  // The window's folder inside the theme directory and its document there.
  virtual std::u16string GetSkinFolder() { return {}; }
  virtual std::u16string GetSkinFile() { return {}; }
  // Gets the element names the kit does not know; nothing by default.
  virtual Control* CreateControl(const std::u16string& name);
  // Runs once the document's controls are in place.
  virtual void InitWindow() {}

  // Builds the window from its document: reads it, wraps the root in the
  // shadow container when the shadow is attached, gives the root to the
  // window, runs InitWindow, sizes an "auto" root and binds the "closebtn",
  // "minbtn", "maxbtn" and "restorebtn" buttons. False (after the failure
  // message) when the document cannot be read.
  bool CreateFromDocument();

  // ---- Skin ----------------------------------------------------------------
  // The skin folder, always ending in '/' unless empty.
  const std::u16string& GetWindowResourcePath() const { return resource_path_; }
  void SetWindowResourcePath(const std::u16string& folder);
  // Window classes ("Class" elements of the document).
  void AddClass(const std::u16string& name, const std::u16string& attribute_list);
  std::u16string GetClassAttributes(const std::u16string& name) const;
  const ClassTable& GetClasses() const { return classes_; }

  // ---- "Window" root attributes --------------------------------------------
  void SetAttribute(const std::u16string& name, const std::u16string& value);
  UiSize GetSize() const { return size_; }
  const UiRect& GetCaptionRect() const { return caption_; }
  const UiRect& GetSizeBox() const { return size_box_; }
  UiSize GetRoundCorner() const { return round_corner_; }
  UiSize GetMinInfo() const { return min_info_; }
  UiSize GetMaxInfo() const { return max_info_; }
  bool IsShadowAttached() const { return shadow_attached_; }
  const UiRect& GetShadowCorner() const { return shadow_corner_; }
  const Image& GetShadowImage() const { return shadow_image_; }
  const std::u16string& GetShadowImageString() const { return shadow_image_.GetAttribute().image_string; }
  bool IsUseDefaultShadowImage() const { return !custom_shadow_image_; }
  const UiRect& GetAlphaFixCorner() const { return alpha_fix_corner_; }

  // ---- Controls ------------------------------------------------------------
  // Takes ownership of root, attaches it and initialises its tree.
  void AttachRoot(Control* root);
  Control* GetRoot() const { return root_.get(); }
  // The control of that exact name in the window; nullptr when there is none.
  Control* FindControl(const std::u16string& name) const;
  // Arranges the root in the window's client area.
  void ArrangeRoot();
  void OnControlDestroyed(Control* control);
  // The observer of the window's controls (control_observer.h), or nullptr;
  // not owned. Controls report through the Notify calls.
  void SetControlObserver(ControlObserver* observer) { control_observer_ = observer; }
  ControlObserver* GetControlObserver() const { return control_observer_; }
  void NotifyControlAdded(Control* control);
  void NotifyControlRemoved(Control* control);
  void NotifyControlRenamed(Control* control);
  void NotifyControlStateChanged(Control* control);

  // Options sharing a group name: selecting one deselects the others.
  void AddOptionGroup(const std::u16string& group, Control* option);
  void RemoveOptionGroup(const std::u16string& group, Control* option);
  std::vector<Control*> GetOptionGroup(const std::u16string& group) const;

  // ---- Services for controls -------------------------------------------------
  virtual void Invalidate(const UiRect& rc);
  virtual void NeedUpdate() { needs_update_ = true; }
  bool IsUpdateNeeded() const { return needs_update_; }
  virtual void SetFocus(Control* control);
  Control* GetFocus() const { return focus_; }
  virtual void SetCapture(Control* control) { capture_ = control; }
  virtual void ReleaseCapture() { capture_ = nullptr; }
  Control* GetCapture() const { return capture_; }
  // Filters that see the window's messages before the kit (message_filter.h);
  // the headless core has no messages and keeps none.
  virtual void AddMessageFilter(IUIMessageFilter*) {}
  virtual void RemoveMessageFilter(IUIMessageFilter*) {}
  // True while the window holds the mouse capture.
  virtual bool IsCaptured() const { return capture_ != nullptr; }
  // True when this window is the one on top at the screen point; client gets
  // the point in its client coordinates. Headless: never.
  virtual bool ClientPointUnder(UiPoint /*screen*/, UiPoint* /*client*/) const { return false; }
  // The mouse position in client coordinates; false when unknown.
  virtual bool GetCursorClientPos(UiPoint* /*client*/) const { return false; }
  // What the window does with a message nobody handled (the window class's
  // default: for WM_SETCURSOR, show the cursor last set on the window).
  virtual LRESULT DefWindowProc(UINT /*msg*/, WPARAM /*wparam*/, LPARAM /*lparam*/) { return 0; }
  // Control timers: every elapse_ms the host hands the control a kEventTimer
  // message with the id in wparam until KillTimer. Setting an id again restarts
  // it. The headless core has no clock: SetTimer returns false, and animations
  // then show their final state at once. A destroyed control's timers end.
  virtual bool SetTimer(Control*, unsigned /*id*/, unsigned /*elapse_ms*/) { return false; }
  virtual void KillTimer(Control*, unsigned /*id*/) {}
  virtual void KillTimers(Control*) {}
  TextMeasurer* GetTextMeasurer() const;
  // Controls that the window's child boxes have made from their documents.
  size_t child_box_controls = 0;
  void SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer);

  // ---- Window operations (the host does them; recorded here) -----------------
  virtual void Resize(int width, int height);
  virtual void SetTitle(const std::u16string& title) { title_ = title; }
  const std::u16string& GetTitle() const { return title_; }
  virtual void Close();
  virtual void Minimize() { minimized_ = true; }
  virtual void Maximize() {
    maximized_ = true;
    minimized_ = false;
  }
  virtual void Restore() {
    maximized_ = false;
    minimized_ = false;
  }
  bool IsClosed() const { return closed_; }
  bool IsMinimized() const { return minimized_; }
  bool IsMaximized() const { return maximized_; }
  // The work area of the window's monitor, for "heightpercent".
  virtual UiRect GetMonitorWorkArea() const { return work_area_; }
  void SetMonitorWorkArea(const UiRect& rc) { work_area_ = rc; }

 private:
  void BindSystemButtons();
  UiSize AddShadowBand(UiSize size, bool only_non_zero) const;

  std::u16string resource_path_;
  ClassTable classes_;
  std::unique_ptr<Control> root_;
  std::map<std::u16string, std::vector<Control*>> option_groups_;
  std::unique_ptr<TextMeasurer> text_measurer_;
  ControlObserver* control_observer_ = nullptr;
  Control* focus_ = nullptr;
  Control* capture_ = nullptr;
  bool needs_update_ = false;
  UiRect dirty_;

  UiSize size_;
  UiRect caption_;
  UiRect size_box_;
  UiSize round_corner_;
  UiSize min_info_;
  UiSize max_info_;
  bool shadow_attached_ = true;
  bool custom_shadow_image_ = false;
  Image shadow_image_;
  UiRect shadow_corner_{14, 14, 14, 14};
  UiRect alpha_fix_corner_;
  std::u16string title_;
  UiRect work_area_{0, 0, 1920, 1040};
  bool closed_ = false;
  bool minimized_ = false;
  bool maximized_ = false;
};

}  // namespace ui

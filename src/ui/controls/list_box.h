#pragma once
// Scrollable containers: ScrollableBox (the scroll bars and the view offset),
// ListBox with its row, column and grid layouts, VirtualListBox (items made on
// demand), TreeView, and the list items ListContainerElement and TreeNode.
//
// A scrollable box makes its own bars on "vscrollbar"/"hscrollbar" (or a
// style list); they start hidden with range 0, belong to the box and take the
// classes "vscrollbar" and "hscrollbar", so a theme styles every list's bars
// with two global classes.

#include <functional>
#include <memory>
#include <string>

#include "ui/box.h"
#include "ui/controls/label.h"
#include "ui/controls/scroll_bar.h"

namespace ui {

class ScrollableBox : public Box {
 public:
  explicit ScrollableBox(std::unique_ptr<Layout> layout = nullptr);
  ~ScrollableBox() override;

  ScrollBar* GetVerticalScrollBar() const { return vbar_.get(); }
  ScrollBar* GetHorizontalScrollBar() const { return hbar_.get(); }
  // Makes or removes the bars.
  void EnableScrollBar(bool vertical, bool horizontal);
  UiSize GetScrollPos() const { return scroll_pos_; }
  void SetScrollPos(UiSize pos);
  UiSize GetScrollRange() const { return scroll_range_; }

  void SetWindow(Window* window) override;
  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<ScrollableBox>> AttributeTable();
  void SetPos(const UiRect& rc) override;
  void HandleMessage(const EventArgs& msg) override;
  void Paint(RenderContext& ctx, const UiRect& paint) override;
  bool TakesWheel() const override { return true; }
  // The visible bars take the mouse before the children.
  Control* FindPartAt(UiPoint p) override;

 private:
  std::unique_ptr<ScrollBar> MakeScrollBar(bool horizontal);

  std::unique_ptr<ScrollBar> vbar_;
  std::unique_ptr<ScrollBar> hbar_;
  UiRect scrollbar_padding_;
  int vscroll_unit_ = 30;
  int hscroll_unit_ = 30;
  bool scrollbar_float_ = true;
  bool hold_end_ = false;
  bool default_display_scrollbar_ = true;
  UiSize scroll_pos_;
  UiSize scroll_range_;
};

class ListBox : public ScrollableBox {
 public:
  explicit ListBox(std::unique_ptr<Layout> layout = nullptr, std::u16string type = u"ListBox")
      : ScrollableBox(std::move(layout)), type_(std::move(type)) {}
  std::u16string GetType() const override { return type_; }

  int GetCurSel() const { return cur_sel_; }
  // Selects the item at index (a list item is selected as an option); -1 clears.
  virtual bool SelectItem(int index);

  bool AddAt(Control* control, size_t index) override;
  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<ListBox>> AttributeTable();
  void HandleMessage(const EventArgs& msg) override;

 private:
  std::u16string type_;
  bool scroll_select_ = false;
  int cur_sel_ = -1;
};

// A list whose items exist only for the rows in view: the provider says how
// many there are and fills an item for a row when it comes into view.
class VirtualListBox : public ListBox {
 public:
  struct Provider {
    virtual ~Provider() = default;
    virtual Control* CreateElement() = 0;
    virtual void FillElement(Control* element, int index) = 0;
    virtual int GetElementCount() = 0;
  };
  VirtualListBox() : ListBox(std::make_unique<VLayout>(), u"VirtualListBox") {}
  void SetDataProvider(Provider* provider) { provider_ = provider; }
  void SetElementHeight(int height) { element_height_ = height > 0 ? height : 1; }
  // Makes enough items to fill the view and fills them from the first row in view.
  void Refresh();
  int GetTopIndex() const;

 private:
  Provider* provider_ = nullptr;
  int element_height_ = 30;
};

class ListContainerElement : public OptionTemplate<Box> {
 public:
  ListContainerElement();
  std::u16string GetType() const override { return u"ListContainerElement"; }
  ListBox* GetOwner() const;
  int GetIndex() const;
  void Selected(bool selected, bool trigger_event = true) override;
};

class TreeView;

class TreeNode : public ListContainerElement {
 public:
  ~TreeNode() override;
  std::u16string GetType() const override { return u"TreeNode"; }
  // Nodes of a tree view: a node's children are nodes of the next level.
  bool AddChildNode(TreeNode* node);

 private:
  friend class TreeView;
  TreeNode* parent_node_ = nullptr;
  std::vector<TreeNode*> children_;
  int depth_ = 0;
};

class TreeView : public ListBox {
 public:
  TreeView() : ListBox(std::make_unique<VLayout>(), u"TreeView") {}
  int GetIndent() const { return indent_; }
  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<TreeView>> AttributeTable();

 private:
  int indent_ = 0;
};

}  // namespace ui

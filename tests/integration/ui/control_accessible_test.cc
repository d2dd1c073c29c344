// The kit's controls as a screen reader sees them through ATK: role, name,
// description, text, the click action, and objects that outlive their
// control or their window (a reader still holds them) without harm.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "integration/ui/window_test_util.h"
#include "ui/box.h"
#include "ui/control.h"
#include "ui/controls/label.h"
#include "ui/gtk/control_accessible.h"

namespace ui::test {
namespace {

constexpr char kDocument[] = R"(<Window shadowattached="false" size="300,100" caption="0,0,0,30">
  <HBox name="row">
    <Label name="title" text="标题" width="auto"/>
    <Control width="20"/>
    <Button name="ok" width="40" height="30" tooltiptext="确定"/>
    <Button name="named" width="60" height="30" text="删除" tooltiptext="删除这一项"/>
    <CheckBox name="check" width="30" height="30" text="记住我"/>
    <RichEdit name="password" width="80" height="30" password="true" text="secret" tooltiptext="密码"/>
  </HBox>
</Window>)";

class AccessibleWindow : public WindowImplBase {
 public:
  std::u16string GetSkinFolder() override { return u"test"; }
  std::u16string GetSkinFile() override { return u"accessible.xml"; }
};

struct AtkRef {
  AtkObject* p = nullptr;
  explicit AtkRef(AtkObject* object) : p(object) {}
  ~AtkRef() {
    if (p) g_object_unref(p);
  }
  AtkRef(const AtkRef&) = delete;
  AtkRef& operator=(const AtkRef&) = delete;
};

bool HasState(AtkObject* object, AtkStateType state) {
  AtkStateSet* set = atk_object_ref_state_set(object);
  const bool has = atk_state_set_contains_state(set, state);
  g_object_unref(set);
  return has;
}

std::string Text(AtkObject* object) {
  gchar* text = atk_text_get_text(ATK_TEXT(object), 0, -1);
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

class ControlAccessibleTest : public WindowTest {
 protected:
  void SetUp() override {
    WriteDocument("accessible.xml", kDocument);
    w_ = new AccessibleWindow;
    handle_ = w_->Create(nullptr, u"可访问", 0, 0, false);
    ASSERT_NE(handle_, nullptr);
    w_->SetPos({100, 100, 400, 200}, false, SWP_NOZORDER);
    w_->ShowWindow(true, true);
    RunUntil([&] { return gtk_widget_get_mapped(w_->GetGtkWindow()); });
    window_accessible_ = gtk_widget_get_accessible(w_->GetGtkWindow());
  }
  void TearDown() override {
    if (WindowImplBase::FromHandle(handle_)) {
      w_->Close(1);
      RunUntil([&] { return !WindowImplBase::FromHandle(handle_); });
    }
  }
  // The names of the window's accessible children, native ones included.
  std::vector<std::string> ChildNames() {
    std::vector<std::string> names;
    for (int i = 0; i < atk_object_get_n_accessible_children(window_accessible_); ++i) {
      AtkRef child(atk_object_ref_accessible_child(window_accessible_, i));
      names.push_back(child.p ? (atk_object_get_name(child.p) ? atk_object_get_name(child.p) : "") : "(null)");
    }
    return names;
  }
  Box* Row() { return dynamic_cast<Box*>(w_->FindControl(u"row")); }

  AccessibleWindow* w_ = nullptr;
  WindowHandle handle_ = nullptr;
  AtkObject* window_accessible_ = nullptr;
};

TEST_F(ControlAccessibleTest, EachShownKindHasItsRoleNameDescriptionAndText) {
  struct Case {
    const char16_t* control;
    AtkRole role;
    const char* name;
    const char* description;
    const char* text;
  } cases[] = {
      {u"title", ATK_ROLE_LABEL, "标题", "", "标题"},
      // An image button is named by its tooltip.
      {u"ok", ATK_ROLE_PUSH_BUTTON, "确定", "", ""},
      {u"named", ATK_ROLE_PUSH_BUTTON, "删除", "删除这一项", "删除"},
      {u"check", ATK_ROLE_CHECK_BOX, "记住我", "", "记住我"},
      // A password edit never hands out its text.
      {u"password", ATK_ROLE_PASSWORD_TEXT, "密码", "", "●●●●●●"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::UTF16ToUTF8(c.control));
    AtkRef object(RefControlAccessible(w_->FindControl(c.control)));
    ASSERT_NE(object.p, nullptr);
    EXPECT_EQ(atk_object_get_role(object.p), c.role);
    EXPECT_STREQ(atk_object_get_name(object.p), c.name);
    const char* description = atk_object_get_description(object.p);
    EXPECT_STREQ(description ? description : "", c.description);
    EXPECT_EQ(Text(object.p), c.text);
    EXPECT_EQ(atk_object_get_parent(object.p), window_accessible_);
    EXPECT_TRUE(HasState(object.p, ATK_STATE_VISIBLE));
    EXPECT_TRUE(HasState(object.p, ATK_STATE_SHOWING));
    EXPECT_TRUE(HasState(object.p, ATK_STATE_SENSITIVE));
  }
  // After the native views' container (unnamed), in tree order; the plain
  // control and the boxes are not shown.
  EXPECT_EQ(ChildNames(), (std::vector<std::string>{"", "标题", "确定", "删除", "记住我", "密码"}));
  AtkRef ok(RefControlAccessible(w_->FindControl(u"ok")));
  EXPECT_EQ(atk_object_get_index_in_parent(ok.p), 2);
  // Extents are the control's rectangle, on the screen.
  const UiRect rc = w_->FindControl(u"ok")->GetPos();
  gint x = 0, y = 0, width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(ok.p), &x, &y, &width, &height, ATK_XY_WINDOW);
  EXPECT_EQ((UiRect{x, y, x + width, y + height}), rc);
  gint sx = 0, sy = 0;
  atk_component_get_extents(ATK_COMPONENT(ok.p), &sx, &sy, &width, &height, ATK_XY_SCREEN);
  gint ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(w_->GetGtkWindow()), &ox, &oy);
  EXPECT_EQ(sx, rc.left + ox);
  EXPECT_EQ(sy, rc.top + oy);
}

TEST_F(ControlAccessibleTest, AControlUnderANativeViewIsNotShowing) {
  // A native child (a browser view) over the title: the skin's text under it
  // is out of sight, as a "loading" text under the loaded page is.
  AtkRef title(RefControlAccessible(w_->FindControl(u"title")));
  const UiRect rc = w_->FindControl(u"title")->GetPos();
  GtkWidget* view = gtk_drawing_area_new();
  gtk_widget_set_size_request(view, rc.Width() + 4, rc.Height() + 4);
  gtk_fixed_put(GTK_FIXED(w_->GetHostContainer()), view, rc.left - 2, rc.top - 2);
  gtk_widget_show(view);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(view) && gtk_widget_get_allocated_width(view) > 1; }));
  EXPECT_TRUE(HasState(title.p, ATK_STATE_VISIBLE));
  EXPECT_FALSE(HasState(title.p, ATK_STATE_SHOWING));
  gtk_widget_hide(view);
  EXPECT_TRUE(HasState(title.p, ATK_STATE_SHOWING));
}

TEST_F(ControlAccessibleTest, ClickActionClicksAndStateAndNameChangesAreNotified) {
  int clicks = 0;
  w_->FindControl(u"ok")->AttachClick([&](const EventArgs&) {
    ++clicks;
    return true;
  });
  AtkRef ok(RefControlAccessible(w_->FindControl(u"ok")));
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(ok.p)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(ok.p), 0), "click");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(ok.p), 0));
  EXPECT_TRUE(RunUntil([&] { return clicks == 1; }));
  AtkRef title(RefControlAccessible(w_->FindControl(u"title")));
  EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(title.p)), 0);

  // The check box's click checks it, and says so.
  AtkRef check(RefControlAccessible(w_->FindControl(u"check")));
  int state_changes = 0;
  g_signal_connect(check.p, "state-change::checked",
                   G_CALLBACK(+[](AtkObject*, gchar*, gboolean, gpointer n) { ++*static_cast<int*>(n); }),
                   &state_changes);
  EXPECT_FALSE(HasState(check.p, ATK_STATE_CHECKED));
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(check.p), 0));
  EXPECT_TRUE(RunUntil([&] { return HasState(check.p, ATK_STATE_CHECKED); }));
  EXPECT_EQ(state_changes, 1);

  // A hidden control keeps its object without the shown states; a disabled
  // one refuses the click.
  w_->FindControl(u"ok")->SetVisible(false);
  EXPECT_FALSE(HasState(ok.p, ATK_STATE_VISIBLE));
  EXPECT_FALSE(HasState(ok.p, ATK_STATE_SHOWING));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(ok.p), 0));
  w_->FindControl(u"ok")->SetVisible(true);
  w_->FindControl(u"ok")->SetEnabled(false);
  EXPECT_FALSE(HasState(ok.p, ATK_STATE_SENSITIVE));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(ok.p), 0));

  // A new text renames the object.
  int renames = 0;
  g_signal_connect(title.p, "notify::accessible-name",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer n) { ++*static_cast<int*>(n); }), &renames);
  w_->FindControl(u"title")->SetText(u"新标题");
  EXPECT_STREQ(atk_object_get_name(title.p), "新标题");
  EXPECT_EQ(Text(title.p), "新标题");
  EXPECT_EQ(renames, 1);
}

// A listener of removals asks the removed object about itself, as the
// accessibility bridge does: by then it is cut from its control.
void CountRemoval(AtkObject*, guint, gpointer child, gpointer count) {
  auto* object = static_cast<AtkObject*>(child);
  if (HasState(object, ATK_STATE_DEFUNCT) && Text(object).empty() && atk_action_get_n_actions(ATK_ACTION(object)) == 0)
    ++*static_cast<int*>(count);
}

TEST_F(ControlAccessibleTest, ObjectOfADeletedControlIsDefunctAndDoesNothing) {
  AtkRef named(RefControlAccessible(w_->FindControl(u"named")));
  ASSERT_NE(named.p, nullptr);
  int removed = 0;
  g_signal_connect(window_accessible_, "children-changed::remove", G_CALLBACK(CountRemoval), &removed);
  // A click asked for, then the control goes before the loop runs it.
  int clicks = 0;
  w_->FindControl(u"named")->AttachClick([&](const EventArgs&) {
    ++clicks;
    return true;
  });
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(named.p), 0));
  ASSERT_TRUE(Row()->Remove(w_->FindControl(u"named")));
  RunFor(100);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(HasState(named.p, ATK_STATE_DEFUNCT));
  EXPECT_FALSE(HasState(named.p, ATK_STATE_VISIBLE));
  EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(named.p)), 0);
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(named.p), 0));
  EXPECT_EQ(Text(named.p), "");
  EXPECT_EQ(atk_object_get_index_in_parent(named.p), -1);
  gint x = 1, y = 1, width = 1, height = 1;
  atk_component_get_extents(ATK_COMPONENT(named.p), &x, &y, &width, &height, ATK_XY_SCREEN);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(ChildNames(), (std::vector<std::string>{"", "标题", "确定", "记住我", "密码"}));

  // A click whose handler deletes the clicked button.
  AtkRef ok(RefControlAccessible(w_->FindControl(u"ok")));
  w_->FindControl(u"ok")->AttachClick([&](const EventArgs&) {
    Row()->Remove(w_->FindControl(u"ok"));
    return false;
  });
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(ok.p), 0));
  EXPECT_TRUE(RunUntil([&] { return HasState(ok.p, ATK_STATE_DEFUNCT); }));
  EXPECT_EQ(w_->FindControl(u"ok"), nullptr);
}

TEST_F(ControlAccessibleTest, ObjectsHeldPastTheirWindowAreDefunct) {
  AtkRef title(RefControlAccessible(w_->FindControl(u"title")));
  AtkRef window(ATK_OBJECT(g_object_ref(window_accessible_)));
  w_->Close(1);
  ASSERT_TRUE(RunUntil([&] { return !WindowImplBase::FromHandle(handle_); }));
  EXPECT_TRUE(HasState(title.p, ATK_STATE_DEFUNCT));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(title.p), 0));
  EXPECT_EQ(Text(title.p), "");
  // The window's accessible lists no control of the window that went.
  EXPECT_EQ(atk_object_get_n_accessible_children(window.p), 0);
  EXPECT_EQ(atk_object_ref_accessible_child(window.p, 0), nullptr);
}

}  // namespace
}  // namespace ui::test

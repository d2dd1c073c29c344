/*
 * Translates between the event names used in documents and the kit's event types. Both directions
 * scan the same table, so one new row serves both.
 */
#include "ui/event.h"

#include <array>
#include <utility>

namespace ui {
namespace {

// The size must match the rows: a larger one would leave pairs of an empty name and kEventNone at
// the end.
constexpr std::array<std::pair<std::u16string_view, EventType>, 25> kEventNames = {{
    {u"all", kEventAll},
    {u"keydown", kEventKeyDown},
    {u"keyup", kEventKeyUp},
    {u"char", kEventChar},
    {u"syskey", kEventSystemKey},
    {u"setfocus", kEventSetFocus},
    {u"killfocus", kEventKillFocus},
    {u"setcursor", kEventSetCursor},
    {u"mousemove", kEventMouseMove},
    {u"mouseenter", kEventMouseEnter},
    {u"mouseleave", kEventMouseLeave},
    {u"mousehover", kEventMouseHover},
    {u"buttondown", kEventMouseButtonDown},
    {u"buttonup", kEventMouseButtonUp},
    {u"rbuttondown", kEventMouseRightButtonDown},
    {u"doubleclick", kEventMouseDoubleClick},
    {u"select", kEventSelect},
    {u"unselect", kEventUnSelect},
    {u"menu", kEventMouseMenu},
    {u"scrollwheel", kEventMouseScrollWheel},
    {u"scrollchange", kEventScrollChange},
    {u"valuechange", kEventValueChange},
    {u"return", kEventReturn},
    {u"tab", kEventTab},
    {u"windowclose", kEventWindowClose},
}};

}  // namespace

// The match is exact, case included: "KeyDown" gives kEventNone.
EventType EventTypeFromName(std::u16string_view name) {
  for (const auto& [n, type] : kEventNames)
    if (n == name) return type;
  return kEventNone;
}

std::u16string_view EventTypeName(EventType type) {
  // kEventTimer has no row either and gives an empty view. The views point at string literals, so
  // they stay valid.
  for (const auto& [n, t] : kEventNames)
    if (t == type) return n;
  return {};
}

}  // namespace ui

#pragma once
// The wire form of process messages: a WebKitUserMessage whose name is the
// message name and whose parameters are a GVariant tuple of the arguments in
// order (b for bool, i for int, s for string, "()" for an empty list; a null
// entry travels as an empty "mv"). Shared by both processes; GLib only.

#include <glib.h>

#include "engine/values.h"

namespace engine::webkit {

// A floating GVariant tuple.
GVariant* ListToVariant(const ListValue& list);
// False (and an empty list) when the parameters are not a tuple of the
// supported types; a hostile sender can't crash the reader.
bool VariantToList(GVariant* parameters, ListValue* list);

}  // namespace engine::webkit

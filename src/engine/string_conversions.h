#pragma once
// The engine's strings at the UTF-8 boundaries of GLib, WebKit and
// JavaScriptCore, in the engine's short spelling.

#include <string>

#include "base/string_util.h"
#include "engine/types.h"

namespace engine {

inline std::string U8(const String& text) { return base::UTF16ToUTF8(text); }
// A null text is an empty string.
inline String U16(const char* text) { return text ? base::UTF8ToUTF16(text) : String(); }

}  // namespace engine

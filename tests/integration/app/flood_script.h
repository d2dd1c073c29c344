#pragma once
// The page script of a toast flood, shared by the hostile-page test and the
// flood benchmark: delay_ms after the page's load it reports "flood-start",
// calls "ShowMessageBox" count times at once with the text text_expression
// (script, may use i), and once every call is answered reports "answers"
// with how many were answered "Success.".

#include <string>

namespace test {

inline std::string BridgeFloodScript(int count, const std::string& text_expression, int delay_ms) {
  return "window.addEventListener('load', function () { setTimeout(function () {"
         "  var ok = 0, back = 0;"
         "  report('flood-start', '');"
         "  for (var i = 0; i < " + std::to_string(count) + "; i++) {"
         "    NimCefWebInstance.call('ShowMessageBox', " + text_expression + ", function (error, result) {"
         "      back++; if (!error && result && result.message === 'Success.') ok++;"
         "      if (back === " + std::to_string(count) + ") report('answers', String(ok));"
         "    });"
         "  }"
         "}, " + std::to_string(delay_ms) + "); });";
}

}  // namespace test

#pragma once
// The text clipboard behind an edit's copy, cut and paste. The GTK layer
// installs the desktop's clipboard when the first window opens; until then
// (headless tests, the skin author's tool) a clipboard inside the process is used.
//
//   ui::GetClipboard()->SetText(u"copied");
//   std::u16string pasted = ui::GetClipboard()->GetText();

#include <memory>
#include <string>

namespace ui {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void SetText(const std::u16string& text) = 0;
  // Empty when the clipboard holds no text.
  virtual std::u16string GetText() = 0;
};

Clipboard* GetClipboard();
// nullptr goes back to the in-process clipboard.
void SetClipboard(std::unique_ptr<Clipboard> clipboard);

}  // namespace ui

/*
 * Holds the process's one clipboard, an in-memory one until SetClipboard swaps it.
 */
#include "ui/clipboard.h"

namespace ui {
namespace {

class ProcessClipboard : public Clipboard {
 public:
  void SetText(const std::u16string& text) override { text_ = text; }
  std::u16string GetText() override { return text_; }

 private:
  std::u16string text_;
};

std::unique_ptr<Clipboard>& Current() {
  static std::unique_ptr<Clipboard> clipboard = std::make_unique<ProcessClipboard>();
  return clipboard;
}

}  // namespace

Clipboard* GetClipboard() { return Current().get(); }

// The old clipboard is destroyed here, so pointers from GetClipboard() must not be kept across it.
void SetClipboard(std::unique_ptr<Clipboard> clipboard) {
  Current() = clipboard ? std::move(clipboard) : std::make_unique<ProcessClipboard>();
}

}  // namespace ui

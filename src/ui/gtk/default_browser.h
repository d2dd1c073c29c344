#pragma once
// Opens a web page in the desktop's default browser (the kit's stand-in for
// ShellExecute "open" on a URL). Only http and https URLs are opened; any other
// scheme is refused, since the URL comes from a page and must not start other
// programs. No shell is involved. Returns whether the launch was started; the
// launch itself is asynchronous and its failure is not reported.
//
//   ui::OpenInDefaultBrowser(u"https://example.com/help");

#include <string>

namespace ui {

bool OpenInDefaultBrowser(const std::u16string& url);

}  // namespace ui

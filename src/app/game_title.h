#pragma once
// The game window's title from its URL: two percent-encoded texts after
// vertical bars at the end of the URL, in the title code page, joined by "-".
//
//   GameTitleFromUrl(u"http://g/wd/play?m=game|%C4%AB|%B7%FE", "GBK")  // u"墨-服"
//   GameTitleFromUrl(u"http://g/wd/play?m=game", "GBK")                // nullopt

#include <optional>
#include <string>

namespace app {

// The title shown when the URL has no bar.
inline constexpr char16_t kGameTitle[] = u"Morvane";

// nullopt when the URL has no "|". Otherwise A is the text between the first
// and the second bar and B everything after the second bar (both the whole
// rest when there is no second bar). Each is narrowed to bytes (low 8 bits of
// each code unit), percent-decoded ("%" and up to two characters become one
// byte read as "%x" reads them; '?' when they do not start a hexadecimal
// number; "+" stays), cut at a NUL byte, and converted from code_page; a text
// that does not convert is empty. The title is A + "-" + B.
std::optional<std::u16string> GameTitleFromUrl(const std::u16string& url, const char* code_page);

// A window title with the profile's name, so two clients side by side are
// told apart: "Morvane [b]". The default profile (empty) leaves it as it is.
std::u16string WithProfileName(const std::u16string& title, const std::u16string& profile);

// The percent-decoding step alone.
std::string PercentDecodeTitlePart(const std::string& bytes);

}  // namespace app

#include "app/login_rules.h"

#include <string_view>
#include <vector>

namespace app {
namespace {

bool Contains(std::u16string_view text, std::u16string_view part) {
  return !part.empty() && text.find(part) != std::u16string_view::npos;
}

char16_t ToLowerASCII(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string LowerASCII(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    c = ToLowerASCII(c);
  return out;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  c = ToLowerASCII(c);
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  return -1;
}

bool IsUnreserved(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'.' || c == u'_' || c == u'~';
}

// "%6b" → "k" for letters, digits and "-._~", which mean the same either way;
// every other escape stays as it is.
std::u16string DecodeUnreserved(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      const char16_t decoded = static_cast<char16_t>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      if (IsUnreserved(decoded)) {
        out.push_back(decoded);
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// "/a/./b/../c" → "/a/c", as a server resolves the path it is sent.
std::u16string RemoveDotSegments(std::u16string_view path) {
  std::vector<std::u16string_view> segments;
  size_t start = path.empty() || path[0] != u'/' ? 0 : 1;
  bool trailing_slash = false;
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string_view::npos)
      end = path.size();
    const std::u16string_view segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == u".") {
      trailing_slash = last;
    } else if (segment == u"..") {
      if (!segments.empty())
        segments.pop_back();
      trailing_slash = last;
    } else {
      segments.push_back(segment);
      trailing_slash = false;
    }
    start = end + 1;
  }
  std::u16string out;
  for (const auto& segment : segments) {
    out += u'/';
    out += segment;
  }
  if (trailing_slash || out.empty())
    out += u'/';
  return out;
}

bool IsSchemeChar(char16_t c, bool first) {
  const bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return first ? alpha : alpha || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

struct UrlParts {
  std::u16string scheme;     // lower case; empty when the text has none
  std::u16string authority;  // host[:port] in the normal form, without user info
  std::u16string host;       // host alone
  std::u16string path, rest;  // rest: "?query#fragment" as it came
  bool hierarchical = false;
};

// The default port of the schemes a page is loaded over; empty for others.
std::u16string_view DefaultPort(std::u16string_view scheme) {
  if (scheme == u"http" || scheme == u"ws")
    return u"80";
  if (scheme == u"https" || scheme == u"wss")
    return u"443";
  if (scheme == u"ftp")
    return u"21";
  return {};
}

// "Host:Port" → "host", "host:port" or "[v6]:port", the port dropped when it
// is the scheme's default (or empty) and leading zeros gone.
void NormalizeAuthority(std::u16string_view authority, std::u16string_view default_port, std::u16string* host_out,
                        std::u16string* authority_out) {
  std::u16string text = LowerASCII(DecodeUnreserved(authority));
  std::u16string host = text, port;
  const size_t close = text.rfind(u']');
  const size_t colon = text.rfind(u':');
  if (colon != std::u16string::npos && (close == std::u16string::npos || colon > close)) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  while (port.size() > 1 && port[0] == u'0')
    port.erase(0, 1);
  if (!host.empty() && host.back() == u'.')
    host.pop_back();  // "game." names the same host as "game"
  *host_out = host;
  *authority_out = host;
  if (!port.empty() && port != default_port)
    *authority_out += u":" + port;
}

UrlParts Parse(std::u16string_view raw) {
  // Tabs and line breaks inside a URL are dropped by the engine's parser.
  std::u16string url;
  for (char16_t c : raw) {
    if (c != u'\t' && c != u'\n' && c != u'\r')
      url.push_back(c);
  }
  UrlParts parts;
  size_t colon = 0;
  while (colon < url.size() && IsSchemeChar(url[colon], colon == 0))
    ++colon;
  if (colon == 0 || colon >= url.size() || url[colon] != u':') {
    parts.path = url;
    return parts;
  }
  parts.scheme = LowerASCII(url.substr(0, colon));
  std::u16string rest = url.substr(colon + 1);
  const std::u16string_view default_port = DefaultPort(parts.scheme);
  // Web schemes treat "\" as "/" before the query.
  if (!default_port.empty()) {
    const size_t query = rest.find_first_of(u"?#");
    for (size_t i = 0; i < rest.size() && i < query; ++i) {
      if (rest[i] == u'\\')
        rest[i] = u'/';
    }
  }
  const size_t query = rest.find_first_of(u"?#");
  std::u16string before = rest.substr(0, query);
  parts.rest = query == std::u16string::npos ? u"" : rest.substr(query);
  if (before.rfind(u"//", 0) == 0 || (!default_port.empty() && !before.empty() && before[0] == u'/')) {
    size_t skip = 0;
    while (skip < before.size() && before[skip] == u'/')
      ++skip;
    const size_t slash = before.find(u'/', skip);
    std::u16string authority = before.substr(skip, slash == std::u16string::npos ? std::u16string::npos : slash - skip);
    const size_t at = authority.rfind(u'@');
    if (at != std::u16string::npos)
      authority = authority.substr(at + 1);
    NormalizeAuthority(authority, default_port, &parts.host, &parts.authority);
    parts.path = slash == std::u16string::npos ? u"/" : RemoveDotSegments(DecodeUnreserved(before.substr(slash)));
    parts.hierarchical = true;
  } else {
    parts.path = DecodeUnreserved(before);
  }
  return parts;
}

}  // namespace

std::u16string MakePortalUrl(const std::u16string& portal_host) {
  return u"http://" + portal_host + u"/game/s/wdAccess/?name=mrvn";
}

std::u16string MakeLoginUrl(const std::u16string& portal_url, const std::u16string& uid,
                            const std::u16string& filename) {
  return portal_url + u"&uid=" + uid + u"&suid=" + filename;
}

std::u16string NormalizeRequestUrl(const std::u16string& url) {
  const UrlParts parts = Parse(url);
  if (parts.scheme.empty())
    return parts.path;
  std::u16string out = parts.scheme + u":";
  if (parts.hierarchical)
    out += u"//" + parts.authority;
  out += parts.path;
  out += DecodeUnreserved(parts.rest);
  return out;
}

std::u16string NormalizeHostSetting(const std::u16string& host) {
  std::u16string host_only, authority;
  NormalizeAuthority(host, u"80", &host_only, &authority);
  return authority;
}

LoginNavigation ScreenLoginNavigation(const std::u16string& url, const NavigationHosts& raw_hosts,
                                      bool main_frame) {
  const NavigationHosts hosts{NormalizeHostSetting(raw_hosts.portal), NormalizeHostSetting(raw_hosts.pay),
                              NormalizeHostSetting(raw_hosts.game)};
  const UrlParts parts = Parse(url);
  const std::u16string normal = NormalizeRequestUrl(url);
  // Each rule looks at the URL as written and as the network will send it.
  auto either = [&](auto&& test) { return test(std::u16string_view(url)) || test(std::u16string_view(normal)); };

  if (either([](std::u16string_view text) { return Contains(text, kOpenGameMarker); })) {
    // Only the login page itself, over the web, opens the game; a frame of
    // another site or another scheme asking for it is refused.
    const bool web = parts.scheme == u"http" || parts.scheme == u"https";
    return main_frame && web ? LoginNavigation::kOpenGame : LoginNavigation::kRefuse;
  }
  if (either([&](std::u16string_view text) {
        return Contains(text, u"mg/s/new_server/") || (!hosts.portal.empty() && Contains(text, hosts.portal + u"/kefu/")) ||
               Contains(text, hosts.pay);
      }))
    return LoginNavigation::kRefuse;
  // On the game host itself only the "/wd/" pages; a "/wd/" in the query or
  // fragment does not count.
  if (!hosts.game.empty() && parts.hierarchical && parts.authority == hosts.game &&
      parts.path.rfind(u"/wd/", 0) != 0)
    return LoginNavigation::kRefuse;
  if (either([&](std::u16string_view text) {
        return Contains(text, hosts.game) && !Contains(text, hosts.game + u"/wd/");
      }))
    return LoginNavigation::kRefuse;
  return LoginNavigation::kAllow;
}

bool IsWebUrl(const std::u16string& url) {
  auto starts_with_ci = [&url](std::u16string_view prefix) {
    if (url.size() < prefix.size())
      return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != prefix[i])
        return false;
    }
    return true;
  };
  return starts_with_ci(u"http://") || starts_with_ci(u"https://");
}

}  // namespace app

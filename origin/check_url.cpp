#include "check_url.h"

#include <string>
#include <string_view>

#include "settings.h"

namespace {

// Every label of a host name holds something ("a..b" and ".b" are no names);
// an address literal (with ':') is taken as it stands.
bool wholeLabels(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;
  return !host.empty() && host.front() != '.' && host.back() != '.' && host.find("..") == std::string_view::npos;
}

bool isLoopback(const std::string& host) { return host == "localhost" || host == "127.0.0.1" || host == "::1"; }

struct ParsedUrl {
  std::string scheme;
  std::string host;
  std::string port;  // digits as given; empty when none
};

bool parse(std::string_view url, ParsedUrl* out) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view scheme = url.substr(0, colon);
  for (char c : scheme)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
          c == '.'))
      return false;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  // The authority ends at the path, query or fragment (a backslash counts as a
  // slash, as browsers read it).
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // User information ends at the last '@'.
  std::string_view hostPort = authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) hostPort = authority.substr(at + 1);

  std::string_view host;
  std::string_view after;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const auto close = hostPort.find(']');
    if (close == std::string_view::npos) return false;
    host = hostPort.substr(0, close + 1);
    after = hostPort.substr(close + 1);
  } else {
    const auto portColon = hostPort.find(':');
    host = hostPort.substr(0, portColon);
    after = portColon == std::string_view::npos ? std::string_view{} : hostPort.substr(portColon);
  }
  if (!after.empty()) {
    if (after.front() != ':') return false;
    for (char c : after.substr(1))
      if (c < '0' || c > '9') return false;
    out->port = std::string(after.substr(1));
  }
  out->scheme = conf::lowerAscii(scheme);
  out->host = conf::normalHost(host);
  return wholeLabels(out->host);
}

}  // namespace

bool CheckURL(const char* pageUrl, const char* allowURL) {
  if (!pageUrl || !allowURL) return false;
  const std::string domain = conf::normalHost(allowURL);
  if (!wholeLabels(domain)) return false;
  ParsedUrl url;
  if (!parse(pageUrl, &url)) return false;
  if (url.scheme != "https" && !(url.scheme == "http" && isLoopback(domain))) return false;
  if (url.host == domain) return true;
  // A sub-domain: the host ends with "." + domain (never for an address literal).
  return url.host.size() > domain.size() + 1 && url.host.ends_with(domain) &&
         url.host[url.host.size() - domain.size() - 1] == '.' && domain.find(':') == std::string::npos;
}

bool CheckOrigin(const char* pageUrl, const std::string& origins) {
  ParsedUrl url;
  if (!pageUrl || !parse(pageUrl, &url) || url.host.empty()) return false;
  if (url.scheme != "https" && !(url.scheme == "http" && isLoopback(url.host))) return false;
  // The origin as the setting writes it: no zeros before the port, none for the default.
  std::string port = url.port;
  while (port.size() > 1 && port.front() == '0') port.erase(0, 1);
  if (port.size() > 5 || (!port.empty() && std::stoul(port) > 65535)) return false;
  if (port == (url.scheme == "https" ? "443" : "80")) port.clear();
  const std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  const std::string origin = url.scheme + "://" + host + (port.empty() ? "" : ":" + port);
  std::string_view rest = origins;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    if (rest.substr(0, comma) == origin) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

bool CheckURL(const char* pageUrl, const conf::Settings& settings) {
  if (settings.allow_origin) return CheckOrigin(pageUrl, *settings.allow_origin);
  return settings.allow_domain && CheckURL(pageUrl, settings.allow_domain->c_str());
}

bool CheckURL(const char* pageUrl) { return CheckURL(pageUrl, conf::current()); }

namespace {
// host is domain or a sub-domain of it (never for an address literal).
bool within(std::string_view host, std::string_view domain) {
  if (domain.empty() || domain.find(':') != std::string_view::npos) return false;
  return host == domain || (host.size() > domain.size() + 1 && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}
}  // namespace

bool CheckSite(const char* pageUrl, const char* site, const conf::Settings& settings) {
  ParsedUrl url;
  if (!pageUrl || !site || !parse(pageUrl, &url)) return false;
  const std::string domain = conf::normalHost(site);
  if (!wholeLabels(domain) || !within(url.host, domain)) return false;
  if (settings.allow_origin) {
    std::string_view rest = *settings.allow_origin;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      ParsedUrl allowed;
      if (parse(rest.substr(0, comma), &allowed) && within(allowed.host, domain)) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return false;
  }
  if (!settings.allow_domain) return false;
  const std::string allowed = conf::normalHost(*settings.allow_domain);
  return wholeLabels(allowed) && (within(allowed, domain) || within(domain, allowed));
}

/*
 * Turns messages into lines of text and back, keeping no state between calls. To send, message
 * puts the verb first and encode escapes and joins the fields. To receive, takeLines cuts whole
 * lines from the caller's buffer, decode splits them and verbOf checks verb and length before
 * fields are read by position.
 */
#include "tk_protocol.h"

#include <charconv>
#include <cmath>

namespace tk::protocol {

std::string escapeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ' ': out += "\\s"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescapeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    // A lone backslash at the end stays as it is. Pairs are consumed left to right, so an escaped
    // backslash followed by n gives a backslash and n, not a newline.
    if (c != '\\' || i + 1 == field.size()) {
      out += c;
      continue;
    }
    switch (field[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += field[i];  // "\\\\" and anything unknown: the character itself
    }
  }
  return out;
}

std::string encode(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ' ';
    line += escapeField(fields[i]);
  }
  line += '\n';
  return line;
}

// Splitting comes before unescaping, so an escaped space never separates. Two spaces in a row give
// an empty field, and an empty line gives one empty field, not none.
std::vector<std::string> decode(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t space = line.find(' ', start);
    fields.push_back(unescapeField(line.substr(start, space == std::string_view::npos ? space : space - start)));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return fields;
}

std::vector<std::string> takeLines(std::string& buffer) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = buffer.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(buffer.substr(start, nl - start));
  buffer.erase(0, start);
  return lines;
}

std::string number(double value) {
  // Whole values print without an exponent, 120 as "120"; the bound keeps the cast within long
  // long.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

double toNumber(const std::string& field, double fallback) {
  double value = fallback;
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must parse: "12px" and "" give the fallback.
  return ec == std::errc() && ptr == field.data() + field.size() ? value : fallback;
}

int toInt(const std::string& field, int fallback) {
  int value = fallback;
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // "12.5" and numbers too large for int give the fallback as well.
  return ec == std::errc() && ptr == field.data() + field.size() ? value : fallback;
}

const char* verbName(Verb verb) { return kVerbs[static_cast<std::size_t>(verb)].name; }

std::optional<Verb> verbOf(const std::vector<std::string>& message) {
  if (message.empty()) return std::nullopt;
  // The verb counts in size, so "set" with its 8 fields needs 9 entries; extra ones are accepted.
  for (const VerbRow& row : kVerbs)
    if (message[0] == row.name) return message.size() > row.fields ? std::optional<Verb>(row.verb) : std::nullopt;
  return std::nullopt;
}

std::vector<std::string> message(Verb verb, std::vector<std::string> fields) {
  fields.insert(fields.begin(), verbName(verb));
  return fields;
}

}  // namespace tk::protocol

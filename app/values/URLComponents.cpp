/*
 * Splits a URL reference into its parts and joins them again, and turns query text into decoded
 * items and back. parse checks the characters and escapes of the whole text first, then cuts
 * pieces off one working copy: fragment, query, scheme, authority, and what is left is the path.
 * The parts stay percent-encoded; queryItems decodes names and values, and setQueryItems encodes
 * them and replaces the query. string joins the parts as they stand, without checking them.
 */
#include "app/values/URLComponents.h"

#include <cctype>
#include <cstring>

namespace {

bool isUnreserved(unsigned char character) {
  return std::isalnum(character) || character == '-' || character == '.' || character == '_' ||
         character == '~';
}

// The characters a URL reference may hold as they stand (RFC 3986's
// reserved and unreserved sets, and "%" of an escape).
bool isURLCharacter(unsigned char character) {
  return isUnreserved(character) || std::strchr(":/?#[]@!$&'()*+,;=%", character) != nullptr;
}

int hexValue(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percentDecoded(const std::string &text) {
  std::string decoded;
  for (size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '%') {
      decoded += text[index];
      continue;
    }
    // A text that ends inside an escape, such as "%4", yields -1 here instead of a read past the
    // end. "%41" gives 4 and 1, so byte 65, "A".
    const int high = index + 1 < text.size() ? hexValue(text[index + 1]) : -1;
    const int low = index + 2 < text.size() ? hexValue(text[index + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    index += 2;
  }
  return decoded;
}

std::string percentEncoded(const std::string &text, const std::string &allowed) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (char character : text) {
    // The byte must be unsigned for the shift below: 0xC3 gives the digit indexes 12 and 3 and
    // becomes "%C3". A zero byte is written as "%00" whatever allowed holds.
    const auto byte = static_cast<unsigned char>(character);
    if (isUnreserved(byte) || (byte != 0 && allowed.find(character) != std::string::npos)) {
      encoded += character;
    } else {
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 15];
    }
  }
  return encoded;
}

std::optional<URLComponents> URLComponents::parse(const std::string &text) {
  for (size_t index = 0; index < text.size(); ++index) {
    const auto character = static_cast<unsigned char>(text[index]);
    if (!isURLCharacter(character)) return std::nullopt;
    if (character == '%' && (index + 2 >= text.size() || hexValue(text[index + 1]) < 0 ||
                             hexValue(text[index + 2]) < 0)) {
      return std::nullopt;
    }
  }
  URLComponents components;
  std::string rest = text;
  // The fragment goes first because it may hold "?", and the query before the scheme because it
  // may hold ":" and "/". An empty part after "#" or "?" is kept as an empty text, distinct from
  // none.
  if (const size_t hash = rest.find('#'); hash != std::string::npos) {
    components.fragment = rest.substr(hash + 1);
    rest.erase(hash);
  }
  if (const size_t question = rest.find('?'); question != std::string::npos) {
    components.query = rest.substr(question + 1);
    rest.erase(question);
  }
  // A scheme is a letter, then letters, digits, "+", "-" or ".", before the
  // first ":" that comes before any "/".
  const size_t colon = rest.find(':');
  // Without a "/" find gives npos, larger than any position, so "mailto:x" has a scheme; in
  // "//host:80/x" the slash comes first and the colon belongs to the authority.
  if (colon != std::string::npos && colon < rest.find('/')) {
    const std::string scheme = rest.substr(0, colon);
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
    for (char character : scheme) {
      if (!std::isalnum(static_cast<unsigned char>(character)) && character != '+' &&
          character != '-' && character != '.') {
        return std::nullopt;
      }
    }
    components.scheme = scheme;
    rest.erase(0, colon + 1);
  }
  if (rest.rfind("//", 0) == 0) {
    const size_t slash = rest.find('/', 2);
    components.authority =
        rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    rest.erase(0, slash == std::string::npos ? rest.size() : slash);
  }
  components.path = rest;
  return components;
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
  if (!query) return std::nullopt;
  std::vector<URLQueryItem> items;
  // Without this return the loop would make one unnamed item of an empty query.
  if (query->empty()) return items;
  size_t start = 0;
  for (;;) {
    const size_t ampersand = query->find('&', start);
    const std::string piece = query->substr(
        start, ampersand == std::string::npos ? std::string::npos : ampersand - start);
    URLQueryItem item;
    const size_t equals = piece.find('=');
    // A malformed escape leaves the raw text as the name or value, since query is a public field
    // and may be set without parse. The first "=" splits, so "a=1=2" gives the value "1=2".
    item.name = percentDecoded(piece.substr(0, equals)).value_or(piece.substr(0, equals));
    if (equals != std::string::npos) {
      const std::string value = piece.substr(equals + 1);
      item.value = percentDecoded(value).value_or(value);
    }
    items.push_back(std::move(item));
    if (ampersand == std::string::npos) break;
    start = ampersand + 1;
  }
  return items;
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>> &items) {
  if (!items) {
    query.reset();
    return;
  }
  // Characters a query may hold as data besides the unreserved ones.
  static const std::string kQueryData = "!$'()*,;:@/?";
  std::string text;
  for (size_t index = 0; index < items->size(); ++index) {
    if (index > 0) text += '&';
    text += percentEncoded((*items)[index].name, kQueryData);
    if ((*items)[index].value) text += "=" + percentEncoded(*(*items)[index].value, kQueryData);
  }
  // An empty list leaves an empty query, which string writes as a bare "?"; the reset above
  // removes the mark too.
  query = text;
}

std::string URLComponents::string() const {
  std::string text;
  if (scheme) text += *scheme + ":";
  if (authority) text += "//" + *authority;
  text += path;
  if (query) text += "?" + *query;
  if (fragment) text += "#" + *fragment;
  return text;
}

#pragma once

// A URL split into its parts after RFC 3986 (scheme, authority, path,
// query, fragment), with the percent-encoding of query items. The one place
// the application reads and builds URL queries.

#include <optional>
#include <string>
#include <vector>

struct URLQueryItem {
  std::string name;
  // None for an item without "=".
  std::optional<std::string> value;

  bool operator==(const URLQueryItem &) const = default;
};

class URLComponents {
 public:
  // None for a text that is no URL reference: characters outside the URL
  // alphabet (blanks, controls, non-ASCII), a malformed scheme or a "%" not
  // followed by two hexadecimal digits.
  static std::optional<URLComponents> parse(const std::string &text);

  std::optional<std::string> scheme;
  std::optional<std::string> authority;  // without the leading "//"
  std::string path;
  std::optional<std::string> query;     // percent-encoded, without "?"
  std::optional<std::string> fragment;  // without "#"

  // The query's items in order, names and values decoded; none without a
  // query, an empty list for an empty one.
  std::optional<std::vector<URLQueryItem>> queryItems() const;
  // Replaces the query by the items, names and values percent-encoded so
  // that "&", "=", "+", "#" and "%" in them stay data; none removes it.
  void setQueryItems(const std::optional<std::vector<URLQueryItem>> &items);

  std::string string() const;
};

// Decodes "%XX" escapes; none when an escape is malformed.
std::optional<std::string> percentDecoded(const std::string &text);
// Encodes every byte outside the unreserved characters and `allowed`.
std::string percentEncoded(const std::string &text, const std::string &allowed);

#pragma once

// Compares the words of extracted text with a reference extraction (as
// `pdftotext -raw -enc UTF-8` prints it) after one normalisation applied to
// both sides: NFKC (ligatures), a hyphen or soft hyphen at a line end joined
// to the next line and other soft hyphens dropped, runs of leader dots
// collapsed, "~" (the mark of unmapped characters) skipped and all white
// space collapsed. Two further
// rules keep the comparison about words for every script: the invisible
// bidirectional marks that pdftotext wraps around right-to-left words are
// skipped, and each CJK character counts as a word of its own, since those
// scripts set no spaces between words (vertical text comes out of pdftotext
// one character per line).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/strings/VKUnicode.h"
#include "platform/TextNormalization.h"

namespace ardix::testing {

inline bool isComparisonSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' ||
         c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

inline bool isBidiMark(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

inline bool isCJKCharacter(char32_t c) {
  return (c >= 0x3001 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) ||
         (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF);
}

inline std::vector<std::u32string> comparisonWords(const std::string &utf8) {
  const std::u32string text = ardix::platform::NormalizeNFKC(utf8);
  std::u32string cleaned;
  cleaned.reserve(text.size());
  for (size_t index = 0; index < text.size(); ++index) {
    const char32_t c = text[index];
    // A hyphen ending a line, or a soft hyphen drawn there as one, joins
    // the word to the next line's.
    if ((c == U'-' || c == 0xAD) && index + 1 < text.size() &&
        (text[index + 1] == U'\n' || text[index + 1] == U'\r') && index > 0 &&
        !isComparisonSpace(text[index - 1])) {
      size_t next = index + 1;
      while (next < text.size() && isComparisonSpace(text[next])) ++next;
      index = next - 1;
      continue;
    }
    if (c == 0xAD || c == U'~' || isBidiMark(c)) continue;
    // A run of leader dots, spaced or not, becomes one dot.
    if (c == U'.' && index + 1 < text.size()) {
      size_t next = index + 1;
      size_t dots = 1;
      while (next < text.size() && (text[next] == U'.' || text[next] == U' ')) {
        if (text[next] == U'.') ++dots;
        ++next;
      }
      if (dots >= 3) {
        cleaned.push_back(U' ');
        cleaned.push_back(U'.');
        cleaned.push_back(U' ');
        index = next - 1;
        continue;
      }
    }
    cleaned.push_back(c);
  }
  std::vector<std::u32string> words;
  std::u32string word;
  for (char32_t c : cleaned) {
    if (isComparisonSpace(c) || isCJKCharacter(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (isCJKCharacter(c)) words.push_back(std::u32string(1, c));
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// pdftotext -raw keeps the order in which a page draws its text, and most
// producers draw right-to-left words left to right across the page, so its
// words (each wrapped in U+202B ... U+202C) then stand in the page's visual
// order. Its layout mode orders right-to-left lines by the bidirectional
// rules, in reading order: the reference for pages that hold such words.
inline bool holdsRightToLeftWords(const std::string &utf8) {
  return utf8.find("\xE2\x80\xAB") != std::string::npos;
}

// The share of the reference's words that the text holds in the same order
// (the longest common subsequence over the reference's word count); 1 for
// an empty reference.
inline double wordsInOrder(const std::vector<std::u32string> &text,
                           const std::vector<std::u32string> &reference) {
  if (reference.empty()) return 1.0;
  std::vector<int32_t> previous(reference.size() + 1, 0);
  std::vector<int32_t> current(reference.size() + 1, 0);
  for (const std::u32string &word : text) {
    for (size_t column = 1; column <= reference.size(); ++column) {
      current[column] = word == reference[column - 1]
                            ? previous[column - 1] + 1
                            : std::max(previous[column], current[column - 1]);
    }
    std::swap(previous, current);
  }
  return static_cast<double>(previous[reference.size()]) / static_cast<double>(reference.size());
}

// For a diagnosis of misses: aligns the text with the reference by the
// longest common subsequence and describes up to `limit` places where they
// differ, each as the reference's words against the text's words there
// ("ref: a b | text: ab"). Quadratic in memory: meant for a page at a time.
inline std::vector<std::string> wordDifferences(const std::vector<std::u32string> &text,
                                                const std::vector<std::u32string> &reference,
                                                size_t limit) {
  const size_t rows = text.size();
  const size_t columns = reference.size();
  std::vector<int32_t> table((rows + 1) * (columns + 1), 0);
  auto at = [&](size_t row, size_t column) -> int32_t & {
    return table[row * (columns + 1) + column];
  };
  for (size_t row = rows; row-- > 0;) {
    for (size_t column = columns; column-- > 0;) {
      at(row, column) = text[row] == reference[column]
                            ? at(row + 1, column + 1) + 1
                            : std::max(at(row + 1, column), at(row, column + 1));
    }
  }
  auto utf8 = [](const std::u32string &word) {
    std::string result;
    char bytes[kVKUTF8MaxCharLength + 1];
    for (char32_t c : word) {
      if (VKEncodeUTF8Char(c, bytes) > 0) result += bytes;
    }
    return result;
  };
  std::vector<std::string> differences;
  size_t row = 0;
  size_t column = 0;
  while ((row < rows || column < columns) && differences.size() < limit) {
    if (row < rows && column < columns && text[row] == reference[column]) {
      ++row;
      ++column;
      continue;
    }
    std::string missing;
    std::string extra;
    while ((row < rows || column < columns) &&
           !(row < rows && column < columns && text[row] == reference[column])) {
      if (column < columns && (row == rows || at(row, column + 1) >= at(row + 1, column))) {
        missing += (missing.empty() ? "" : " ") + utf8(reference[column++]);
      } else {
        extra += (extra.empty() ? "" : " ") + utf8(text[row++]);
      }
    }
    differences.push_back("ref: " + missing + " | text: " + extra);
  }
  return differences;
}

}  // namespace ardix::testing

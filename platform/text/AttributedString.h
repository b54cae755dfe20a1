#pragma once

// Mutable text with attributes: UTF-16 characters (positions count UTF-16
// units) and runs of attribute dictionaries that cover them without gaps.
// Indexes and ranges from callers are clamped to the text. Every change
// raises changeCount(), which layouts over the text watch.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/TextAttributes.h"
#include "platform/text/TextRange.h"

namespace ardix::platform {

class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::u16string text, TextAttributes attributes = {});
  // From UTF-8 text; invalid sequences become U+FFFD.
  static AttributedString FromUTF8(std::string_view text, TextAttributes attributes = {});

  const std::u16string &string() const { return text_; }
  std::string utf8String() const;
  size_t length() const { return text_.size(); }
  uint64_t changeCount() const { return changes_; }

  // The attributes at the index and, when asked, the range of the run
  // around it (the whole run of equal attributes). An index at or past the
  // end gives an empty dictionary and an empty range at the end.
  const TextAttributes &attributes(size_t index, TextRange *effectiveRange = nullptr) const;
  // One attribute at the index; the range is the longest stretch around the
  // index over which the attribute has an equal value (or stays absent).
  const TextAttributeValue *attribute(std::string_view key, size_t index,
                                      TextRange *effectiveRange = nullptr) const;

  void setAttributes(const TextAttributes &attributes, TextRange range);
  void addAttribute(std::string_view key, TextAttributeValue value, TextRange range);
  void addAttributes(const TextAttributes &attributes, TextRange range);
  void removeAttribute(std::string_view key, TextRange range);
  // One change of applyAttributeChanges: the value added under the key, or,
  // without a value, the key removed.
  struct AttributeChange {
    std::string_view key;
    std::optional<TextAttributeValue> value;
  };
  // The same text and runs as adding or removing each change over the range
  // in turn (addAttribute, removeAttribute), runs joined where those calls
  // join them, but over a range inside one run without cutting and joining
  // the runs for every change.
  void applyAttributeChanges(std::span<const AttributeChange> changes, TextRange range);

  // The runs meeting the range, each cut to it, in text order.
  void enumerateRuns(TextRange range,
                     const std::function<void(const TextAttributes &, TextRange)> &visit) const;

  // Replaces the characters of the range. Plain text takes the attributes of
  // the first replaced character, or of the one before an empty range (the
  // one after it at the start).
  void replaceCharacters(TextRange range, std::u16string_view text);
  void replaceCharacters(TextRange range, const AttributedString &text);
  void append(const AttributedString &text);
  void insert(const AttributedString &text, size_t index);
  void deleteCharacters(TextRange range) { replaceCharacters(range, std::u16string_view()); }
  // Deletes the ranges, given in text order, in one pass over the text: the
  // same text and runs as deleting each of them from the last to the first.
  // Ranges are clamped to the text; a part of a range that overlaps one
  // before it is left out.
  void deleteCharacters(std::span<const TextRange> ranges);

  AttributedString attributedSubstring(TextRange range) const;

  // The range of whole paragraphs that the range touches, paragraph ends
  // included. CR, LF, CR LF and U+2029 end a paragraph; U+2028 only breaks
  // a line.
  TextRange paragraphRange(TextRange range) const;

  bool operator==(const AttributedString &other) const;
  // Whether the range holds the characters of the other string's range in
  // the very same dictionaries (not merely equal ones), run for run. A
  // dictionary two strings share is never changed in place, so that what
  // was worked out from the one range holds for the other.
  bool sharesRuns(TextRange range, const AttributedString &other, TextRange otherRange) const;

 private:
  // A run's dictionary is shared and never changed in place: splitting a
  // run, copying or cutting the string shares it, and a change makes a new
  // one. Never null.
  using SharedAttributes = std::shared_ptr<const TextAttributes>;
  struct Run {
    size_t start = 0;
    SharedAttributes attributes;
  };

  static SharedAttributes Share(TextAttributes attributes);
  static bool SameAttributes(const SharedAttributes &a, const SharedAttributes &b);

  // Index of the run holding the position (position < length).
  size_t runIndexAt(size_t position) const;
  size_t runEnd(size_t runIndex) const;
  // Makes a run start at the position (inside the text); returns its index.
  size_t splitAt(size_t position);
  // Joins neighbouring runs of equal attributes: all of them, or those
  // between two run indexes (both included), those last changed in the
  // named key when one is given.
  void mergeRuns();
  void mergeRuns(size_t from, size_t to, std::string_view changedKey = {});
  // Applies the change to the dictionary of each run of the range that it
  // changes (as the first function answers), copying those other runs or
  // strings share. The change is in the named key alone when one is given.
  template <typename Changes, typename Change>
  void changeRuns(TextRange range, const Changes &changes, const Change &change,
                  std::string_view changedKey = {});
  // Replaces the characters of the (clamped) range with the text, whose
  // runs start from 0.
  void replaceRuns(TextRange range, std::u16string_view text, std::vector<Run> runs);
  void changed() { ++changes_; }

  std::u16string text_;
  std::vector<Run> runs_;
  uint64_t changes_ = 0;
};

// Whether the character ends a paragraph (CR, LF, U+2029).
inline bool IsParagraphSeparator(char16_t character) {
  return character == u'\r' || character == u'\n' || character == 0x2029;
}

}  // namespace ardix::platform

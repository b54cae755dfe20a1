#include "platform/text/AttributedString.h"

#include <unicode/unistr.h>

#include <algorithm>

namespace ardix::platform {

namespace {

const TextAttributes &emptyAttributes() {
  static const TextAttributes empty;
  return empty;
}

}  // namespace

AttributedString::AttributedString(std::u16string text, TextAttributes attributes)
    : text_(std::move(text)) {
  if (!text_.empty()) runs_.push_back({0, std::move(attributes)});
}

AttributedString AttributedString::FromUTF8(std::string_view text, TextAttributes attributes) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  return AttributedString(
      std::u16string(reinterpret_cast<const char16_t *>(unicode.getBuffer()), unicode.length()),
      std::move(attributes));
}

std::string AttributedString::utf8String() const {
  std::string result;
  icu::UnicodeString(text_.data(), static_cast<int32_t>(text_.size())).toUTF8String(result);
  return result;
}

size_t AttributedString::runIndexAt(size_t position) const {
  auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                [](size_t value, const Run &run) { return value < run.start; });
  return static_cast<size_t>(after - runs_.begin()) - 1;
}

size_t AttributedString::runEnd(size_t runIndex) const {
  return runIndex + 1 < runs_.size() ? runs_[runIndex + 1].start : text_.size();
}

size_t AttributedString::splitAt(size_t position) {
  if (position >= text_.size()) return runs_.size();
  const size_t index = runIndexAt(position);
  if (runs_[index].start == position) return index;
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
               Run{position, runs_[index].attributes});
  return index + 1;
}

void AttributedString::mergeRuns() {
  if (!runs_.empty()) mergeRuns(0, runs_.size() - 1);
}

void AttributedString::mergeRuns(size_t from, size_t to) {
  if (runs_.empty()) return;
  to = std::min(to, runs_.size() - 1);
  if (from >= to) return;
  size_t kept = from;
  for (size_t index = from + 1; index <= to; ++index) {
    if (TextAttributesEqual(runs_[kept].attributes, runs_[index].attributes)) continue;
    ++kept;
    if (kept != index) runs_[kept] = std::move(runs_[index]);
  }
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(kept) + 1,
              runs_.begin() + static_cast<std::ptrdiff_t>(to) + 1);
}

const TextAttributes &AttributedString::attributes(size_t index, TextRange *effectiveRange) const {
  if (index >= text_.size()) {
    if (effectiveRange != nullptr) *effectiveRange = {text_.size(), 0};
    return emptyAttributes();
  }
  const size_t run = runIndexAt(index);
  if (effectiveRange != nullptr) {
    *effectiveRange = {runs_[run].start, runEnd(run) - runs_[run].start};
  }
  return runs_[run].attributes;
}

const TextAttributeValue *AttributedString::attribute(std::string_view key, size_t index,
                                                      TextRange *effectiveRange) const {
  if (index >= text_.size()) {
    if (effectiveRange != nullptr) *effectiveRange = {text_.size(), 0};
    return nullptr;
  }
  auto valueIn = [&](size_t run) -> const TextAttributeValue * {
    auto found = runs_[run].attributes.find(key);
    return found == runs_[run].attributes.end() ? nullptr : &found->second;
  };
  auto same = [](const TextAttributeValue *a, const TextAttributeValue *b) {
    if (a == nullptr || b == nullptr) return a == b;
    return TextAttributeValuesEqual(*a, *b);
  };
  const size_t run = runIndexAt(index);
  const TextAttributeValue *value = valueIn(run);
  if (effectiveRange != nullptr) {
    size_t first = run;
    while (first > 0 && same(valueIn(first - 1), value)) --first;
    size_t last = run;
    while (last + 1 < runs_.size() && same(valueIn(last + 1), value)) ++last;
    *effectiveRange = {runs_[first].start, runEnd(last) - runs_[first].start};
  }
  return value;
}

void AttributedString::changeRuns(TextRange range,
                                  const std::function<void(TextAttributes &)> &change) {
  range = range.clampedTo(text_.size());
  if (range.length == 0) return;
  const size_t first = splitAt(range.location);
  const size_t last = splitAt(range.end());
  for (size_t index = first; index < last; ++index) change(runs_[index].attributes);
  // Runs outside the change were already apart; only the changed runs and
  // their two neighbours can have become equal.
  mergeRuns(first > 0 ? first - 1 : 0, last);
  changed();
}

void AttributedString::setAttributes(const TextAttributes &attributes, TextRange range) {
  changeRuns(range, [&](TextAttributes &run) { run = attributes; });
}

void AttributedString::addAttribute(std::string_view key, TextAttributeValue value,
                                    TextRange range) {
  changeRuns(range, [&](TextAttributes &run) { run.insert_or_assign(std::string(key), value); });
}

void AttributedString::addAttributes(const TextAttributes &attributes, TextRange range) {
  changeRuns(range, [&](TextAttributes &run) {
    for (const auto &[key, value] : attributes) run.insert_or_assign(key, value);
  });
}

void AttributedString::removeAttribute(std::string_view key, TextRange range) {
  changeRuns(range, [&](TextAttributes &run) {
    auto found = run.find(key);
    if (found != run.end()) run.erase(found);
  });
}

void AttributedString::enumerateRuns(
    TextRange range, const std::function<void(const TextAttributes &, TextRange)> &visit) const {
  range = range.clampedTo(text_.size());
  if (range.length == 0) return;
  for (size_t run = runIndexAt(range.location); run < runs_.size(); ++run) {
    const size_t start = std::max(runs_[run].start, range.location);
    const size_t end = std::min(runEnd(run), range.end());
    if (start >= range.end()) break;
    visit(runs_[run].attributes, {start, end - start});
  }
}

void AttributedString::replaceCharacters(TextRange range, std::u16string_view text) {
  range = range.clampedTo(text_.size());
  TextAttributes attributes;
  if (range.length > 0) {
    attributes = this->attributes(range.location);
  } else if (range.location > 0) {
    attributes = this->attributes(range.location - 1);
  } else if (!text_.empty()) {
    attributes = this->attributes(0);
  }
  replaceCharacters(range, AttributedString(std::u16string(text), std::move(attributes)));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString &text) {
  range = range.clampedTo(text_.size());
  // Cut the runs at both ends, drop those inside, shift the rest.
  std::vector<Run> before;
  std::vector<Run> after;
  for (size_t run = 0; run < runs_.size(); ++run) {
    const size_t start = runs_[run].start;
    const size_t end = runEnd(run);
    if (start < range.location) before.push_back({start, runs_[run].attributes});
    if (end > range.end()) {
      after.push_back(
          {std::max(start, range.end()) - range.length + text.length(), runs_[run].attributes});
    }
  }
  std::vector<Run> runs = std::move(before);
  for (const Run &run : text.runs_) runs.push_back({run.start + range.location, run.attributes});
  for (Run &run : after) runs.push_back(std::move(run));
  const AttributedString &source = text;
  std::u16string replacement = source.text_;  // the text may be this very string
  text_.replace(range.location, range.length, replacement);
  runs_ = std::move(runs);
  mergeRuns();
  changed();
}

void AttributedString::deleteCharacters(std::span<const TextRange> ranges) {
  std::u16string text;
  text.reserve(text_.size());
  std::vector<Run> runs;
  size_t run = 0;  // the run holding the start of the piece kept next
  bool deleted = false;
  // Keeps the characters [from, to) and the runs over them.
  const auto keep = [&](size_t from, size_t to) {
    if (from >= to) return;
    const size_t offset = text.size();
    text.append(text_, from, to - from);
    while (runEnd(run) <= from) ++run;
    for (size_t index = run; index < runs_.size() && runs_[index].start < to; ++index) {
      const size_t start = std::max(runs_[index].start, from) - from + offset;
      // A run that ends in this piece is read no more: its attributes move.
      if (runEnd(index) <= to)
        runs.push_back({start, std::move(runs_[index].attributes)});
      else
        runs.push_back({start, runs_[index].attributes});
    }
  };
  size_t kept = 0;  // the end of what was deleted so far
  for (TextRange range : ranges) {
    range = range.clampedTo(text_.size());
    const size_t from = std::max(range.location, kept);
    if (range.end() <= from) continue;
    keep(kept, from);
    kept = range.end();
    deleted = true;
  }
  if (!deleted) return;
  keep(kept, text_.size());
  text_ = std::move(text);
  runs_ = std::move(runs);
  mergeRuns();
  changed();
}

void AttributedString::append(const AttributedString &text) {
  if (&text == this) {
    const AttributedString copy(text);
    append(copy);
    return;
  }
  // Only the runs of the appended text are added, so that building a long
  // text piece by piece stays linear.
  const size_t offset = text_.size();
  if (offset == 0) runs_.clear();
  text_ += text.text_;
  for (const Run &run : text.runs_) {
    if (!runs_.empty() && TextAttributesEqual(runs_.back().attributes, run.attributes)) continue;
    runs_.push_back({run.start + offset, run.attributes});
  }
  changed();
}

void AttributedString::insert(const AttributedString &text, size_t index) {
  replaceCharacters(TextRange{index, 0}, text);
}

AttributedString AttributedString::attributedSubstring(TextRange range) const {
  range = range.clampedTo(text_.size());
  AttributedString result;
  result.text_ = text_.substr(range.location, range.length);
  enumerateRuns(range, [&](const TextAttributes &attributes, TextRange part) {
    result.runs_.push_back({part.location - range.location, attributes});
  });
  return result;
}

TextRange AttributedString::paragraphRange(TextRange range) const {
  range = range.clampedTo(text_.size());
  size_t start = range.location;
  while (start > 0 && !IsParagraphSeparator(text_[start - 1])) --start;
  // A CR LF pair is one end: a range starting on its LF belongs to the
  // paragraph the CR ends.
  if (start > 0 && start == range.location && text_[start - 1] == u'\r' && start < text_.size() &&
      text_[start] == u'\n') {
    --start;
    while (start > 0 && !IsParagraphSeparator(text_[start - 1])) --start;
  }
  size_t end = range.length > 0 ? range.end() - 1 : range.location;
  if (range.length > 0 && text_[end] == u'\r' && end + 1 < text_.size() &&
      text_[end + 1] == u'\n') {
    ++end;
  }
  while (end < text_.size() && !IsParagraphSeparator(text_[end])) ++end;
  if (end < text_.size()) {
    if (text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n') ++end;
    ++end;
  }
  return {start, end - start};
}

bool AttributedString::operator==(const AttributedString &other) const {
  if (text_ != other.text_ || runs_.size() != other.runs_.size()) return false;
  for (size_t index = 0; index < runs_.size(); ++index) {
    if (runs_[index].start != other.runs_[index].start ||
        !TextAttributesEqual(runs_[index].attributes, other.runs_[index].attributes)) {
      return false;
    }
  }
  return true;
}

}  // namespace ardix::platform

#include "platform/text/AttributedString.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ardix::platform {

namespace {

const TextAttributes &emptyAttributes() {
  static const TextAttributes empty;
  return empty;
}

// Whether two values are the same in every respect, not merely equal as
// TextAttributeValuesEqual counts it (a font of the same face and size may
// be another font object): storing the one in place of the other changes
// nothing. Kinds not compared here count as different.
bool identicalValues(const TextAttributeValue &a, const TextAttributeValue &b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto &left) -> bool {
        using Value = std::decay_t<decltype(left)>;
        const Value &right = std::get<Value>(b);
        if constexpr (std::is_same_v<Value, int64_t> || std::is_same_v<Value, std::string> ||
                      std::is_same_v<Value, GlyphInfo>) {
          return left == right;
        } else if constexpr (std::is_same_v<Value, double> || std::is_same_v<Value, CanvasColor> ||
                             std::is_same_v<Value, DeviceCMYKColor>) {
          static_assert(std::is_trivially_copyable_v<Value>);
          return std::memcmp(&left, &right, sizeof(Value)) == 0;
        } else if constexpr (std::is_same_v<Value, TextShadow>) {
          return false;
        } else {
          return left == right;  // shared objects: the same one
        }
      },
      a);
}

bool holdsIdentical(const TextAttributes &attributes, std::string_view key,
                    const TextAttributeValue &value) {
  auto found = attributes.find(key);
  return found != attributes.end() && identicalValues(found->second, value);
}

// Whether neighbouring runs of these dictionaries are joined: the same
// dictionary, or equal ones; where they are not, a key they differ in goes
// to the difference given. Neighbouring runs mostly differ in the key they
// differed in last (a document's runs in one key, such as their tracking):
// that key and the changed one are compared before the whole dictionaries.
// Only a hint: it never decides that runs are equal.
bool sameRuns(const TextAttributes &left, const TextAttributes &right, std::string_view changedKey,
              std::string *difference = nullptr) {
  if (&left == &right) return true;
  thread_local std::string lastDifference;
  const auto differInKey = [&](std::string_view key) {
    if (key.empty()) return false;
    const auto a = left.find(key);
    const auto b = right.find(key);
    if ((a == left.end()) != (b == right.end())) return true;
    return a != left.end() && !TextAttributeValuesEqual(a->second, b->second);
  };
  const auto differ = [&](std::string_view key) {
    if (difference != nullptr) *difference = key;
    return false;
  };
  if (differInKey(changedKey)) return differ(changedKey);
  if (differInKey(lastDifference)) return differ(lastDifference);
  // As TextAttributesEqual, noting the first key the two differ in.
  if (left.size() != right.size()) {
    if (difference == nullptr) return false;
    // The first key only one of them holds, or holds another value of.
    auto a = left.begin();
    auto b = right.begin();
    while (a != left.end() && b != right.end() && a->first == b->first &&
           TextAttributeValuesEqual(a->second, b->second)) {
      ++a;
      ++b;
    }
    if (a == left.end()) return differ(b->first);
    if (b == right.end() || a->first <= b->first) return differ(a->first);
    return differ(b->first);
  }
  for (auto a = left.begin(), b = right.begin(); a != left.end(); ++a, ++b) {
    if (a->first != b->first || !TextAttributeValuesEqual(a->second, b->second)) {
      lastDifference = a->first;
      return differ(lastDifference);
    }
  }
  return true;
}

// Changes to a range often copy its dictionary, join the range to a
// neighbour that has become equal to it and let the copy go, then copy
// again for the next change. A dictionary let go that nothing else holds
// is kept (one per thread), and the next copy is assigned into it, so that
// its nodes are used again rather than freed and made anew.
std::shared_ptr<TextAttributes> &spareAttributes() {
  thread_local std::shared_ptr<TextAttributes> spare;
  return spare;
}

std::shared_ptr<const TextAttributes> copyOf(const TextAttributes &attributes) {
  std::shared_ptr<TextAttributes> &spare = spareAttributes();
  if (!spare || spare.use_count() != 1) return std::make_shared<TextAttributes>(attributes);
  *spare = attributes;
  return std::move(spare);
}

void letGo(std::shared_ptr<const TextAttributes> attributes) {
  if (!attributes || attributes.use_count() != 1) return;
  std::shared_ptr<TextAttributes> &spare = spareAttributes();
  if (!spare) spare = std::const_pointer_cast<TextAttributes>(std::move(attributes));
}

}  // namespace

AttributedString::SharedAttributes AttributedString::Share(TextAttributes attributes) {
  // Made mutable, so that a dictionary no other run holds may change in
  // place; the shared empty one is always held here as well.
  static const SharedAttributes empty = std::make_shared<TextAttributes>();
  if (attributes.empty()) return empty;
  return std::make_shared<TextAttributes>(std::move(attributes));
}

bool AttributedString::SameAttributes(const SharedAttributes &a, const SharedAttributes &b) {
  return a == b || TextAttributesEqual(*a, *b);
}

AttributedString::AttributedString(std::u16string text, TextAttributes attributes)
    : text_(std::move(text)) {
  if (!text_.empty()) runs_.push_back({0, Share(std::move(attributes))});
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

void AttributedString::mergeRuns(size_t from, size_t to, std::string_view changedKey) {
  if (runs_.empty()) return;
  to = std::min(to, runs_.size() - 1);
  if (from >= to) return;
  size_t kept = from;
  for (size_t index = from + 1; index <= to; ++index) {
    if (sameRuns(*runs_[kept].attributes, *runs_[index].attributes, changedKey)) continue;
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
  return *runs_[run].attributes;
}

const TextAttributeValue *AttributedString::attribute(std::string_view key, size_t index,
                                                      TextRange *effectiveRange) const {
  if (index >= text_.size()) {
    if (effectiveRange != nullptr) *effectiveRange = {text_.size(), 0};
    return nullptr;
  }
  auto valueIn = [&](size_t run) -> const TextAttributeValue * {
    const TextAttributes &attributes = *runs_[run].attributes;
    auto found = attributes.find(key);
    return found == attributes.end() ? nullptr : &found->second;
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

template <typename Changes, typename Change>
void AttributedString::changeRuns(TextRange range, const Changes &changes, const Change &change,
                                  std::string_view changedKey) {
  range = range.clampedTo(text_.size());
  if (range.length == 0) return;
  const size_t first = splitAt(range.location);
  const size_t last = splitAt(range.end());
  // Runs that shared a dictionary share the changed one too, so that they
  // compare by identity and a dictionary is copied once per change.
  constexpr size_t kRemembered = 8;
  std::pair<const TextAttributes *, SharedAttributes> made[kRemembered];
  size_t madeCount = 0;
  for (size_t index = first; index < last; ++index) {
    SharedAttributes &attributes = runs_[index].attributes;
    const TextAttributes *before = attributes.get();
    const size_t remembered = std::min(madeCount, kRemembered);
    const auto known = std::find_if(made, made + remembered,
                                    [&](const auto &pair) { return pair.first == before; });
    if (known != made + remembered) {
      attributes = known->second;
      continue;
    }
    if (!changes(*before)) continue;
    if (attributes.use_count() == 1) {
      // No other run or string holds it: it changes in place (it was made
      // mutable by Share).
      change(const_cast<TextAttributes &>(*before));
      continue;
    }
    auto copy = std::make_shared<TextAttributes>(*before);
    change(*copy);
    attributes = std::move(copy);
    made[madeCount++ % kRemembered] = {before, attributes};
  }
  // Runs outside the change were already apart; only the changed runs and
  // their two neighbours can have become equal.
  mergeRuns(first > 0 ? first - 1 : 0, last, changedKey);
  changed();
}

void AttributedString::setAttributes(const TextAttributes &attributes, TextRange range) {
  range = range.clampedTo(text_.size());
  if (range.length == 0) return;
  const size_t first = splitAt(range.location);
  const size_t last = splitAt(range.end());
  const SharedAttributes shared = Share(attributes);
  for (size_t index = first; index < last; ++index) runs_[index].attributes = shared;
  mergeRuns(first > 0 ? first - 1 : 0, last);
  changed();
}

void AttributedString::addAttribute(std::string_view key, TextAttributeValue value,
                                    TextRange range) {
  changeRuns(
      range, [&](const TextAttributes &run) { return !holdsIdentical(run, key, value); },
      [&](TextAttributes &run) {
        // The key is made a string only where the run lacks it.
        if (auto found = run.find(key); found != run.end())
          found->second = value;
        else
          run.emplace(std::string(key), value);
      },
      key);
}

void AttributedString::applyAttributeChanges(std::span<const AttributeChange> changes,
                                             TextRange range) {
  range = range.clampedTo(text_.size());
  if (range.length == 0 || changes.empty()) return;
  const size_t run = runIndexAt(range.location);
  if (runEnd(run) < range.end()) {
    for (const AttributeChange &change : changes) {
      if (change.value)
        addAttribute(change.key, *change.value, range);
      else
        removeAttribute(change.key, range);
    }
    return;
  }
  // Each call would cut the run at the range, change the range's dictionary
  // and join the range to a neighbour that became equal to it (the
  // neighbour's dictionary, or the range's, then holding both), so that the
  // next call cuts them apart again. The three dictionaries follow those
  // calls here; the runs are cut and joined once.
  const bool cutBefore = range.location > runs_[run].start;
  const bool cutAfter = range.end() < runEnd(run);
  SharedAttributes before =
      cutBefore ? runs_[run].attributes : (run > 0 ? runs_[run - 1].attributes : nullptr);
  SharedAttributes after = cutAfter
                               ? runs_[run].attributes
                               : (run + 1 < runs_.size() ? runs_[run + 1].attributes : nullptr);
  // Taken from its run, so that it is held as often as the range's run
  // would hold it: where the run is not cut, a dictionary no other string
  // holds changes in place, as addAttribute changes it.
  SharedAttributes inside = std::move(runs_[run].attributes);
  std::string differsBefore;
  std::string differsAfter;
  try {
    // Between changes the range shares a neighbour's dictionary exactly
    // when it equals it (as the calls leave runs), so that a change to a
    // value equal to the one there joins or parts nothing and is compared
    // with nothing.
    for (const AttributeChange &change : changes) {
      const auto found = inside->find(change.key);
      const bool holds = found != inside->end();
      if (change.value ? holds && identicalValues(found->second, *change.value) : !holds) continue;
      const bool equalValue =
          change.value && holds && TextAttributeValuesEqual(found->second, *change.value);
      // The changed run would join the one before again.
      if (equalValue && inside == before) continue;
      const bool wasAfter = inside == after;
      const bool wasBefore = inside == before;
      // A dictionary held only here changes in place, as a run's does.
      if (inside.use_count() != 1) inside = copyOf(*inside);
      auto &attributes = const_cast<TextAttributes &>(*inside);
      if (!change.value) {
        attributes.erase(attributes.find(change.key));
      } else if (auto at = attributes.find(change.key); at != attributes.end()) {
        at->second = *change.value;
      } else {
        attributes.emplace(std::string(change.key), *change.value);
      }
      if (equalValue) {
        if (wasAfter) {
          after = inside;
          differsAfter.clear();
        }
        continue;
      }
      // A key the range differs in from a neighbour keeps them apart while
      // the changes are to other keys.
      const auto stillApart = [&](const std::string &difference) {
        return !difference.empty() && difference != change.key;
      };
      bool joinsBefore = false;
      if (before && wasBefore) {
        differsBefore = change.key;
      } else if (before && !stillApart(differsBefore)) {
        joinsBefore = sameRuns(*before, *inside, change.key, &differsBefore);
      }
      if (joinsBefore) {
        letGo(std::move(inside));
        inside = before;
        differsBefore.clear();
        differsAfter.clear();
        if (after && sameRuns(*before, *after, change.key, &differsAfter)) after = before;
      } else if (after && wasAfter) {
        differsAfter = change.key;
      } else if (after && !stillApart(differsAfter) &&
                 sameRuns(*inside, *after, change.key, &differsAfter)) {
        after = inside;
        differsAfter.clear();
      }
    }
  } catch (...) {
    runs_[run].attributes = std::move(inside);
    throw;
  }
  // The part before the range keeps its dictionary; those of the range and
  // of the part or run after it are set once the run is cut.
  runs_[run].attributes = cutBefore ? before : inside;
  const size_t first = splitAt(range.location);
  const size_t last = splitAt(range.end());
  runs_[first].attributes = std::move(inside);
  if (last < runs_.size()) runs_[last].attributes = std::move(after);
  // The last change compared the range with its neighbours: those it joins
  // share its dictionary, the others differ from it.
  if (last < runs_.size() && runs_[last].attributes == runs_[first].attributes) {
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(last));
  }
  if (first > 0 && runs_[first - 1].attributes == runs_[first].attributes) {
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first));
  }
  changed();
}

void AttributedString::addAttributes(const TextAttributes &attributes, TextRange range) {
  changeRuns(
      range,
      [&](const TextAttributes &run) {
        return !std::all_of(attributes.begin(), attributes.end(), [&](const auto &entry) {
          return holdsIdentical(run, entry.first, entry.second);
        });
      },
      [&](TextAttributes &run) {
        for (const auto &[key, value] : attributes) run.insert_or_assign(key, value);
      });
}

void AttributedString::removeAttribute(std::string_view key, TextRange range) {
  changeRuns(
      range, [&](const TextAttributes &run) { return run.find(key) != run.end(); },
      [&](TextAttributes &run) { run.erase(run.find(key)); }, key);
}

void AttributedString::enumerateRuns(
    TextRange range, const std::function<void(const TextAttributes &, TextRange)> &visit) const {
  range = range.clampedTo(text_.size());
  if (range.length == 0) return;
  for (size_t run = runIndexAt(range.location); run < runs_.size(); ++run) {
    const size_t start = std::max(runs_[run].start, range.location);
    const size_t end = std::min(runEnd(run), range.end());
    if (start >= range.end()) break;
    visit(*runs_[run].attributes, {start, end - start});
  }
}

void AttributedString::replaceCharacters(TextRange range, std::u16string_view text) {
  range = range.clampedTo(text_.size());
  std::vector<Run> runs;
  if (!text.empty()) {
    size_t from = range.location;
    if (range.length == 0 && range.location > 0) from = range.location - 1;
    runs.push_back(
        {0, from < text_.size() ? runs_[runIndexAt(from)].attributes : Share(TextAttributes())});
  }
  // The text may be a part of this very string.
  const std::u16string replacement(text);
  replaceRuns(range, replacement, std::move(runs));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString &text) {
  range = range.clampedTo(text_.size());
  if (&text == this) {
    const AttributedString copy(text);
    replaceRuns(range, copy.text_, copy.runs_);
    return;
  }
  replaceRuns(range, text.text_, text.runs_);
}

void AttributedString::replaceRuns(TextRange range, std::u16string_view text,
                                   std::vector<Run> runs) {
  // Cut the runs at both ends, drop those inside, shift the rest.
  const size_t first = splitAt(range.location);
  const size_t last = splitAt(range.end());
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first),
              runs_.begin() + static_cast<std::ptrdiff_t>(last));
  for (size_t index = first; index < runs_.size(); ++index)
    runs_[index].start = runs_[index].start - range.length + text.size();
  for (Run &run : runs) run.start += range.location;
  const size_t inserted = runs.size();
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first),
               std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
  text_.replace(range.location, range.length, text);
  // Only the inserted runs and their two neighbours can have become equal.
  mergeRuns(first > 0 ? first - 1 : 0, first + inserted);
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
    if (!runs_.empty() && SameAttributes(runs_.back().attributes, run.attributes)) continue;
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
  if (range.length == 0) return result;
  for (size_t run = runIndexAt(range.location); run < runs_.size(); ++run) {
    if (runs_[run].start >= range.end()) break;
    result.runs_.push_back(
        {std::max(runs_[run].start, range.location) - range.location, runs_[run].attributes});
  }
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
        !SameAttributes(runs_[index].attributes, other.runs_[index].attributes)) {
      return false;
    }
  }
  return true;
}

bool AttributedString::sharesRuns(TextRange range, const AttributedString &other,
                                  TextRange otherRange) const {
  range = range.clampedTo(text_.size());
  otherRange = otherRange.clampedTo(other.text_.size());
  if (range.length != otherRange.length) return false;
  if (std::u16string_view(text_).substr(range.location, range.length) !=
      std::u16string_view(other.text_).substr(otherRange.location, otherRange.length))
    return false;
  if (range.length == 0) return true;
  // Walks both strings' runs over the range, from one place where either
  // changes dictionary to the next.
  size_t run = runIndexAt(range.location);
  size_t otherRun = other.runIndexAt(otherRange.location);
  for (size_t offset = 0; offset < range.length;) {
    if (runs_[run].attributes != other.runs_[otherRun].attributes) return false;
    const size_t end =
        std::min(runEnd(run) - range.location, other.runEnd(otherRun) - otherRange.location);
    if (runEnd(run) - range.location == end) ++run;
    if (other.runEnd(otherRun) - otherRange.location == end) ++otherRun;
    offset = end;
  }
  return true;
}

}  // namespace ardix::platform

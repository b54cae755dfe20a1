/*
 * Exercises AttributedString, UTF-16 text whose characters carry attribute dictionaries held in
 * runs, with fixed cases and with long pseudo-random sequences. The fixed cases pin down ranges,
 * clamping, inherited attributes and paragraph limits on small strings that can be traced by hand.
 * The random ones make the same changes to a string and to something simpler, a plain vector of
 * values or a second string changed step by step, and then compare the two. Their generators start
 * from constant seeds and each draw moves the state on, so adding or reordering a draw changes the
 * data of the steps after it.
 */
#include "platform/text/AttributedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ardix::platform {
namespace {

// The key is copied into a std::string, so the dictionary does not depend on how long the caller's
// view lives.
TextAttributes number(std::string_view key, double value) { return {{std::string(key), value}}; }

// A missing key and a value that is not a number both give -1, so expect some other number when
// the difference matters.
double numberAt(const AttributedString &text, std::string_view key, size_t index) {
  const TextAttributeValue *value = text.attribute(key, index);
  return value != nullptr ? TextAttributeNumber(*value).value_or(-1) : -1;
}

TEST(AttributedString, AttributesSplitAndMergeRuns) {
  AttributedString text(u"abcdefghij", number(NSKernAttributeName, 1));
  // Only positions 2 to 4 get the second key, which leaves three runs: 0+2, 2+3 and 5+5.
  text.addAttribute(NSBaselineOffsetAttributeName, 2.0, {2, 3});
  TextRange range;
  text.attributes(3, &range);
  EXPECT_EQ(range, (TextRange{2, 3}));
  // The kern attribute alone stays one stretch across the split runs.
  text.attribute(NSKernAttributeName, 3, &range);
  EXPECT_EQ(range, (TextRange{0, 10}));

  // The range is wider than the stretch that holds the key. Once the key is gone the three
  // dictionaries are equal, and the runs must join to 0+10.
  text.removeAttribute(NSBaselineOffsetAttributeName, {0, 10});
  text.attributes(3, &range);
  EXPECT_EQ(range, (TextRange{0, 10})) << "equal runs merge again";

  // Unlike addAttribute, this replaces the whole dictionary, so kern is gone at 9 as well. Of the
  // 50 characters asked for, only 8 and 9 exist, which gives the run 8+2.
  text.setAttributes(number(NSStrokeWidthAttributeName, -3), {8, 50});  // clamped
  EXPECT_EQ(text.attribute(NSKernAttributeName, 9), nullptr);
  EXPECT_EQ(numberAt(text, NSStrokeWidthAttributeName, 9), -3);
  text.attributes(9, &range);
  EXPECT_EQ(range, (TextRange{8, 2}));

  // Past the end: nothing, and an empty range at the end.
  EXPECT_TRUE(text.attributes(99, &range).empty());
  EXPECT_EQ(range, (TextRange{10, 0}));
  EXPECT_EQ(text.attribute(NSKernAttributeName, 99), nullptr);
}

// Changes only rejoin runs around the changed range, so after any sequence
// of changes the runs must still be maximal and match each character's value.
TEST(AttributedString, RunsStayMaximalAfterManyChanges) {
  constexpr size_t kLength = 40;
  AttributedString text(std::u16string(kLength, u'x'), number(NSKernAttributeName, 0));
  std::vector<double> expected(kLength, 0);
  // A constant seed makes a failing step come back on the next run. The arithmetic is unsigned, so
  // its overflow wraps by definition, and the result is taken from the upper bits because the low
  // bits of such a generator repeat after short periods.
  uint32_t state = 12345;
  auto next = [&](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  for (int step = 0; step < 400; ++step) {
    // A range can run past the end: location 39 with length 6 reaches 45, while only character 39
    // exists. The model therefore stops at kLength, as the string has to.
    const size_t location = next(kLength);
    const size_t length = 1 + next(6);
    // With just three possible values, neighbouring stretches often get the same one, which is
    // what makes runs join.
    const double value = next(3);
    text.addAttribute(NSKernAttributeName, value, {location, length});
    for (size_t index = location; index < std::min(kLength, location + length); ++index)
      expected[index] = value;

    std::vector<std::pair<TextRange, double>> runs;
    text.enumerateRuns({0, kLength}, [&](const TextAttributes &attributes, TextRange range) {
      runs.emplace_back(range, NumberAttribute(attributes, NSKernAttributeName).value_or(-1));
    });
    for (size_t run = 0; run < runs.size(); ++run) {
      // Two neighbours with the same kern would mean that a change failed to join them. Kern is
      // the only key in this string, so comparing its value is enough.
      if (run > 0) ASSERT_NE(runs[run - 1].second, runs[run].second) << "step " << step;
      for (size_t index = runs[run].first.location; index < runs[run].first.end(); ++index)
        ASSERT_EQ(expected[index], runs[run].second) << "step " << step << " index " << index;
    }
  }
}

// Changes given together give the text, the runs and the very values of the
// same changes made one by one, also where a change makes a run equal, but
// not identical, to a neighbour (0 and -0, equal paragraph styles that are
// two objects): the calls one by one join the run to it, and the values that
// stay are the neighbour's.
TEST(AttributedString, ChangesTogetherAsOneByOne) {
  constexpr size_t kLength = 24;
  // Each call makes a new object, so two styles with the same indent are equal by content but
  // differ by address.
  const auto style = [](double indent) {
    auto made = std::make_shared<ParagraphStyle>();
    made->headIndent = indent;
    return std::shared_ptr<const ParagraphStyle>(std::move(made));
  };
  // The first two compare equal as doubles and differ only in the sign bit, so a run can join its
  // neighbour and still show which of the two values was kept.
  const std::vector<TextAttributeValue> kerns = {0.0, -0.0, 1.0};
  const std::vector<TextAttributeValue> styles = {style(0), style(0), style(5)};
  const std::vector<TextAttributeValue> offsets = {0.0, 2.0, 0.0};
  uint32_t state = 777;
  auto next = [&](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  // Each run's range and its values, doubles by their bits and shared
  // objects by identity.
  const auto runsOf = [](const AttributedString &text) {
    // Runs are spelled out as text because comparing the values themselves would take 0 for -0 and
    // one style object for another. The p or n after a number gives its sign bit, and a style is
    // shown by its address.
    std::vector<std::string> runs;
    text.enumerateRuns({0, text.length()}, [&](const TextAttributes &attributes, TextRange range) {
      std::string shown = std::to_string(range.location) + "+" + std::to_string(range.length);
      for (const auto &[key, value] : attributes) {
        shown += " " + key + "=";
        if (const auto *real = std::get_if<double>(&value))
          shown += std::to_string(*real) + (std::signbit(*real) ? "n" : "p");
        else if (const auto *held = std::get_if<std::shared_ptr<const ParagraphStyle>>(&value))
          shown += std::to_string(reinterpret_cast<uintptr_t>(held->get()));
      }
      runs.push_back(shown);
    });
    return runs;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    // A few runs to start from, made alike in two strings that share no
    // dictionaries, so that some change in place.
    AttributedString together(std::u16string(kLength, u'x'));
    // Built by its own constructor call and not copied from the first, since a copy would share
    // the first string's dictionaries.
    AttributedString oneByOne(std::u16string(kLength, u'x'));
    for (int run = 0; run < 4; ++run) {
      // Braces evaluate their elements from left to right, so the location is drawn before the
      // length.
      const TextRange range{next(kLength), 1 + next(8)};
      const TextAttributeValue &kern = kerns[next(3)];
      const TextAttributeValue &paragraph = styles[next(3)];
      // Both strings receive the very same style objects, so the addresses that runsOf prints can
      // be compared between them.
      for (AttributedString *text : {&together, &oneByOne}) {
        text->addAttribute(NSKernAttributeName, kern, range);
        text->addAttribute(NSParagraphStyleAttributeName, paragraph, range);
      }
    }
    std::vector<AttributedString::AttributeChange> changes;
    // From one to six changes are drawn, and the same key may come up more than once. The order of
    // the list then matters, because the later change decides the value.
    for (uint32_t count = 1 + next(6); count > 0; --count) {
      const uint32_t which = next(3);
      const std::string_view key = which == 0   ? NSKernAttributeName
                                   : which == 1 ? NSParagraphStyleAttributeName
                                                : NSBaselineOffsetAttributeName;
      const auto &values = which == 0 ? kerns : which == 1 ? styles : offsets;
      // About one change in five has no value, which stands for removing the key.
      if (next(5) == 0)
        changes.push_back({key, std::nullopt});
      else
        changes.push_back({key, values[next(3)]});
    }
    // Inside one run mostly, at times over several.
    const size_t location = next(kLength);
    // Two draws out of three give a length of 1 to 3, the third one of 1 to 12. Near the end the
    // range can reach past the last character.
    const TextRange range{location, next(3) ? 1 + next(3) : 1 + next(12)};
    together.applyAttributeChanges(changes, range);
    // The reference result applies the same list in the same order, each change over the whole
    // range before the next one starts.
    for (const auto &change : changes) {
      if (change.value)
        oneByOne.addAttribute(change.key, *change.value, range);
      else
        oneByOne.removeAttribute(change.key, range);
    }
    ASSERT_EQ(runsOf(together), runsOf(oneByOne)) << "trial " << trial;
  }
}

// Deleting many ranges at once gives the text and runs of deleting them one
// by one from the last, whatever runs they cut or join.
TEST(AttributedString, ManyRangesDeleteAsOneByOne) {
  constexpr size_t kLength = 60;
  uint32_t state = 4321;
  auto next = [&](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  for (int trial = 0; trial < 200; ++trial) {
    std::u16string units;
    for (size_t index = 0; index < kLength; ++index)
      units.push_back(static_cast<char16_t>(u'a' + next(26)));
    AttributedString text(units, number(NSKernAttributeName, 0));
    for (int change = 0; change < 8; ++change)
      text.addAttribute(NSKernAttributeName, static_cast<double>(next(3)),
                        {next(kLength), 1 + next(8)});
    // Ranges in order, apart or touching, some empty, the last maybe past
    // the end.
    std::vector<TextRange> ranges;
    // After each range the position moves past its length and then 1 to 6 further, so at least one
    // kept character lies between two ranges: a range 2+3 is followed by one that starts at 6 to
    // 11. Starts go up to 63, beyond the 60 characters.
    for (size_t at = next(4); at < kLength + 4; at += 1 + next(6)) {
      const size_t length = next(5);
      ranges.push_back({at, length});
      at += length;
    }
    AttributedString expected = text;
    // Going from the last range to the first keeps the positions of the ranges still to be deleted
    // valid, since a deletion shifts only what comes after it.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
      expected.deleteCharacters(*range);
    text.deleteCharacters(std::span<const TextRange>(ranges));
    ASSERT_TRUE(text == expected) << "trial " << trial;
  }
  AttributedString text(u"abcdef", number(NSKernAttributeName, 1));
  const uint64_t before = text.changeCount();
  // The first range is empty and the second starts past the six characters, so the change count
  // has to stay as it was.
  text.deleteCharacters(std::vector<TextRange>{{1, 0}, {9, 2}});
  EXPECT_EQ(text.changeCount(), before) << "nothing deleted, nothing changed";
  // Both ranges count positions in the text before the call. Together they cover 1 to 4, so b, c,
  // d and e go and "af" stays; taking the second range from the already shortened "aef" would
  // leave "ae" instead.
  text.deleteCharacters(std::vector<TextRange>{{1, 3}, {2, 3}});  // the second overlaps
  EXPECT_EQ(text.string(), u"af");
  EXPECT_GT(text.changeCount(), before);
}

// Strings made from one another (copies, parts, inserted text) share their
// runs' dictionaries: changing one string, in any way, never shows in
// another, and each character keeps the values last given to it.
TEST(AttributedString, StringsMadeFromOneAnotherChangeApart) {
  // Each character's kern and baseline offset (-1: absent), by string.
  using Model = std::vector<std::pair<double, double>>;
  uint32_t state = 777;
  auto next = [&](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  // Gives -1 for a missing key, as the model does, and -2 for a value that is not a number, so a
  // value of the wrong kind cannot pass for an absent one.
  auto valueAt = [](const AttributedString &text, std::string_view key, size_t index) {
    const TextAttributeValue *value = text.attribute(key, index);
    return value != nullptr ? TextAttributeNumber(*value).value_or(-2) : -1.0;
  };
  // The vector fills itself with copies of one string, so the three already start out related.
  std::vector<AttributedString> texts(
      3, AttributedString(std::u16string(12, u'x'), number(NSKernAttributeName, 0)));
  std::vector<Model> models(3, Model(12, {0, -1}));
  for (int step = 0; step < 1500; ++step) {
    const size_t which = next(3);
    AttributedString &text = texts[which];
    Model &model = models[which];
    // The location may equal the size, which means the end of the text, and the added 1 keeps the
    // bound above zero when the model is empty. The length is cut to what remains and may be 0.
    const size_t location = next(static_cast<uint32_t>(model.size()) + 1);
    const size_t length = std::min<size_t>(next(5), model.size() - location);
    // Fetches begin() anew on each call, which matters because erase and insert invalidate earlier
    // iterators of the model.
    const auto cut = [&](size_t at) { return model.begin() + static_cast<std::ptrdiff_t>(at); };
    switch (next(7)) {
      case 0:
      case 1: {
        const double value = next(3);
        text.addAttribute(NSKernAttributeName, value, {location, length});
        for (size_t index = location; index < location + length; ++index)
          model[index].first = value;
        break;
      }
      case 2: {
        const double value = next(2);
        text.addAttributes({{std::string(NSKernAttributeName), value},
                            {std::string(NSBaselineOffsetAttributeName), value}},
                           {location, length});
        for (size_t index = location; index < location + length; ++index)
          model[index] = {value, value};
        break;
      }
      case 3:
        text.removeAttribute(next(2) ? NSKernAttributeName : NSBaselineOffsetAttributeName,
                             {location, length});
        // The bit tested is the one next(2) has just returned, as the draw is the state shifted
        // right by 16, modulo 2. No other draw may come between the two statements, or the model
        // would clear a different key from the string.
        for (size_t index = location; index < location + length; ++index)
          (state & 0x10000 ? model[index].first : model[index].second) = -1;
        break;
      case 4: {
        // Another string, or a part of it, replaces the range.
        const size_t from = next(3);
        const size_t start = next(static_cast<uint32_t>(models[from].size()) + 1);
        const size_t count = std::min<size_t>(next(6), models[from].size() - start);
        // Copied before the model is changed, because the source may be the very string that is
        // being replaced in.
        const Model part(models[from].begin() + static_cast<std::ptrdiff_t>(start),
                         models[from].begin() + static_cast<std::ptrdiff_t>(start + count));
        text.replaceCharacters({location, length}, texts[from].attributedSubstring({start, count}));
        model.erase(cut(location), cut(location + length));
        model.insert(cut(location), part.begin(), part.end());
        break;
      }
      case 5:
        // At 40 characters or more this step does nothing, which limits how far these insertions
        // lengthen the text.
        if (model.size() < 40) {
          text.replaceCharacters({location, length}, u"yy");
          // Works out from the old model which character the new text takes its values from, so it
          // must come before the erase. Replacing 5+2 takes those of 5, inserting at 5 takes those
          // of 4, and inserting at 0 takes those of the first character. Text put into an empty
          // string gets no attributes.
          const auto taken =
              !model.empty()
                  ? model[length > 0 || location == 0 ? std::min(location, model.size() - 1)
                                                      : location - 1]
                  : std::pair<double, double>{-1, -1};
          model.erase(cut(location), cut(location + length));
          model.insert(cut(location), 2, taken);
        }
        break;
      default: {
        // The target may be the string itself, so assignment to itself is covered too. Otherwise
        // the copy leaves two strings related, ready for later steps to change one of them.
        const size_t to = next(3);
        texts[to] = text;
        models[to] = model;
        break;
      }
    }
    // Looks at all three strings after each step and not just at the changed one, since a change
    // that leaked through a shared dictionary would show in the others.
    for (size_t index = 0; index < texts.size(); ++index) {
      ASSERT_EQ(texts[index].length(), models[index].size()) << "step " << step;
      for (size_t at = 0; at < models[index].size(); ++at) {
        ASSERT_EQ(valueAt(texts[index], NSKernAttributeName, at), models[index][at].first)
            << "step " << step << " string " << index << " at " << at;
        ASSERT_EQ(valueAt(texts[index], NSBaselineOffsetAttributeName, at),
                  models[index][at].second)
            << "step " << step << " string " << index << " at " << at;
      }
      TextAttributes previous;
      bool first = true;
      // A failed ASSERT in the lambda leaves only the lambda, so the enumeration goes on with the
      // next run.
      texts[index].enumerateRuns({0, texts[index].length()},
                                 [&](const TextAttributes &attributes, TextRange) {
                                   ASSERT_TRUE(first || !TextAttributesEqual(previous, attributes))
                                       << "step " << step << ": runs not joined";
                                   previous = attributes;
                                   first = false;
                                 });
    }
  }
}

TEST(AttributedString, SharedRunsAreTheVeryDictionaries) {
  // Each call builds its string from scratch, so two results are equal without having dictionaries
  // in common.
  const auto make = [] {
    AttributedString text(u"abc defgh", number(NSKernAttributeName, 1));
    text.addAttribute(NSBaselineOffsetAttributeName, 2.0, {2, 3});
    return text;
  };
  const AttributedString text = make();
  AttributedString changed = text;
  // The copy's last run, 5+4, is split by this change at 6. Characters 0 to 5 keep the
  // dictionaries they share with the original, which is why the case 0+6 expects true and 0+9
  // false.
  changed.addAttribute(NSKernAttributeName, 9.0, {6, 1});
  const AttributedString rebuilt = make();
  ASSERT_TRUE(rebuilt == text);
  // Position 0 of the part is position 1 of the text, so the matching ranges below are shifted by
  // one.
  const AttributedString part = text.attributedSubstring({1, 5});
  struct Case {
    const AttributedString &other;
    TextRange range;
    TextRange otherRange;
    bool shared;
  } cases[] = {
      {text, {0, 9}, {0, 9}, true},
      {text, {1, 4}, {1, 4}, true},
      {part, {1, 5}, {0, 5}, true},
      {changed, {0, 6}, {0, 6}, true},  // before the change
      {changed, {0, 9}, {0, 9}, false},
      {rebuilt, {0, 9}, {0, 9}, false},  // equal, not the same dictionaries
      {text, {0, 3}, {4, 3}, false},     // other characters
      {text, {0, 4}, {0, 3}, false},
      {text, {9, 0}, {0, 0}, true},
  };
  for (const Case &test : cases) {
    EXPECT_EQ(text.sharesRuns(test.range, test.other, test.otherRange), test.shared)
        << test.range.location << "+" << test.range.length << " / " << test.otherRange.location
        << "+" << test.otherRange.length;
  }
}

TEST(AttributedString, RunsCoverTheRangeInOrder) {
  AttributedString text(u"abcdef", number(NSKernAttributeName, 1));
  text.addAttribute(NSKernAttributeName, 2.0, {2, 2});
  std::vector<std::pair<TextRange, double>> runs;
  // The runs of the text are 0+2, 2+2 and 4+2. The first and last are cut to the range asked for,
  // 1 to 4, and are reported as 1+1 and 4+1.
  text.enumerateRuns({1, 4}, [&](const TextAttributes &attributes, TextRange range) {
    runs.emplace_back(range, NumberAttribute(attributes, NSKernAttributeName).value_or(0));
  });
  // Has to be an ASSERT: the lines below index the vector and would read past its end if there
  // were fewer runs.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::pair<TextRange, double>{{1, 1}, 1}));
  EXPECT_EQ(runs[1], (std::pair<TextRange, double>{{2, 2}, 2}));
  EXPECT_EQ(runs[2], (std::pair<TextRange, double>{{4, 1}, 1}));
}

TEST(AttributedString, ReplacedTextTakesTheAttributesAround) {
  AttributedString text(u"abc", number(NSKernAttributeName, 1));
  // The kerns are now 1, 2, 2. The steps below build on one another, so changing one of them
  // alters the strings and positions expected further down.
  text.addAttribute(NSKernAttributeName, 2.0, {1, 2});
  const uint64_t before = text.changeCount();
  text.replaceCharacters({1, 1}, u"XY");  // the first replaced character's
  EXPECT_EQ(text.string(), u"aXYc");
  EXPECT_EQ(numberAt(text, NSKernAttributeName, 1), 2);
  EXPECT_EQ(numberAt(text, NSKernAttributeName, 2), 2);
  EXPECT_GT(text.changeCount(), before);
  text.replaceCharacters({1, 0}, u"-");  // the one before an insertion
  EXPECT_EQ(numberAt(text, NSKernAttributeName, 1), 1);
  text.replaceCharacters({0, 0}, u"<");  // at the start, the first's
  EXPECT_EQ(numberAt(text, NSKernAttributeName, 0), 1);
  // The text is "<a-XYc" by now, so everything from position 4 on is removed, however large the
  // length is.
  text.replaceCharacters({4, 99}, u"");  // clamped to the end
  EXPECT_EQ(text.string(), u"<a-X");

  AttributedString insert(u"123", number(NSKernAttributeName, 7));
  text.insert(insert, 2);
  EXPECT_EQ(text.string(), u"<a123-X");
  EXPECT_EQ(numberAt(text, NSKernAttributeName, 4), 7);
  EXPECT_EQ(numberAt(text, NSKernAttributeName, 5), 1);
  // Source and target are the same object. The source must be read as it was before the call,
  // which gives all of "<a123-X" followed by the old text from position 2.
  text.replaceCharacters({0, 2}, text);  // a copy of itself
  EXPECT_EQ(text.string(), u"<a123-X123-X");

  AttributedString part = text.attributedSubstring({3, 4});
  EXPECT_EQ(part.string(), u"23-X");
  EXPECT_EQ(numberAt(part, NSKernAttributeName, 0), 7);
  EXPECT_EQ(numberAt(part, NSKernAttributeName, 2), 1);
  EXPECT_EQ(text.attributedSubstring({50, 5}).length(), 0u);
}

// The expected range includes the paragraph's end mark: in the first case position 4 lies in the
// second paragraph, which is c, d and the CR, hence 3+3. An empty range still selects the
// paragraph it stands in.
TEST(AttributedString, ParagraphRanges) {
  struct Case {
    std::u16string text;
    TextRange range;
    TextRange expected;
  };
  const Case cases[] = {
      {u"ab\ncd\ref", {4, 0}, {3, 3}},
      {u"ab\r\ncd", {0, 1}, {0, 4}},  // CR LF is one end
      {u"ab\r\ncd", {3, 0}, {0, 4}},  // starting on its LF
      {u"ab\r\ncd", {2, 3}, {0, 6}},  // touching two paragraphs
      {u"ab\u2029cd", {4, 0}, {3, 2}},
      {u"ab\u2028cd", {4, 0}, {0, 5}},  // a line separator ends no paragraph
      {u"ab\n", {3, 0}, {3, 0}},        // the empty last paragraph
      {u"abc", {99, 2}, {0, 3}},        // clamped
  };
  for (const Case &test : cases) {
    AttributedString text(test.text);
    EXPECT_EQ(text.paragraphRange(test.range), test.expected)
        << std::string(test.text.begin(), test.text.end()) << " at " << test.range.location;
  }
}

TEST(AttributedString, KeysAreOrderedAsStrings) {
  // Pairs that differ in or past the first eight bytes, one the beginning
  // of the other, and bytes above 0x7F (ordered unsigned).
  const std::vector<std::string> keys = {
      "",
      "D",
      "DV",
      "DVFillColor",
      "DVFillColorData",
      "DVFillColorDatb",
      "DVFillColorID",
      "DVFillCo",
      "DVFillCp",
      "DVFillCoA",
      "NSFont",
      "NSFontX",
      "NSParagraphStyle",
      "NSParagraphStylf",
      "NSParagraphStyle2",
      "NS\x80"
      "Font",
      "NS\x7F",
      "DVAzzzzzz",
      "DVZaaaaaa",
      "ABCDEFGHIJKLMNOPQ",
      "ABCDEFGHIJKLMNOPR",
      "ABCDEFGH\xFF"
      "JKLMNOP",
  };
  // Each pair is compared in both orders and each key with itself, so an order that is not strict
  // fails too. The literal with the byte 0x80 is written in two parts because the F that follows
  // would otherwise be read as another hex digit.
  const TextAttributeKeyLess less;
  for (const std::string &a : keys) {
    for (const std::string &b : keys) {
      EXPECT_EQ(less(a, b), std::string_view(a) < std::string_view(b)) << a << " / " << b;
    }
  }
}

TEST(AttributedString, ValuesCompareByKind) {
  // Makes a new vector for each call, so two blobs can only be equal by their bytes and not by
  // their address.
  auto blob = [](std::vector<uint8_t> bytes) {
    return TextAttributeValue(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
  };
  EXPECT_TRUE(TextAttributeValuesEqual(blob({1, 2}), blob({1, 2})));
  EXPECT_FALSE(TextAttributeValuesEqual(blob({1, 2}), blob({1, 3})));
  EXPECT_FALSE(TextAttributeValuesEqual(int64_t{1}, 1.0)) << "kinds differ";
  EXPECT_EQ(TextAttributeNumber(int64_t{7}), 7.0);
  auto style = std::make_shared<ParagraphStyle>();
  auto same = std::make_shared<ParagraphStyle>();
  EXPECT_TRUE(TextAttributeValuesEqual(std::shared_ptr<const ParagraphStyle>(style),
                                       std::shared_ptr<const ParagraphStyle>(same)));
  // Changes the object through the non-const pointer. The two styles were equal while both had
  // their defaults, and one differing field must be enough to tell them apart.
  same->headIndent = 4;
  EXPECT_FALSE(TextAttributeValuesEqual(std::shared_ptr<const ParagraphStyle>(style),
                                        std::shared_ptr<const ParagraphStyle>(same)));
  EXPECT_TRUE(TextAttributeValuesEqual(CanvasColor{1, 0, 0, 1}, CanvasColor{1, 0, 0, 1}));

  // The eight bytes are three characters of one, three and four bytes. The last lies above U+FFFF
  // and takes two UTF-16 units, so the length is 1 + 1 + 2 = 4.
  AttributedString utf8 = AttributedString::FromUTF8("A\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8.length(), 4u) << "positions count UTF-16 units";
  EXPECT_EQ(utf8.utf8String(), "A\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace ardix::platform

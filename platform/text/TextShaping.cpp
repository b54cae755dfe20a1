#include "platform/text/TextShaping.h"

#include <hb.h>
#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/text/FontFallback.h"
#include "platform/text/UnicodeClasses.h"

namespace ardix::platform {

namespace {

constexpr double kHarfBuzzUnitsPerPoint = 1024;
constexpr char16_t kSoftHyphen = 0x00AD;
// How far one superscript step moves the baseline, as a part of the size.
constexpr double kSuperscriptStep = 1.0 / 3;

bool isCommonScript(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Characters that go with the font of the text around them when it has them.
bool followsNeighbours(UChar32 character) {
  const int8_t type = u_charType(character);
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
         type == U_COMBINING_SPACING_MARK || type == U_SPACE_SEPARATOR || type == U_FORMAT_CHAR ||
         u_isUWhiteSpace(character) || (character >= 0xFE00 && character <= 0xFE0F);
}

// Where the character at index begins its grapheme: combining marks go
// with the character before them, down to the segment's start.
size_t graphemeStart(const std::u16string &text, size_t segmentStart, size_t index) {
  size_t start = std::min(index, text.size());
  while (start > segmentStart) {
    size_t at = start;
    UChar32 character = 0;
    U16_GET(text.data(), 0, at, text.size(), character);
    const int8_t type = u_charType(character);
    if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK && type != U_COMBINING_SPACING_MARK)
      break;
    size_t before = start;
    U16_BACK_1(text.data(), 0, before);
    if (before < segmentStart) break;
    start = before;
  }
  return start;
}

struct Segment {
  size_t start = 0;
  size_t end = 0;
  std::shared_ptr<const Font> font;
  hb_script_t script = HB_SCRIPT_COMMON;
  uint8_t level = 0;
  double kern = 0;
  double baselineShift = 0;
  bool upright = false;
};

// One buffer per thread, reset before each segment (as a new one is), so
// that shaping many short segments does not make and free a buffer and its
// arrays for each.
hb_buffer_t *threadBuffer() {
  struct Holder {
    hb_buffer_t *buffer = hb_buffer_create();
    ~Holder() { hb_buffer_destroy(buffer); }
  };
  thread_local const Holder holder;
  hb_buffer_reset(holder.buffer);
  return holder.buffer;
}

// What HarfBuzz gives for one glyph of a segment, its cluster counted from
// the segment's start.
struct ShapedOutput {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  int32_t xAdvance = 0;
  int32_t yAdvance = 0;
  int32_t xOffset = 0;
  int32_t yOffset = 0;
  bool unsafeToBreak = false;
};

// The last segments shaped on this thread, by their font, direction, script
// and characters: a table has a run (and a segment) for each cell, and the
// same words and numbers come again and again in it. Only segments whose
// shaping cannot depend on the text around them are held: HarfBuzz reads
// the characters around a segment only to join letters, in the joining
// scripts and the shapers of complex scripts, all of characters from
// U+0590 on, and a segment's script is that of its own characters or one
// set from outside (held only for the simple alphabets).
class ShapedSegmentMemo {
 public:
  static bool Holds(const std::u16string &text, const Segment &segment) {
    if (!isCommonScript(segment.script) && segment.script != HB_SCRIPT_LATIN &&
        segment.script != HB_SCRIPT_GREEK && segment.script != HB_SCRIPT_CYRILLIC)
      return false;
    if (segment.end - segment.start > kLongest) return false;
    // The context HarfBuzz keeps is at most five characters either side.
    const size_t from = segment.start >= 5 ? segment.start - 5 : 0;
    const size_t to = std::min(text.size(), segment.end + 5);
    for (size_t index = from; index < to; ++index)
      if (text[index] >= 0x0590) return false;
    return true;
  }

  static ShapedSegmentMemo &OfThread() {
    thread_local ShapedSegmentMemo memo;
    return memo;
  }

  const std::vector<ShapedOutput> *find(const std::u16string &text, const Segment &segment,
                                        hb_direction_t direction) {
    key_.assign(text, segment.start, segment.end - segment.start);
    const auto found = entries_.find(key_);
    if (found == entries_.end()) return nullptr;
    for (const Entry &entry : found->second) {
      // The font is known by its address while it lives, and one that lived
      // at the address before takes nothing another shaped.
      if (entry.font == segment.font.get() && entry.direction == direction &&
          entry.script == segment.script && !entry.alive.expired())
        return &entry.glyphs;
    }
    return nullptr;
  }

  // Keeps the glyphs for the characters find was last asked for.
  void keep(const Segment &segment, hb_direction_t direction, std::vector<ShapedOutput> glyphs) {
    if (held_ >= kMostHeld) {
      entries_.clear();
      held_ = 0;
    }
    entries_[key_].push_back(
        {segment.font.get(), segment.font, direction, segment.script, std::move(glyphs)});
    ++held_;
  }

 private:
  static constexpr size_t kLongest = 64;
  static constexpr size_t kMostHeld = 4096;
  struct Entry {
    const Font *font = nullptr;
    std::weak_ptr<const Font> alive;
    hb_direction_t direction = HB_DIRECTION_INVALID;
    hb_script_t script = HB_SCRIPT_COMMON;
    std::vector<ShapedOutput> glyphs;
  };
  std::unordered_map<std::u16string, std::vector<Entry>> entries_;
  std::u16string key_;
  size_t held_ = 0;
};

// HarfBuzz's glyphs for the segment.
void shapeWithHarfBuzz(const std::u16string &text, const Segment &segment, hb_direction_t direction,
                       std::vector<ShapedOutput> *out) {
  hb_buffer_t *buffer = threadBuffer();
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.data()),
                      static_cast<int>(text.size()), static_cast<unsigned>(segment.start),
                      static_cast<int>(segment.end - segment.start));
  hb_buffer_set_direction(buffer, direction);
  if (!isCommonScript(segment.script)) hb_buffer_set_script(buffer, segment.script);
  hb_buffer_guess_segment_properties(buffer);
  // Clusters of characters: each glyph keeps the characters it shows. A
  // combining mark is then made one cluster with its base character below:
  // the two are laid out and broken together.
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_shape(segment.font->harfBuzzFont(), buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  out->clear();
  out->reserve(count);
  for (unsigned index = 0; index < count; ++index) {
    out->push_back(
        {infos[index].codepoint, static_cast<uint32_t>(infos[index].cluster - segment.start),
         positions[index].x_advance, positions[index].y_advance, positions[index].x_offset,
         positions[index].y_offset,
         (hb_glyph_info_get_glyph_flags(&infos[index]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0});
  }
}

// unsafeToBreak, when given, gets for each glyph whether HarfBuzz marked it
// unsafe to break before.
void shapeSegment(const std::u16string &text, const Segment &segment,
                  std::vector<ShapedGlyph> *glyphs, std::vector<uint8_t> *unsafeToBreak = nullptr) {
  const hb_direction_t direction = segment.upright            ? HB_DIRECTION_TTB
                                   : (segment.level & 1) != 0 ? HB_DIRECTION_RTL
                                                              : HB_DIRECTION_LTR;
  thread_local std::vector<ShapedOutput> shapedNow;
  const std::vector<ShapedOutput> *shaped = nullptr;
  ShapedSegmentMemo *memo = nullptr;
  if (ShapedSegmentMemo::Holds(text, segment)) {
    memo = &ShapedSegmentMemo::OfThread();
    shaped = memo->find(text, segment, direction);
  }
  if (shaped == nullptr) {
    shapeWithHarfBuzz(text, segment, direction, &shapedNow);
    if (memo != nullptr) memo->keep(segment, direction, shapedNow);
    shaped = &shapedNow;
  }
  const size_t first = glyphs->size();
  const size_t firstFlag = unsafeToBreak != nullptr ? unsafeToBreak->size() : 0;
  for (const ShapedOutput &output : *shaped) {
    ShapedGlyph glyph;
    glyph.glyph = output.glyph;
    glyph.font = segment.font;
    const size_t cluster = segment.start + output.cluster;
    glyph.shownCharacter = cluster;
    glyph.character = graphemeStart(text, segment.start, cluster);
    glyph.advance = output.xAdvance / kHarfBuzzUnitsPerPoint + segment.kern;
    glyph.offsetX = output.xOffset / kHarfBuzzUnitsPerPoint;
    glyph.offsetY = output.yOffset / kHarfBuzzUnitsPerPoint + segment.baselineShift;
    if (segment.upright) {
      // Top to bottom: the advance runs down the column.
      glyph.advance = -output.yAdvance / kHarfBuzzUnitsPerPoint + segment.kern;
      glyph.upright = true;
    }
    glyph.level = segment.level;
    glyphs->push_back(std::move(glyph));
    if (unsafeToBreak != nullptr) unsafeToBreak->push_back(output.unsafeToBreak);
  }
  // Right-to-left runs come out in visual order.
  if ((segment.level & 1) != 0) {
    std::reverse(glyphs->begin() + first, glyphs->end());
    if (unsafeToBreak != nullptr)
      std::reverse(unsafeToBreak->begin() + static_cast<std::ptrdiff_t>(firstFlag),
                   unsafeToBreak->end());
  }
}

// The spacing forms of the combining accents, as fonts without combining
// marks (TeX's, among others) hold them.
char32_t spacingAccent(UChar32 mark) {
  switch (mark) {
    case 0x0300:
      return 0x0060;
    case 0x0301:
      return 0x00B4;
    case 0x0302:
      return 0x02C6;
    case 0x0303:
      return 0x02DC;
    case 0x0304:
      return 0x00AF;
    case 0x0306:
      return 0x02D8;
    case 0x0307:
      return 0x02D9;
    case 0x0308:
      return 0x00A8;
    case 0x030A:
      return 0x02DA;
    case 0x030B:
      return 0x02DD;
    case 0x030C:
      return 0x02C7;
    case 0x0327:
      return 0x00B8;
    case 0x0328:
      return 0x02DB;
    default:
      return 0;
  }
}

// A lowercase accented letter that the font has no glyph for but whose
// letter and spacing accent it has (a TeX font): the letter, then the
// accent centred on it without an advance of its own, both of one cluster
// so that the letter's text goes with them. False when the font lacks
// either or the character is no such letter.
bool accentedFromParts(const std::shared_ptr<const Font> &font, UChar32 character, size_t position,
                       uint8_t level, double kern, double shift, std::vector<ShapedGlyph> *glyphs) {
  if (!u_islower(character)) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString parts;
  if (U_FAILURE(status) || nfd == nullptr || !nfd->getDecomposition(character, parts) ||
      parts.countChar32() != 2)
    return false;
  UChar32 letter = parts.char32At(0);
  const UChar32 mark = parts.char32At(parts.moveIndex32(0, 1));
  const char32_t accent = spacingAccent(mark);
  if (accent == 0) return false;
  // An accent above an i or a j replaces its dot.
  if (mark != 0x0327 && mark != 0x0328 && (letter == 'i' || letter == 'j')) {
    const UChar32 dotless = letter == 'i' ? 0x0131 : 0x0237;
    if (font->glyphForCharacter(static_cast<uint32_t>(dotless))) letter = dotless;
  }
  const std::optional<uint32_t> letterGlyph =
      font->glyphForCharacter(static_cast<uint32_t>(letter));
  const std::optional<uint32_t> accentGlyph = font->glyphForCharacter(accent);
  if (!letterGlyph || !accentGlyph) return false;
  ShapedGlyph base;
  base.glyph = *letterGlyph;
  base.font = font;
  base.character = base.shownCharacter = position;
  base.advance = font->advanceOfGlyph(*letterGlyph) + kern;
  base.offsetY = shift;
  base.level = level;
  ShapedGlyph over = base;
  over.glyph = *accentGlyph;
  const double accentWidth = font->advanceOfGlyph(*accentGlyph);
  over.advance = 0;
  over.offsetX = -(base.advance - kern + accentWidth) / 2 - kern;
  glyphs->push_back(std::move(base));
  glyphs->push_back(std::move(over));
  return true;
}

// The attributes shaping reads from a run, found in one pass over the
// dictionary's stretch that holds their keys rather than by a search each.
struct ShapingAttributes {
  std::shared_ptr<const Font> font;
  std::optional<double> kern;
  std::optional<double> superscript;
  std::optional<double> baselineOffset;
  std::shared_ptr<const TextAttachment> attachment;
  const GlyphInfo *glyphInfo = nullptr;
};

ShapingAttributes readShapingAttributes(const TextAttributes &attributes) {
  // As NumberAttribute reads a number.
  const auto finiteNumber = [](const TextAttributeValue &value) -> std::optional<double> {
    std::optional<double> number = TextAttributeNumber(value);
    if (number && !std::isfinite(*number)) return std::nullopt;
    return number;
  };
  ShapingAttributes read;
  // The keys in their dictionary order: the first and the last bound the
  // stretch.
  static_assert(NSAttachmentAttributeName < NSBaselineOffsetAttributeName &&
                NSBaselineOffsetAttributeName < NSFontAttributeName &&
                NSFontAttributeName < NSGlyphInfoAttributeName &&
                NSGlyphInfoAttributeName < NSKernAttributeName &&
                NSKernAttributeName < NSSuperscriptAttributeName);
  const auto last = attributes.upper_bound(NSSuperscriptAttributeName);
  for (auto entry = attributes.lower_bound(NSAttachmentAttributeName); entry != last; ++entry) {
    const std::string_view key = entry->first;
    const TextAttributeValue &value = entry->second;
    if (key == NSFontAttributeName) {
      if (const auto *font = std::get_if<std::shared_ptr<const Font>>(&value)) read.font = *font;
    } else if (key == NSKernAttributeName) {
      read.kern = finiteNumber(value);
    } else if (key == NSSuperscriptAttributeName) {
      read.superscript = finiteNumber(value);
    } else if (key == NSBaselineOffsetAttributeName) {
      read.baselineOffset = finiteNumber(value);
    } else if (key == NSAttachmentAttributeName) {
      if (const auto *held = std::get_if<std::shared_ptr<const TextAttachment>>(&value))
        read.attachment = *held;
    } else if (key == NSGlyphInfoAttributeName) {
      read.glyphInfo = std::get_if<GlyphInfo>(&value);
    }
  }
  return read;
}

// What a paragraph asks of its fonts for each character: whether the font
// has it, and which face draws it when the font lacks it. A paragraph asks
// the same few fonts about the same few characters again and again, and
// each question of the font takes its face's lock and a search of its
// character map (the fallback a search of the shared fallback caches under
// their lock): the answers are kept for the paragraph. The fonts asked
// about are held while the answers are, so that no answer is read for
// another font made at the same address.
class CharacterAnswers {
 public:
  bool has(const std::shared_ptr<const Font> &font, UChar32 character) {
    const auto address = reinterpret_cast<uintptr_t>(font.get());
    Entry &entry = entries_[(static_cast<uint32_t>(character) ^ (address >> 4) * 31) % kEntries];
    if (entry.font != font.get() || entry.character != character) {
      hold(font);
      entry = {font.get(), character,
               font->glyphForCharacter(static_cast<uint32_t>(character)).has_value()};
    }
    return entry.has;
  }
  // As FontForCharacter answers.
  std::shared_ptr<const Font> fallback(const std::shared_ptr<const Font> &font, UChar32 character) {
    for (const Fallback &known : fallbacks_) {
      if (known.font == font.get() && known.character == character) return known.fallback;
    }
    std::shared_ptr<const Font> found = FontForCharacter(font, static_cast<char32_t>(character));
    if (fallbacks_.size() < kFallbacks) {
      hold(font);
      fallbacks_.push_back({font.get(), character, found});
    }
    return found;
  }

 private:
  struct Entry {
    const Font *font;
    UChar32 character;
    bool has;
  };
  struct Fallback {
    const Font *font;
    UChar32 character;
    std::shared_ptr<const Font> fallback;
  };
  static constexpr size_t kEntries = 64;
  static constexpr size_t kFallbacks = 16;

  void hold(const std::shared_ptr<const Font> &font) {
    if (std::find(held_.begin(), held_.end(), font) == held_.end()) held_.push_back(font);
  }

  Entry entries_[kEntries] = {};
  std::vector<Fallback> fallbacks_;
  std::vector<std::shared_ptr<const Font>> held_;
};

}  // namespace

std::shared_ptr<const Font> DefaultTextFont() {
  static const std::shared_ptr<const Font> font = Font::FallbackFont(12);
  return font;
}

bool ShapedSegments::Key::operator==(const Key &other) const {
  return start == other.start && end == other.end && sameShaping(other);
}

bool ShapedSegments::Key::sameShaping(const Key &other) const {
  return font == other.font && script == other.script && level == other.level &&
         kern == other.kern && baselineShift == other.baselineShift && upright == other.upright;
}

const std::vector<ShapedGlyph> *ShapedSegments::find(const Key &key) const {
  const auto [first, last] = segments_.equal_range(key.start);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second.key == key) return &entry->second.glyphs;
  }
  return nullptr;
}

bool ShapedSegments::appendPart(const Key &key, const std::u16string &text,
                                std::vector<ShapedGlyph> *glyphs) const {
  // Right-to-left and upright stretches are shaped again: their glyphs
  // do not run in the order of their characters.
  if ((key.level & 1) != 0 || key.upright || key.start >= key.end || key.end > furthestEnd_)
    return false;
  // The stretches that start at or before the part, nearest first; those
  // of a paragraph do not overlap, so the holder is among the first.
  constexpr int kLooked = 8;
  auto entry = segments_.upper_bound(key.start);
  for (int looked = 0; entry != segments_.begin() && looked < kLooked; ++looked) {
    --entry;
    const Stretch &stretch = entry->second;
    if (stretch.key.end < key.end || !stretch.key.sameShaping(key) ||
        stretch.unsafeToBreak.size() != stretch.glyphs.size())
      continue;
    // Left to right, the glyphs' clusters (the characters they start at)
    // rise: the part is the glyphs from the cluster at its start to the one
    // at its end, each of which must begin there and be safe to break at.
    const std::vector<ShapedGlyph> &held = stretch.glyphs;
    size_t first = held.size();
    size_t last = held.size();
    if (stretch.rising) {
      const auto firstAt = [&held](size_t position) {
        return static_cast<size_t>(std::partition_point(held.begin(), held.end(),
                                                        [position](const ShapedGlyph &glyph) {
                                                          return glyph.shownCharacter < position;
                                                        }) -
                                   held.begin());
      };
      first = firstAt(key.start);
      last = firstAt(key.end);
    } else {
      for (size_t index = 0; index < held.size(); ++index) {
        const size_t cluster = held[index].shownCharacter;
        if (first == held.size() && cluster >= key.start) first = index;
        if (cluster >= key.end) {
          last = index;
          break;
        }
      }
    }
    const auto cutsAt = [&](size_t index, size_t position) {
      return index < held.size() && held[index].shownCharacter == position &&
             stretch.unsafeToBreak[index] == 0;
    };
    if (first >= last) return false;
    if (key.start > stretch.key.start && !cutsAt(first, key.start)) return false;
    if (key.end < stretch.key.end && !cutsAt(last, key.end)) return false;
    const size_t from = glyphs->size();
    glyphs->insert(glyphs->end(), held.begin() + static_cast<std::ptrdiff_t>(first),
                   held.begin() + static_cast<std::ptrdiff_t>(last));
    // A mark's glyph goes with its letter only within the part.
    for (size_t index = from; index < glyphs->size(); ++index) {
      ShapedGlyph &glyph = (*glyphs)[index];
      if (glyph.character < key.start)
        glyph.character = graphemeStart(text, key.start, glyph.shownCharacter);
    }
    return true;
  }
  return false;
}

void ShapedSegments::add(Key key, std::vector<ShapedGlyph> glyphs,
                         std::vector<uint8_t> unsafeToBreak) {
  const bool rising = std::is_sorted(glyphs.begin(), glyphs.end(),
                                     [](const ShapedGlyph &one, const ShapedGlyph &other) {
                                       return one.shownCharacter < other.shownCharacter;
                                     });
  hold(Stretch{std::move(key), std::move(glyphs), std::move(unsafeToBreak), rising});
}

void ShapedSegments::hold(Stretch stretch) {
  furthestEnd_ = std::max(furthestEnd_, stretch.key.end);
  const size_t start = stretch.key.start;
  segments_.emplace(start, std::move(stretch));
}

void ShapedSegments::addMoved(const ShapedSegments &other, TextRange range, std::ptrdiff_t offset) {
  for (const auto &[start, stretch] : other.segments_) {
    if (stretch.key.start < range.location || stretch.key.end > range.end()) continue;
    Key key = stretch.key;
    key.start += offset;
    key.end += offset;
    std::vector<ShapedGlyph> glyphs = stretch.glyphs;
    for (ShapedGlyph &glyph : glyphs) {
      glyph.character += offset;
      glyph.shownCharacter += offset;
    }
    // Moved by one offset, the clusters rise as they did.
    hold(Stretch{std::move(key), std::move(glyphs), stretch.unsafeToBreak, stretch.rising});
  }
}

void ShapedSegments::useFor(const AttributedString &text) {
  if (text_ == &text && changeCount_ == text.changeCount()) return;
  segments_.clear();
  furthestEnd_ = 0;
  text_ = &text;
  changeCount_ = text.changeCount();
}

ShapedParagraph ShapeParagraph(const AttributedString &text, TextRange range,
                               WritingDirection direction, bool vertical,
                               ShapedSegments *segments) {
  if (segments != nullptr) segments->useFor(text);
  ShapedParagraph paragraph;
  const std::u16string &units = text.string();
  range = range.clampedTo(units.size());
  paragraph.range = range;
  paragraph.levels.assign(range.length, 0);
  UBiDiLevel baseLevel = UBIDI_DEFAULT_LTR;
  if (direction == WritingDirection::leftToRight) baseLevel = 0;
  if (direction == WritingDirection::rightToLeft) baseLevel = 1;
  if (range.length > 0) {
    UErrorCode status = U_ZERO_ERROR;
    UBiDi *bidi = ubidi_openSized(static_cast<int32_t>(range.length), 0, &status);
    if (U_SUCCESS(status)) {
      ubidi_setPara(bidi, reinterpret_cast<const UChar *>(units.data() + range.location),
                    static_cast<int32_t>(range.length), baseLevel, nullptr, &status);
    }
    if (U_SUCCESS(status)) {
      const UBiDiLevel *levels = ubidi_getLevels(bidi, &status);
      if (U_SUCCESS(status)) std::copy(levels, levels + range.length, paragraph.levels.begin());
      paragraph.rightToLeft = (ubidi_getParaLevel(bidi) & 1) != 0;
    }
    if (bidi != nullptr) ubidi_close(bidi);
  } else {
    paragraph.rightToLeft = baseLevel == 1;
  }

  hb_unicode_funcs_t *unicode = hb_unicode_funcs_get_default();
  CharacterAnswers answers;
  text.enumerateRuns(range, [&](const TextAttributes &attributes, TextRange run) {
    ShapingAttributes read = readShapingAttributes(attributes);
    std::shared_ptr<const Font> base = std::move(read.font);
    if (!base || base->pointSize() <= 0) base = DefaultTextFont();
    const double kern = read.kern.value_or(0);
    const double superscript = read.superscript.value_or(0);
    double shift = read.baselineOffset.value_or(0);
    if (base) shift += superscript * kSuperscriptStep * base->pointSize();
    const std::shared_ptr<const TextAttachment> attachment = std::move(read.attachment);
    if (read.glyphInfo != nullptr && base) {
      // One chosen glyph stands for the run's characters.
      const GlyphInfo &info = *read.glyphInfo;
      std::optional<uint32_t> named;
      if (!info.glyphName.empty()) named = base->glyphForName(info.glyphName.c_str());
      ShapedGlyph glyph;
      glyph.glyph = named.value_or(info.glyph);
      glyph.font = base;
      glyph.character = glyph.shownCharacter = run.location;
      glyph.advance = base->advanceOfGlyph(glyph.glyph) + kern;
      glyph.offsetY = shift;
      glyph.level = paragraph.levels[run.location - range.location];
      paragraph.glyphs.push_back(std::move(glyph));
      return;
    }

    Segment segment;
    bool open = false;
    auto flush = [&]() {
      if (open && segment.end > segment.start && segment.font) {
        if (segments == nullptr) {
          shapeSegment(units, segment, &paragraph.glyphs);
        } else {
          ShapedSegments::Key key{segment.start,         segment.end,
                                  segment.font,          static_cast<uint32_t>(segment.script),
                                  segment.level,         segment.kern,
                                  segment.baselineShift, segment.upright};
          if (const std::vector<ShapedGlyph> *known = segments->find(key)) {
            paragraph.glyphs.insert(paragraph.glyphs.end(), known->begin(), known->end());
          } else if (!segments->appendPart(key, units, &paragraph.glyphs)) {
            const size_t first = paragraph.glyphs.size();
            std::vector<uint8_t> unsafeToBreak;
            shapeSegment(units, segment, &paragraph.glyphs, &unsafeToBreak);
            segments->add(
                std::move(key),
                std::vector<ShapedGlyph>(paragraph.glyphs.begin() + first, paragraph.glyphs.end()),
                std::move(unsafeToBreak));
          }
        }
      }
      open = false;
    };
    size_t position = run.location;
    while (position < run.end()) {
      UChar32 character = 0;
      size_t next = position;
      U16_NEXT(units.data(), next, run.end(), character);
      const uint8_t level = paragraph.levels[position - range.location];
      const bool isControl = character == '\t' || character == 0x2028;
      // A soft hyphen draws nothing inside a line and is a glyph of its own.
      // Shaped with a font that has no space glyph (a subset), HarfBuzz
      // would drop it and give its place to the next letter's glyph, whose
      // width then counted before a break at the soft hyphen.
      if (character == kSoftHyphen) {
        flush();
        ShapedGlyph glyph;
        glyph.character = glyph.shownCharacter = position;
        glyph.level = level;
        glyph.offsetY = shift;
        glyph.isControl = true;
        glyph.controlCharacter = kSoftHyphen;
        glyph.font = base;
        paragraph.glyphs.push_back(std::move(glyph));
        position = next;
        continue;
      }
      if (isControl || (character == kAttachmentCharacter && attachment)) {
        flush();
        ShapedGlyph glyph;
        glyph.character = glyph.shownCharacter = position;
        glyph.level = level;
        glyph.offsetY = shift;
        if (isControl) {
          glyph.isControl = true;
          glyph.controlCharacter = static_cast<char16_t>(character);
          glyph.font = base;
        } else {
          glyph.attachment = attachment;
          glyph.advance = std::max(0.0, FiniteOr(attachment->width)) + kern;
        }
        paragraph.glyphs.push_back(std::move(glyph));
        position = next;
        continue;
      }
      // Whether the run's font has the character.
      const auto baseHas = [&] { return answers.has(base, character); };
      if (!vertical && !baseHas()) {
        std::vector<ShapedGlyph> parts;
        if (accentedFromParts(base, character, position, level, kern, shift, &parts)) {
          flush();
          for (ShapedGlyph &glyph : parts) paragraph.glyphs.push_back(std::move(glyph));
          position = next;
          continue;
        }
      }
      // The character's font, pointed at rather than copied for every
      // character.
      std::shared_ptr<const Font> fallback;
      const std::shared_ptr<const Font> *font = &base;
      if (open && followsNeighbours(character) &&
          (segment.font == base ? baseHas() : answers.has(segment.font, character))) {
        font = &segment.font;
      } else if (!baseHas()) {
        // Nothing has it: the run's font shows its missing glyph.
        fallback = answers.fallback(base, character);
        if (fallback) font = &fallback;
      }
      hb_script_t script = hb_unicode_script(unicode, static_cast<hb_codepoint_t>(character));
      if (open && isCommonScript(script)) script = segment.script;
      const bool scriptChanges = open && !isCommonScript(script) &&
                                 !isCommonScript(segment.script) && script != segment.script;
      // Marks and the like stand as the character before them.
      const bool upright =
          vertical && (open && followsNeighbours(character)
                           ? segment.upright
                           : IsUprightInVerticalText(static_cast<char32_t>(character)));
      if (!open || *font != segment.font || level != segment.level || scriptChanges ||
          upright != segment.upright) {
        flush();
        segment = Segment{position, position, *font, script, level, kern, shift, upright};
        open = true;
      } else if (isCommonScript(segment.script)) {
        segment.script = script;
      }
      segment.end = next;
      position = next;
    }
    flush();
  });
  return paragraph;
}

namespace {

struct KeptParagraph {
  // The paragraph's characters in the dictionaries they were shaped in,
  // held so that those dictionaries cannot change.
  AttributedString text;
  // The character before and after the paragraph, 0 at the text's ends.
  char16_t before = 0;
  char16_t after = 0;
  WritingDirection direction = WritingDirection::natural;
  bool vertical = false;
  // Both from the paragraph's first character on.
  ShapedParagraph paragraph;
  ShapedSegments segments;
};

// At most this many paragraphs, of this many characters in all, are kept:
// enough for the frames of a page, laid out for their first lines before
// any of them is drawn.
constexpr size_t kKeptParagraphs = 256;
constexpr size_t kKeptCharacters = size_t{1} << 15;

// The paragraphs kept, oldest first (one given back to a first-line layout
// moves to the end), and their characters in all. A page's frames are
// drawn in the order they were laid out, so the paragraph a drawing looks
// for is often the oldest one: each is passed over by its key alone (what
// a paragraph must share with it to take its shaping, in one number: see
// keyOf), the keys held together apart from the paragraphs, and the oldest
// goes without moving the others.
struct KeptParagraphs {
  std::deque<KeptParagraph> paragraphs;
  // One per paragraph; few enough to move along when the oldest goes.
  std::vector<size_t> keys;
  size_t characters = 0;
};

KeptParagraphs &keptParagraphs() {
  thread_local KeptParagraphs kept;
  return kept;
}

// A number two paragraphs always share when one may take the other's
// shaping (the same characters in the very same dictionaries, as
// AttributedString::sharesRuns tells, between the same paragraph ends, in
// the same direction and orientation): made of the characters, the address
// of the first run's dictionary (dictionaries are shared by identity), the
// length, the ends, the direction and the orientation.
size_t keyOf(const AttributedString &text, TextRange range, char16_t before, char16_t after,
             WritingDirection direction, bool vertical) {
  size_t key = std::hash<std::u16string_view>()(
      std::u16string_view(text.string()).substr(range.location, range.length));
  const auto mix = [&key](size_t value) {
    key ^= value + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
  };
  mix(reinterpret_cast<uintptr_t>(&text.attributes(range.location)));
  mix(range.length);
  mix((size_t{before} << 16) | after);
  mix((static_cast<size_t>(direction) << 1) | (vertical ? 1 : 0));
  return key;
}

// HarfBuzz reads the characters around a stretch only to join letters
// (Arabic and the scripts joined like it), which a paragraph end (a
// character that joins nothing) stops: a paragraph shapes the same between
// the same paragraph ends whatever lies beyond them. Only a range between
// paragraph ends (or the text's ends) is kept or taken.
bool endsOfParagraph(const AttributedString &text, TextRange range, char16_t *before,
                     char16_t *after) {
  const std::u16string &units = text.string();
  *before = range.location > 0 ? units[range.location - 1] : 0;
  *after = range.end() < units.size() ? units[range.end()] : 0;
  return (*before == 0 || IsParagraphSeparator(*before)) &&
         (*after == 0 || IsParagraphSeparator(*after));
}

void moveParagraph(ShapedParagraph &paragraph, std::ptrdiff_t offset) {
  paragraph.range.location += offset;
  for (ShapedGlyph &glyph : paragraph.glyphs) {
    glyph.character += offset;
    glyph.shownCharacter += offset;
  }
}

}  // namespace

void KeepShapedParagraph(const AttributedString &text, TextRange range, WritingDirection direction,
                         bool vertical, const ShapedParagraph &paragraph,
                         const ShapedSegments &segments) {
  range = range.clampedTo(text.length());
  KeptParagraph kept;
  if (range.length == 0 || range.length > kKeptCharacters ||
      !endsOfParagraph(text, range, &kept.before, &kept.after))
    return;
  kept.text = text.attributedSubstring(range);
  kept.direction = direction;
  kept.vertical = vertical;
  const size_t key =
      keyOf(kept.text, {0, range.length}, kept.before, kept.after, direction, vertical);
  kept.paragraph = paragraph;
  const auto offset = -static_cast<std::ptrdiff_t>(range.location);
  moveParagraph(kept.paragraph, offset);
  kept.segments.addMoved(segments, range, offset);
  KeptParagraphs &all = keptParagraphs();
  all.characters += range.length;
  while (!all.paragraphs.empty() &&
         (all.paragraphs.size() >= kKeptParagraphs || all.characters > kKeptCharacters)) {
    all.characters -= all.paragraphs.front().text.length();
    all.paragraphs.pop_front();
    all.keys.erase(all.keys.begin());
  }
  all.paragraphs.push_back(std::move(kept));
  all.keys.push_back(key);
}

ShapedParagraph ShapeKeptParagraph(const AttributedString &text, TextRange range,
                                   WritingDirection direction, bool vertical,
                                   ShapedSegments *segments, bool *taken) {
  range = range.clampedTo(text.length());
  if (taken != nullptr) *taken = false;
  KeptParagraphs &all = keptParagraphs();
  char16_t before = 0;
  char16_t after = 0;
  if (!all.paragraphs.empty() && range.length > 0 && range.length <= kKeptCharacters &&
      endsOfParagraph(text, range, &before, &after)) {
    const size_t key = keyOf(text, range, before, after, direction, vertical);
    const size_t *keys = all.keys.data();
    for (size_t index = all.keys.size(); index-- > 0;) {
      if (keys[index] != key) continue;
      const KeptParagraph *kept = &all.paragraphs[index];
      if (kept->text.length() != range.length || kept->before != before || kept->after != after ||
          kept->direction != direction || kept->vertical != vertical ||
          !text.sharesRuns(range, kept->text, {0, range.length}))
        continue;
      ShapedParagraph paragraph = kept->paragraph;
      const auto offset = static_cast<std::ptrdiff_t>(range.location);
      moveParagraph(paragraph, offset);
      if (segments != nullptr) {
        segments->useFor(text);
        segments->addMoved(kept->segments, {0, range.length}, offset);
      }
      if (taken != nullptr && index + 1 < all.paragraphs.size()) {
        KeptParagraph last = std::move(all.paragraphs[index]);
        all.paragraphs.erase(all.paragraphs.begin() + static_cast<std::ptrdiff_t>(index));
        all.paragraphs.push_back(std::move(last));
        all.keys.erase(all.keys.begin() + static_cast<std::ptrdiff_t>(index));
        all.keys.push_back(key);
      }
      if (taken != nullptr) *taken = true;
      return paragraph;
    }
  }
  return ShapeParagraph(text, range, direction, vertical, segments);
}

}  // namespace ardix::platform

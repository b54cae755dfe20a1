// Type layers: the "TySh" block with its text and warp descriptors, and the
// text engine data, a PostScript-like text of dictionaries, arrays, names,
// numbers and strings, walked into the layer's PhotoshopTextRec.

#include <cstring>
#include <functional>
#include <vector>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/io/VKSystemEnvironment.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace vkReader {

namespace {

// A token longer than this many bytes is cut, and its remainder comes back as the next token.
constexpr int64_t kTokenLimit = 1024;
constexpr size_t kUniLimit = 1024;

// Whitespace is what separates tokens, so a bracket counts as one only when it stands apart: "[ 1
// ]" gives three tokens, while "[1]" comes back as a single one.
bool isSpace(uint8_t byte) { return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' '; }

// Holds one cursor over the engine data. Every reader below shares it by reference, so a nested
// reader takes up where its caller stopped and leaves the cursor behind the value it consumed. The
// bytes are borrowed and must outlive the parser.
class EngineParser {
 public:
  EngineParser(const uint8_t *bytes, int64_t length) : bytes_(bytes), length_(length) {}

  bool atEnd() const { return cursor_ >= length_; }

  // The next token, empty at the end of the data. A string is one token,
  // also where its value is not wanted: its bytes are UTF-16 units, any of
  // which may read as "<<", ">>", a bracket or a key, and taken as tokens
  // they would open or close sections and end the walk in the wrong place
  // (the kinsoku and moji-kumi sets hold such strings).
  const std::string &nextEngineToken() {
    // The result is a reference to this one buffer, and the next call overwrites it. A caller that
    // reads on while it still needs the token must copy it first, as section does.
    token_.clear();
    skipEngineWhitespace();
    if (atEnd()) return token_;
    if (bytes_[cursor_] == '(') {
      skipStringBytes();
      // The placeholder stands for the whole string, so that section still reports one value and
      // its bracket counts stay untouched.
      token_ = "()";
      return token_;
    }
    // The first byte is neither whitespace nor past the end here, so at least one byte is
    // consumed. An empty token therefore means the end of the data, and loops over tokens always
    // advance.
    while (!atEnd() && !isSpace(bytes_[cursor_]) &&
           static_cast<int64_t>(token_.size()) < kTokenLimit) {
      const char byte = static_cast<char>(bytes_[cursor_++]);
      token_.push_back(byte);
      // A colon ends the token and stays part of it, even with no whitespace after it: "a:b" gives
      // "a:" and then "b".
      if (byte == ':') break;
    }
    return token_;
  }

  // Consumes one token whatever it holds, so it suits only keys with a plain value. A "<<" taken
  // here would be missing from the count of the enclosing section, which would then stop at the
  // wrong ">>".
  int32_t nextInt() {
    int32_t value = 0;
    VKParseInt(nextEngineToken().c_str(), &value);
    return value;
  }
  double nextDouble() { return VKParseDouble(nextEngineToken().c_str()); }
  // Only the exact word "true" gives 1; any other token, and the end of the data, gives 0.
  int32_t nextBool() { return nextEngineToken() == "true" ? 1 : 0; }

  // A string value: empty, consuming nothing, unless a '(' follows. The
  // engine text is read whole; names (readEngineUniString) keep at most
  // 1024 units.
  std::u16string readEngineString() { return readString(SIZE_MAX); }
  std::u16string readEngineUniString() { return readString(kUniLimit); }

 private:
  // The limit counts UTF-16 units of the result, not bytes. The string is consumed to its closing
  // parenthesis even when the limit cuts the text, so the next token starts in the right place.
  std::u16string readString(size_t limit) {
    skipEngineWhitespace();
    std::u16string text;
    if (atEnd() || bytes_[cursor_] != '(') return text;
    const std::vector<uint8_t> raw = stringBytes();
    size_t at = 0;
    bool bigEndian = false;
    // A leading FE FF or FF FE is dropped from the text and sets the byte order; without either,
    // the pairs are read as little-endian. FE FF 00 41 and a bare 41 00 both give "A".
    if (raw.size() >= 2 && raw[0] == 0xFE && raw[1] == 0xFF) {
      bigEndian = true;
      at = 2;
    } else if (raw.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
      at = 2;
    }
    // Testing at + 1 keeps the two-byte load inside the buffer; an odd last byte is dropped.
    for (; at + 1 < raw.size() && text.size() < limit; at += 2) {
      text.push_back(
          static_cast<char16_t>(VKLoad16(raw.data() + at, VKByteOrderLittleIf(!bigEndian))));
    }
    return text;
  }

 public:
  // Walks the dictionary or array that follows, calling visit for each
  // token inside it that is not a bracket; visit may read the values that
  // follow a key. open is told of each dictionary opened directly inside
  // an array.
  void section(const std::function<void(const std::string &)> &visit,
               const std::function<void()> &open = nullptr) {
    // Both counts start at zero because the opening bracket has not been read yet; it must be the
    // next token. In "<< /A [ 1 ] >>" the "]" arrives with one dictionary open and only lowers
    // arrays, and the ">>" then finds arrays at zero and ends the walk.
    int dictionaries = 0;
    int arrays = 0;
    while (!atEnd()) {
      // A copy, since visit usually reads further tokens and would change the buffer behind a
      // reference.
      const std::string token = nextEngineToken();
      // Happens when only whitespace was left; the loop condition then ends the walk, so a missing
      // closing bracket cannot keep it running.
      if (token.empty()) continue;
      if (token == "<<") {
        ++dictionaries;
        // The counts already include this "<<", so the test holds for the entries of the array
        // being walked, but not for dictionaries nested deeper within an entry.
        if (open && arrays == 1 && dictionaries == 1) open();
      } else if (token == ">>") {
        if (dictionaries <= 1 && arrays == 0) return;
        --dictionaries;
      } else if (token == "[") {
        ++arrays;
      } else if (token == "]") {
        if (arrays <= 1 && dictionaries == 0) return;
        --arrays;
      } else {
        // Values of keys that visit does not consume arrive here too, as do the keys of
        // dictionaries nested in them. A visitor that must not see such inner keys has to pass
        // over the value with skipValue or walk it with a section of its own.
        visit(token);
      }
    }
  }

  // Passes over the value that follows a key.
  void skipValue() {
    skipEngineWhitespace();
    if (atEnd()) return;
    // Only peeks at the byte: section has to read the opening bracket itself to count it.
    const uint8_t first = bytes_[cursor_];
    if (first == '<' || first == '[') {
      section([](const std::string &) {});
    } else {
      nextEngineToken();
    }
  }

 private:
  void skipEngineWhitespace() {
    while (!atEnd() && isSpace(bytes_[cursor_])) ++cursor_;
  }

  // The bytes of a string from its '(' to its closing ')', escapes undone.
  // The writer escapes bytes, not units (a '(' byte of a big-endian unit
  // carries its backslash between the unit's two bytes), so the escapes
  // are undone byte by byte before the bytes are paired into units.
  std::vector<uint8_t> stringBytes() {
    std::vector<uint8_t> raw;
    // Steps over the opening parenthesis; callers must have checked that the cursor stands on one.
    ++cursor_;
    int depth = 0;
    while (!atEnd()) {
      const uint8_t byte = bytes_[cursor_++];
      if (byte == '\\') {
        // Data ending in a lone backslash, or before the closing parenthesis, yields the bytes
        // gathered so far.
        if (atEnd()) break;
        const uint8_t escaped = bytes_[cursor_++];
        switch (escaped) {
          case 'b':
            raw.push_back(8);
            break;
          case 'f':
            raw.push_back(12);
            break;
          case 'n':
            raw.push_back(10);
            break;
          case 'r':
            raw.push_back(13);
            break;
          case 't':
            raw.push_back(9);
            break;
          default:
            // Any other escaped byte stands for itself, which is how parentheses and backslashes
            // enter the text without touching depth.
            raw.push_back(escaped);
            break;
        }
      } else if (byte == '(') {
        // Unescaped parentheses may nest and belong to the text: (a(b)c) gives a(b)c, and only the
        // ")" met at depth zero closes the string.
        ++depth;
        raw.push_back(byte);
      } else if (byte == ')') {
        if (depth == 0) break;
        --depth;
        raw.push_back(byte);
      } else {
        raw.push_back(byte);
      }
    }
    return raw;
  }

  // Runs the full decoder and drops the result, so a skipped string ends at exactly the same byte
  // as one that is read.
  void skipStringBytes() { stringBytes(); }

  const uint8_t *bytes_;
  int64_t length_;
  int64_t cursor_ = 0;
  std::string token_;
};

// Stores the numbers of the array in order. The index stops at 2 to stay inside the three values,
// so a fourth number replaces the third: 1 2 3 4 leaves 1, 2, 4. With fewer than three numbers the
// remaining values keep what they held.
void readSpacing(EngineParser &parser, double values[3]) {
  int count = 0;
  parser.section([&](const std::string &token) {
    if (!VKIsNumberString(token.c_str())) return;
    values[count < 3 ? count : 2] = VKParseDouble(token.c_str());
    ++count;
  });
}

// Each branch must consume exactly the value of its key, since the surrounding section goes on
// from wherever the cursor is left. Keys that do not occur leave their member as the caller had
// it.
void readParagraphProperties(EngineParser &parser, PhotoshopParagraphProps *props) {
  parser.section([&](const std::string &key) {
    if (key == "/Justification")
      props->justification = parser.nextInt();
    else if (key == "/FirstLineIndent")
      props->firstLineIndent = parser.nextDouble();
    else if (key == "/StartIndent")
      props->startIndent = parser.nextDouble();
    else if (key == "/EndIndent")
      props->endIndent = parser.nextDouble();
    else if (key == "/SpaceBefore")
      props->spaceBefore = parser.nextDouble();
    else if (key == "/SpaceAfter")
      props->spaceAfter = parser.nextDouble();
    else if (key == "/AutoHyphenate")
      props->autoHyphenate = parser.nextBool();
    else if (key == "/HyphenatedWordSize")
      props->hyphenatedWordSize = parser.nextInt();
    else if (key == "/PreHyphen")
      props->preHyphen = parser.nextInt();
    else if (key == "/PostHyphen")
      props->postHyphen = parser.nextInt();
    else if (key == "/ConsecutiveHyphens")
      props->consecutiveHyphens = parser.nextInt();
    else if (key == "/WordSpacing")
      readSpacing(parser, props->wordSpacing);
    else if (key == "/LetterSpacing")
      readSpacing(parser, props->letterSpacing);
    else if (key == "/GlyphSpacing")
      readSpacing(parser, props->glyphSpacing);
    else if (key == "/AutoLeading")
      props->autoLeading = parser.nextDouble();
    else if (key == "/LeadingType")
      props->leadingType = parser.nextInt();
    else if (key == "/Hanging")
      props->hanging = parser.nextBool();
    else if (key == "/Burasagari")
      props->burasagari = parser.nextBool();
    else if (key == "/Kinsoku")
      props->kinsoku = parser.nextInt();
    else if (key == "/KinsokuOrder")
      props->kinsokuOrder = parser.nextInt();
    else if (key == "/EveryLineComposer")
      props->everyLineComposer = parser.nextBool();
    else if (key == "/Zone")
      props->zone = parser.nextDouble();
  });
}

void readEngineColor(EngineParser &parser, PhotoshopTextColor *color) {
  *color = PhotoshopTextColor();
  // Marks a colour whose dictionary names no type, which keeps it apart from one that states type
  // 0.
  color->type = -1;
  parser.section([&](const std::string &key) {
    if (key == "/Type") {
      color->type = parser.nextInt();
    } else if (key == "/Values") {
      int index = 0;
      parser.section([&](const std::string &token) {
        // Only indices 0 to 4 are filled; further numbers are read but ignored.
        if (!VKIsNumberString(token.c_str()) || index >= 5) return;
        double value = VKParseDouble(token.c_str());
        // Negative values become 0, except after the first value of type 3: there -0.2 at index 1
        // is kept, while for type 1 it turns into 0. The exception works only if "/Type" comes
        // before "/Values", as the type is still -1 until then.
        if (value < 0 && !(color->type == 3 && index > 0)) value = 0;
        color->values[index] = value;
        color->lastValueIndex = index;
        ++index;
      });
    }
  });
}

// Clears as well as sets, so that an explicit "false" overrides a bit that was already on.
void setFlag(uint8_t *flags, uint8_t bit, int32_t on) {
  if (on != 0) {
    *flags |= bit;
  } else {
    *flags &= static_cast<uint8_t>(~bit);
  }
}

// Works like readParagraphProperties, with the switches packed as bits into two flag bytes.
// "/AutoLeading" is a boolean here but a number among the paragraph properties, so the two readers
// cannot share a branch for it. The colour dictionaries are walked by readEngineColor, which keeps
// their inner keys from this visitor.
void readCharacterProperties(EngineParser &parser, PhotoshopCharProps *props) {
  parser.section([&](const std::string &key) {
    if (key == "/Font")
      props->font = parser.nextInt();
    else if (key == "/FontSize")
      props->fontSize = parser.nextDouble();
    else if (key == "/Leading")
      props->leading = parser.nextDouble();
    else if (key == "/HorizontalScale")
      props->horizontalScale = parser.nextDouble();
    else if (key == "/VerticalScale")
      props->verticalScale = parser.nextDouble();
    else if (key == "/Tracking")
      props->tracking = parser.nextInt();
    else if (key == "/Kerning")
      props->kerning = parser.nextInt();
    else if (key == "/BaselineShift")
      props->baselineShift = parser.nextDouble();
    else if (key == "/FontCaps")
      props->fontCaps = parser.nextInt();
    else if (key == "/FontBaseline")
      props->fontBaseline = parser.nextInt();
    else if (key == "/Tsume")
      props->tsume = parser.nextDouble();
    else if (key == "/Language")
      props->language = parser.nextInt();
    else if (key == "/FillColor")
      readEngineColor(parser, &props->fillColor);
    else if (key == "/StrokeColor")
      readEngineColor(parser, &props->strokeColor);
    else if (key == "/YUnderline")
      props->yUnderline = parser.nextInt();
    else if (key == "/OutlineWidth")
      props->outlineWidth = parser.nextDouble();
    else if (key == "/CharacterDirection")
      props->characterDirection = parser.nextInt();
    else if (key == "/Kashida")
      props->kashida = parser.nextInt();
    else if (key == "/DiacriticPos")
      props->diacriticPos = parser.nextInt();
    else if (key == "/Strikethrough")
      props->strikethrough = parser.nextBool();
    else if (key == "/BaselineDirection")
      props->baselineDirection = parser.nextInt();
    else if (key == "/StyleRunAlignment")
      props->styleRunAlignment = parser.nextInt();
    else if (key == "/FauxBold")
      setFlag(&props->flags[0], kPhotoshopFauxBold, parser.nextBool());
    else if (key == "/FauxItalic")
      setFlag(&props->flags[0], kPhotoshopFauxItalic, parser.nextBool());
    else if (key == "/AutoKerning")
      setFlag(&props->flags[0], kPhotoshopAutoKerning, parser.nextBool());
    else if (key == "/Underline")
      setFlag(&props->flags[0], kPhotoshopUnderline, parser.nextBool());
    else if (key == "/Ligatures")
      setFlag(&props->flags[1], kPhotoshopLigatures, parser.nextBool());
    else if (key == "/DLigatures")
      setFlag(&props->flags[1], kPhotoshopDLigatures, parser.nextBool());
    else if (key == "/NoBreak")
      setFlag(&props->flags[1], kPhotoshopNoBreak, parser.nextBool());
    else if (key == "/FillFlag")
      setFlag(&props->flags[1], kPhotoshopFillFlag, parser.nextBool());
    else if (key == "/StrokeFlag")
      setFlag(&props->flags[1], kPhotoshopStrokeFlag, parser.nextBool());
    else if (key == "/FillFirst")
      setFlag(&props->flags[1], kPhotoshopFillFirst, parser.nextBool());
    else if (key == "/HindiNumbers")
      setFlag(&props->flags[1], kPhotoshopHindiNumbers, parser.nextBool());
    else if (key == "/AutoLeading")
      setFlag(&props->flags[1], kPhotoshopAutoLeadingFlag, parser.nextBool());
  });
}

// The numbers of a run-length array, given in order to the runs present.
template <typename Run>
void readRunLengths(EngineParser &parser, std::vector<Run> *runs) {
  // Counts the numbers seen, not the runs filled. With two runs, "[ 5 3 7 ]" sets 5 and 3 and
  // drops the 7; runs without a number keep their length. The runs must exist already, so
  // "/RunArray" has to precede "/RunLengthArray" in the data.
  size_t index = 0;
  parser.section([&](const std::string &token) {
    if (!VKIsNumberString(token.c_str())) return;
    if (index < runs->size()) {
      // Stays 0 if the parser stores nothing; the story builder passes over runs of length 0.
      int32_t value = 0;
      VKParseInt(token.c_str(), &value);
      (*runs)[index].runLength = value;
    }
    ++index;
  });
}

// "/ParagraphRun" or "/StyleRun": default run data, run array, run lengths.
template <typename Run, typename ReadSheet>
void readRuns(EngineParser &parser, const char *sheetKey, Run *defaultRun, std::vector<Run> *runs,
              int32_t *joinable, ReadSheet readSheet) {
  // The layout is the same for both kinds of run, so the callers supply the sheet key and a
  // readSheet that consumes the sheet's value through the same parser.
  parser.section([&](const std::string &key) {
    if (key == "/DefaultRunData") {
      parser.section([&](const std::string &inner) {
        if (inner == sheetKey) readSheet(defaultRun);
      });
    } else if (key == "/RunArray") {
      parser.section([&](const std::string &inner) {
        if (inner == sheetKey) {
          // The run is created at its sheet key, not at the "<<" of its array entry, so lengths
          // are later matched to sheets in the order they were met. The pointer handed to
          // readSheet is good only until the next run is added.
          runs->emplace_back();
          readSheet(&runs->back());
        } else if (inner == "/Adjustments") {
          parser.skipValue();
        }
      });
    } else if (key == "/RunLengthArray") {
      readRunLengths(parser, runs);
    } else if (key == "/IsJoinable") {
      *joinable = parser.nextInt();
    }
  });
}

void readFontSet(EngineParser &parser, std::vector<PhotoshopFontEntry> *fonts) {
  parser.section(
      [&](const std::string &key) {
        // Entries are added by the second callback at each "<<" directly in the array; a key
        // before the first one has nowhere to go.
        if (fonts->empty()) return;
        // Looked up anew for each key, because adding an entry may move the others. The order of
        // entries matters too: the "/Font" number of a style run is used as an index into this
        // list.
        PhotoshopFontEntry &font = fonts->back();
        if (key == "/Name") {
          const std::u16string name = parser.readEngineUniString();
          VKUniStrFromNSString(name, &font.postScriptName);
        } else if (key == "/Script") {
          font.script = parser.nextInt();
        } else if (key == "/FontType") {
          font.fontType = parser.nextInt();
        } else if (key == "/Synthetic") {
          font.synthetic = parser.nextInt();
        }
      },
      [&] { fonts->emplace_back(); });
}

void readResources(EngineParser &parser, std::vector<PhotoshopFontEntry> *fonts) {
  parser.section([&](const std::string &key) {
    if (key == "/FontSet") {
      readFontSet(parser, fonts);
    } else if (key == "/KinsokuSet" || key == "/MojiKumiSet" || key == "/TheNormalStyleSheet" ||
               key == "/TheNormalParagraphSheet" || key == "/ParagraphSheetSet" ||
               key == "/StyleSheetSet" || key == "/SuperscriptSize" ||
               key == "/SuperscriptPosition" || key == "/SubscriptSize" ||
               key == "/SubscriptPosition" || key == "/SmallCapSize") {
      // Takes the value as a whole. Left to the section, its nested keys would reach this visitor,
      // and a "/FontSet" among them would add fonts to the list.
      parser.skipValue();
    }
  });
}

void readEngine(EngineParser &parser, PhotoshopTextRec *text) {
  parser.section([&](const std::string &key) {
    if (key == "/Editor") {
      // The text is allocated only when "/Text" is met, so a null engineText tells later code that
      // the layer has none.
      parser.section([&](const std::string &inner) {
        if (inner == "/Text")
          text->engineText = std::make_unique<std::u16string>(parser.readEngineString());
      });
    } else if (key == "/ParagraphRun") {
      readRuns(parser, "/ParagraphSheet", &text->defaultParagraphRun, &text->paragraphRuns,
               &text->paragraphRunsJoinable, [&](PhotoshopParagraphRun *run) {
                 // Properties go directly into the run that readRuns passes, be it the default run
                 // or the newest one in the list.
                 parser.section([&](const std::string &inner) {
                   if (inner == "/DefaultStyleSheet")
                     run->defaultStyleSheet = parser.nextInt();
                   else if (inner == "/Properties")
                     readParagraphProperties(parser, &run->properties);
                 });
               });
    } else if (key == "/StyleRun") {
      readRuns(parser, "/StyleSheet", &text->defaultStyleRun, &text->styleRuns,
               &text->styleRunsJoinable, [&](PhotoshopStyleRun *run) {
                 parser.section([&](const std::string &inner) {
                   if (inner == "/StyleSheetData")
                     readCharacterProperties(parser, &run->properties);
                 });
               });
    } else if (key == "/GridInfo" || key == "/AntiAlias" || key == "/UseFractionalGlyphWidths" ||
               key == "/Rendered") {
      parser.skipValue();
    }
  });
}

}  // namespace

int32_t PhotoshopReader::readTypeLayer(PhotoshopLayerRec *layer, int64_t length) {
  if (fileMgr_ == nullptr || layer == nullptr) return 0;
  PhotoshopFileMgr *file = fileMgr_;
  // Bounds the block by what the file still holds and by zero: at position 1000 with 300 bytes
  // remaining, a length of 500 gives 1300, and a negative length gives 1000.
  const int64_t end = file->position() + std::max<int64_t>(std::min(length, file->remaining()), 0);
  file->skip(2 + 6 * 8);  // version and transform
  // The order is saved because the first descriptor is read under a fixed one; it is put back
  // before the second descriptor, which is read in the order the caller had set.
  const uint16_t order = file->byteOrder();
  file->setByteOrder(0x4D4D);
  file->skip(2 + 4);  // text and descriptor versions
  parseDescriptor(layer, end - file->position());
  file->setByteOrder(order);
  file->skip(2 + 4);  // warp and descriptor versions
  parseDescriptor(layer, end - file->position());
  const int64_t left = end - file->position();
  // Passes at most 32 bytes and never goes beyond end. If a descriptor has already run past end,
  // left is negative and the position stays where it is.
  if (left > 0) file->skip(std::min<int64_t>(left, 32));
  // Has to come after the descriptors, since it does nothing unless layer->engineData is present.
  return parseTextEngineData(layer);
}

// Returns 0 on every path, so success shows only in textRec. Nothing is cleared beforehand: a
// second call on the same layer would append its runs and fonts to those already there.
int32_t PhotoshopReader::parseTextEngineData(PhotoshopLayerRec *layer) {
  if (layer == nullptr || !layer->engineData || layer->engineData->bytes() == nullptr) return 0;
  EngineParser parser(layer->engineData->bytes(), layer->engineData->length());
  PhotoshopTextRec &text = layer->textRec;
  // The outermost dictionary; its closing ">>" ends the parse.
  parser.section([&](const std::string &key) {
    if (key == "/EngineDict") {
      readEngine(parser, &text);
    } else if (key == "/ResourceDict") {
      // The two font lists stay apart because the font numbers in the style runs are looked up in
      // fontSet alone; merging them would shift the indices.
      readResources(parser, &text.fontSet);
    } else if (key == "/DocumentResources") {
      readResources(parser, &text.documentFontSet);
    }
  });
  return 0;
}

}  // namespace vkReader

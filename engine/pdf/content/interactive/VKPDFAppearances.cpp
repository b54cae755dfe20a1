#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDictionary.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/interpreter/VKPDFFormXObject.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFPageTree.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Limits on what a damaged or hostile /AP can make: a set's states (a
// check box has two, a radio button's kid a few), and the sets, of which a
// sound dictionary holds one each of /N, /R and /D.
constexpr size_t kMaxStatesPerSet = 64;
constexpr size_t kMaxAppearanceSets = 16;
constexpr int32_t kBlendMultiply = 1;

// The states of one /N, /R or /D value: a reference, or a dictionary of
// named references.
void readAppearanceValue(VKPDFContext *context, VKPDFAppearanceSet *set) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFAppearanceState state;
    VKPDFReadObjectRef(context, &state.streamRef);
    state.streamRef.stream = nullptr;
    if (state.streamRef.rFlag == 0) state.streamRef = VKPDFObjectRef();
    set->states.push_back(std::move(state));
    return;
  }
  if (!VKPDFTokenIs(context, "<<")) {
    if (VKPDFTokenIs(context, "[")) VKPDFSkipArray(context, 0);
    return;
  }
  // Named states: each name with the reference that follows.
  VKPDFWalkShape shape;
  shape.readFirst = false;
  VKPDFWalkTokens(
      context, shape, VKPDFLeaveFirstLevel, [set](VKPDFContext *walking, int32_t *depth) {
        if (*depth != 1 || walking->token.count == 0 || walking->token.units[0] != '/') {
          if (VKPDFTokenIs(walking, "(")) VKPDFReadLiteralString(walking);
          if (VKPDFTokenIs(walking, "[")) VKPDFSkipArray(walking, 0);
          return true;
        }
        VKPDFAppearanceState state;
        const uint32_t count = std::min<uint32_t>(walking->token.count, 64);
        state.stateName.assign(walking->token.units + 1, walking->token.units + count);
        VKPDFSkipWhiteSpace(walking, 1);
        const int32_t next = VKPDFPeekChar(walking);
        if (next >= '0' && next <= '9') {
          VKPDFNextToken(walking);
          VKPDFReadObjectRef(walking, &state.streamRef);
          state.streamRef.stream = nullptr;
          if (state.streamRef.rFlag == 0) state.streamRef = VKPDFObjectRef();
        } else if (next != '>') {
          VKPDFSkipObjectValue(walking);
        }
        if (set->states.size() < kMaxStatesPerSet) set->states.push_back(std::move(state));
        return true;
      });
}

// The matrix that brings the form's box, through its /Matrix, onto the
// annotation's rectangle (both in PDF user space), as a viewer places an
// appearance: the box's corners through /Matrix give a rectangle, which is
// scaled and moved onto /Rect. Undoing only the offset of /Matrix would
// leave the appearance where its own box lies: most writers give the box
// at the origin ([0 0 w h]), which would put the drawing at the page's
// lower-left corner, and a turning /Matrix would put it off the page; only
// a box that is already the rectangle in page space would land right, and
// this mapping places that one on the same spot.
VKMatrix appearanceMatrix(const VKPDFXObject &form, const VKRect &rect) {
  VKMatrix matrix;
  VKMatrixSetIdentity(&matrix);
  const VKMatrix formMatrix = (form.flags & kVKPDFXObjectHasMatrix) != 0 ? form.matrix : VKMatrix();
  VKPoint corners[4] = {{form.bbox.left, form.bbox.top},
                        {form.bbox.right, form.bbox.top},
                        {form.bbox.left, form.bbox.bottom},
                        {form.bbox.right, form.bbox.bottom}};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int32_t index = 0; index < 4; ++index) {
    VKMatrixApplyToPoint(&formMatrix, &corners[index]);
    if (index == 0 || corners[index].x < minX) minX = corners[index].x;
    if (index == 0 || corners[index].x > maxX) maxX = corners[index].x;
    if (index == 0 || corners[index].y < minY) minY = corners[index].y;
    if (index == 0 || corners[index].y > maxY) maxY = corners[index].y;
  }
  const double left = std::min(rect.left, rect.right);
  const double right = std::max(rect.left, rect.right);
  const double low = std::min(rect.top, rect.bottom);
  const double high = std::max(rect.top, rect.bottom);
  const double width = maxX - minX;
  const double height = maxY - minY;
  const double scaleX = width > 1e-9 ? (right - left) / width : 1.0;
  const double scaleY = height > 1e-9 ? (high - low) / height : 1.0;
  matrix.a = scaleX;
  matrix.d = scaleY;
  matrix.tx = left - minX * scaleX;
  matrix.ty = low - minY * scaleY;
  return matrix;
}

void emitMarker(VKPDFContext *context, VKPDFPage *page, int32_t kind) {
  VKPDFResetCurrentObject(&page->reading->currentObject);
  page->reading->currentObject.kind = kind;
  VKPDFEmitPageObject(context, page);
}

// Annotation flags (/F) of an annotation a viewer does not show.
constexpr int32_t kAnnotationHidden = 1 << 1;
constexpr int32_t kAnnotationNoView = 1 << 5;
// Field flags (/Ff) of text and choice fields.
constexpr int32_t kFieldMultiline = 1 << 12;
constexpr int32_t kFieldPassword = 1 << 13;
constexpr int32_t kFieldCombo = 1 << 17;
// The inner margin of a field's value, and its size when /DA gives 0 (auto).
constexpr double kFieldPadding = 2.0;
constexpr double kLargestAutoSize = 12.0;
constexpr double kSmallestAutoSize = 4.0;
constexpr double kLargestGivenSize = 1000.0;

// The normal appearance a widget shows: the single stream of /N, or the
// state that /AS (else the field's value) names.
VKPDFAppearanceState *shownState(VKPDFAnnotation *annotation) {
  for (VKPDFAppearanceSet &set : annotation->appearances) {
    if (set.kind != 1) continue;
    if (set.states.size() == 1 && set.states.front().stateName.empty()) return &set.states.front();
    const std::u16string &name =
        !annotation->appearanceState.empty() ? annotation->appearanceState : annotation->value;
    if (name.empty()) return nullptr;
    for (VKPDFAppearanceState &state : set.states) {
      if (state.stateName == name) return &state;
    }
    return nullptr;
  }
  return nullptr;
}

// The text state operators of a /DA string (colour, spacing) without its
// font, whose name (the last Tf's) and size are given back; other operators
// and their operands are left out, so that a default appearance cannot draw
// or change anything else.
std::string textStateOf(const std::u16string &defaultAppearance, std::string *fontName,
                        double *fontSize) {
  static const char *const kKept[] = {"Tf", "g",  "rg", "k",  "G",  "RG", "K",
                                      "Tc", "Tw", "Tz", "TL", "Ts", "Tr"};
  std::string text;
  for (char16_t unit : defaultAppearance)
    text.push_back(unit < 128 ? static_cast<char>(unit) : ' ');
  std::istringstream tokens(text);
  std::vector<std::string> operands;
  std::string result;
  std::string token;
  fontName->clear();
  *fontSize = 0;
  while (tokens >> token) {
    const char first = token[0];
    if (first == '/' || first == '-' || first == '+' || first == '.' ||
        (first >= '0' && first <= '9')) {
      operands.push_back(token);
      continue;
    }
    const bool kept = std::any_of(std::begin(kKept), std::end(kKept),
                                  [&](const char *name) { return token == name; });
    if (kept && token == "Tf" && operands.size() >= 2 && operands[operands.size() - 2][0] == '/' &&
        operands[operands.size() - 2].size() > 1) {
      *fontName = operands[operands.size() - 2];
      *fontSize = std::strtod(operands.back().c_str(), nullptr);
    } else if (kept && token != "Tf") {
      for (const std::string &operand : operands) result += operand + " ";
      result += token + " ";
    }
    operands.clear();
  }
  return result;
}

std::string number(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// How a text or combo field's value is laid out in its box: the text state
// of its default appearance with the font, and the lines of the value with
// their baselines. Not valid when there is nothing to draw, and for
// passwords, whose value is never drawn.
struct ValueLayout {
  bool valid = false;
  std::string textState;  // ends with the font's Tf
  double left = 0;
  double right = 0;
  std::vector<std::u16string> lines;  // the lines drawn: none empty
  std::vector<double> baselines;
};

ValueLayout valueLayout(const VKPDFContext *context, const VKPDFAnnotation &annotation,
                        const VKRect &box) {
  ValueLayout layout;
  const bool text = annotation.fieldType == kVKPDFFieldText;
  const bool combo =
      annotation.fieldType == kVKPDFFieldChoice && (annotation.fieldFlags & kFieldCombo) != 0;
  if ((!text && !combo) || annotation.value.empty() ||
      (annotation.fieldFlags & kFieldPassword) != 0)
    return layout;
  std::u16string appearance = annotation.defaultAppearance;
  if (appearance.empty()) {
    const VKPDFInteractiveState *state = VKPDFInteractive(const_cast<VKPDFContext *>(context));
    if (state != nullptr) appearance = state->defaultAppearance;
  }
  std::string fontName;
  double size = 0;
  layout.textState = textStateOf(appearance, &fontName, &size);
  if (fontName.empty()) return layout;
  layout.left = std::min(box.left, box.right);
  layout.right = std::max(box.left, box.right);
  const double low = std::min(box.top, box.bottom);
  const double high = std::max(box.top, box.bottom);
  const bool multiline = text && (annotation.fieldFlags & kFieldMultiline) != 0;
  if (!(size > 0)) {
    size = multiline
               ? kLargestAutoSize
               : std::clamp(high - low - 2 * kFieldPadding, kSmallestAutoSize, kLargestAutoSize);
  }
  // A size no page could hold stands for a damaged /DA.
  size = std::min(size, kLargestGivenSize);
  layout.textState += fontName + " " + number(size) + " Tf ";

  // Lines end at CR, LF or CR LF; a one-line field shows them as spaces.
  std::vector<std::u16string> lines(1);
  char16_t previous = 0;
  for (char16_t unit : annotation.value) {
    const bool lineEnd = unit == '\r' || unit == '\n';
    if (lineEnd && !(unit == '\n' && previous == '\r')) {
      if (multiline) {
        lines.emplace_back();
      } else {
        lines.back().push_back(' ');
      }
    } else if (!lineEnd) {
      lines.back().push_back(unit);
    }
    previous = unit;
  }
  // The baseline: a single line sits in the middle of the box; the lines of
  // a multi-line field start below its top.
  const double leading = size * 1.15;
  double baseline =
      multiline ? high - kFieldPadding - size * 0.8 : low + (high - low - size * 0.7) / 2;
  for (std::u16string &line : lines) {
    if (!line.empty()) {
      layout.lines.push_back(std::move(line));
      layout.baselines.push_back(baseline);
    }
    baseline -= leading;
  }
  layout.valid = !layout.lines.empty();
  return layout;
}

// Content that shows one space in the layout's text state: the text run it
// draws tells the font the default appearance selects.
std::string probeContent(const ValueLayout &layout) {
  return "q BT " + layout.textState + "1 0 0 1 0 0 Tm ( ) Tj ET Q";
}

// The code of a character in a two-byte font, through its ToUnicode map.
std::optional<uint16_t> twoByteCode(const VKPDFFont &font, char16_t unit) {
  const auto *chars =
      font.toUnicodeChars != nullptr
          ? reinterpret_cast<const VKPDFToUnicodeChar *>(font.toUnicodeChars->bytes())
          : nullptr;
  const int64_t charCount = chars != nullptr ? font.toUnicodeChars->count() : 0;
  for (int64_t index = 0; index < charCount; ++index) {
    if (chars[index].unicode.units[0] == unit && chars[index].unicode.units[1] == 0)
      return chars[index].code;
  }
  const auto *ranges =
      font.toUnicodeRanges != nullptr
          ? reinterpret_cast<const VKPDFToUnicodeRange *>(font.toUnicodeRanges->bytes())
          : nullptr;
  const int64_t rangeCount = ranges != nullptr ? font.toUnicodeRanges->count() : 0;
  for (int64_t index = 0; index < rangeCount; ++index) {
    const VKPDFToUnicodeRange &range = ranges[index];
    const int32_t offset = static_cast<int32_t>(unit) - range.unicode.units[0];
    if (range.arrayFlag == 0 && range.unicode.units[1] == 0 && offset >= 0 &&
        offset <= range.last - range.first)
      return static_cast<uint16_t>(range.first + offset);
  }
  return std::nullopt;
}

// The character each code of a one-byte font stands for (0 for none);
// empty for no font or a two-byte one.
std::vector<char16_t> charactersOfCodes(VKPDFContext *context, const VKPDFFont *font) {
  std::vector<char16_t> characters;
  if (font == nullptr || font->codeBytes == 2) return characters;
  characters.resize(256);
  for (uint16_t code = 0; code < 256; ++code) {
    VKPDFUnicodeValue value = {};
    if (VKPDFCharCodeToUnicode(context, font, code, &value) && value.units[1] == 0)
      characters[code] = value.units[0];
  }
  return characters;
}

// The codes of a text in a font: through the characters the font's codes
// stand for (charactersOfCodes; a two-byte font's through its ToUnicode
// map), a character the font cannot show left out. A character up to
// U+00FF that no code stands for, and any such character without a font,
// is its own code.
std::vector<uint16_t> codesIn(const VKPDFFont *font, const std::vector<char16_t> &characters,
                              const std::u16string &text) {
  std::vector<uint16_t> codes;
  for (char16_t unit : text) {
    std::optional<uint16_t> code;
    if (font != nullptr && font->codeBytes == 2) {
      code = twoByteCode(*font, unit);
    } else if (!characters.empty()) {
      if (unit <= 0xFF && characters[unit] == unit) {
        code = unit;
      } else {
        const auto found = std::find(characters.begin() + 1, characters.end(), unit);
        if (found != characters.end()) code = static_cast<uint16_t>(found - characters.begin());
      }
    }
    if (!code && unit <= 0xFF && (font == nullptr || font->codeBytes != 2)) code = unit;
    if (code) codes.push_back(*code);
  }
  return codes;
}

// A string operand of the codes: a literal one of single bytes, a
// hexadecimal one of two-byte codes.
std::string stringOf(const std::vector<uint16_t> &codes, bool twoBytes) {
  std::string result;
  if (twoBytes) {
    char hex[8];
    result = "<";
    for (uint16_t code : codes) {
      snprintf(hex, sizeof hex, "%04X", code);
      result += hex;
    }
    return result + ">";
  }
  result = "(";
  for (uint16_t code : codes) {
    if (code == '(' || code == ')' || code == '\\') result.push_back('\\');
    result.push_back(static_cast<char>(code));
  }
  return result + ")";
}

// The width of the codes in the text state a run was drawn with, in the
// units of its content (before the run's matrices).
double widthOf(VKPDFContext *context, const VKPDFTextState &text,
               const std::vector<uint16_t> &codes) {
  if (text.currentFont == nullptr) return 0;
  double width = 0;
  for (uint16_t code : codes) {
    width += VKPDFGlyphWidth(context, text.currentFont, code) / 1000 * text.tfSize +
             text.characterSpacing;
    if (code == ' ' && text.currentFont->codeBytes != 2) width += text.wordSpacing;
  }
  return width * (text.horizontalScaling > 0 ? text.horizontalScaling : 1);
}

// Runs one appearance state's form onto the annotation's rectangle; content,
// when not empty, in place of the form's own stream. The form runner
// applies the form's /Matrix itself, inside the matrix set here.
void runState(VKPDFContext *context, VKPDFPage *page, const VKPDFAnnotation &annotation,
              const VKPDFAppearanceState &state, const VKMatrix &initial, const VKRect *placement,
              const std::string &content) {
  VKPDFPageReading *reading = page->reading;
  VKPDFCurrentObject &object = reading->currentObject;
  VKPDFResetCurrentObject(&object);
  // The current object borrows the form's lists while it runs.
  object.xobject = *state.form;
  object.xobject.placementRect = placement != nullptr ? *placement : VKRect();
  const VKMatrix matrix = appearanceMatrix(*state.form, annotation.rect);
  VKMatrixConcat(&initial, &matrix, &reading->graphicsState.ctm);
  if (content.empty()) {
    VKPDFRunFormXObject(context, page, 1);
  } else {
    VKPDFRunFormXObjectContent(context, page, 1, content);
  }
  VKPDFXObjectClear(&reading->currentObject.xobject);
  VKUniStrClear(&context->content->interpreter.lastName);
}

int64_t textObjectsFrom(const VKPDFPage *page, int64_t first) {
  int64_t count = 0;
  const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = first; index < VKPDFPageObjectCount(page->objects); ++index)
    count += records[index].kind == kVKPDFObjectText ? 1 : 0;
  return count;
}

// The operator that sets a colour of 1 (grey), 3 (RGB) or 4 (CMYK)
// components, for strokes or fills; empty for any other count.
std::string colourOperator(const double *components, size_t count, bool stroke) {
  static const char *const kStroke[] = {"", " G ", "", " RG ", " K "};
  static const char *const kFill[] = {"", " g ", "", " rg ", " k "};
  if (count != 1 && count != 3 && count != 4) return "";
  std::string result;
  for (size_t index = 0; index < count; ++index)
    result += (index == 0 ? "" : " ") + number(components[index]);
  return result + (stroke ? kStroke[count] : kFill[count]);
}

// The stroke colour operator of the annotation's /C; empty without one.
std::string strokeColourOf(const VKPDFAnnotation &annotation) {
  if ((annotation.flags & kVKPDFAnnotColorGiven) == 0) return "";
  return colourOperator(annotation.color, static_cast<size_t>(std::max(annotation.colorCount, 0)),
                        true);
}

// The box a viewer draws for a form field without appearance, in PDF user
// space: its background (/MK /BG) and its border (/MK /BC, in the border
// width); empty when it has neither.
std::string fieldBoxContent(const VKPDFAnnotation &annotation) {
  const std::string background = colourOperator(annotation.mkBackgroundColor.data(),
                                                annotation.mkBackgroundColor.size(), false);
  const std::string border =
      colourOperator(annotation.mkBorderColor.data(), annotation.mkBorderColor.size(), true);
  const double width = annotation.borderWidth;
  const VKRect &rect = annotation.rect;
  const double left = std::min(rect.left, rect.right);
  const double right = std::max(rect.left, rect.right);
  const double low = std::min(rect.top, rect.bottom);
  const double high = std::max(rect.top, rect.bottom);
  std::string content;
  if (!background.empty()) {
    content += background + number(left) + " " + number(low) + " " + number(right - left) + " " +
               number(high - low) + " re f ";
  }
  if (!border.empty() && width > 0 && right - left > width && high - low > width) {
    content += border + number(width) + " w " + number(left + width / 2) + " " +
               number(low + width / 2) + " " + number(right - left - width) + " " +
               number(high - low - width) + " re S ";
  }
  return content.empty() ? "" : "q " + content + "Q";
}

constexpr int32_t kBorderDashed = 1;
constexpr int32_t kBorderUnderline = 4;

// The border a viewer draws for a link without appearance, in PDF user
// space: a rectangle inside the link's rectangle, or for the underline
// style a line along its bottom, in the link's colour and border width.
// Empty when the link has no colour or no border width.
std::string linkBorderContent(const VKPDFAnnotation &annotation) {
  const std::string colour = strokeColourOf(annotation);
  const double width = annotation.borderWidth;
  if (colour.empty() || !(width > 0)) return "";
  const VKRect &rect = annotation.rect;
  const double left = std::min(rect.left, rect.right);
  const double right = std::max(rect.left, rect.right);
  const double low = std::min(rect.top, rect.bottom);
  const double high = std::max(rect.top, rect.bottom);
  if (right - left <= width || high - low <= width) return "";
  std::string content = "q " + colour + number(width) + " w ";
  if (annotation.borderStyle == kBorderDashed) content += "[3] 0 d ";
  if (annotation.borderStyle == kBorderUnderline) {
    const double y = low + width / 2;
    content += number(left) + " " + number(y) + " m " + number(right) + " " + number(y) + " l S ";
  } else {
    content += number(left + width / 2) + " " + number(low + width / 2) + " " +
               number(right - left - width) + " " + number(high - low - width) + " re S ";
  }
  return content + "Q";
}

// The lines of a polygon (closed) or polyline through its vertices, in PDF
// user space, for one without appearance; empty without colour, border
// width or two vertices.
std::string polygonContent(const VKPDFAnnotation &annotation) {
  const std::string colour = strokeColourOf(annotation);
  const double width = annotation.borderWidth;
  if (colour.empty() || !(width > 0) || annotation.vertices.size() < 2) return "";
  std::string content = "q " + colour + number(width) + " w ";
  if (annotation.borderStyle == kBorderDashed) content += "[3] 0 d ";
  for (size_t index = 0; index < annotation.vertices.size(); ++index) {
    const VKPDFPoint2 &point = annotation.vertices[index];
    content += number(point.x) + " " + number(point.y) + (index == 0 ? " m " : " l ");
  }
  return content + (annotation.subtype == kVKPDFAnnotPolygon ? "s Q" : "S Q");
}

// Runs content given in PDF user space on the page, clipped to box, with
// the resources given (borrowed; none when null).
void runPageContent(VKPDFContext *context, VKPDFPage *page, const std::string &content,
                    const VKRect &box, VKPDFResources *resources = nullptr) {
  VKPDFPageReading *reading = page->reading;
  VKPDFCurrentObject &object = reading->currentObject;
  VKPDFResetCurrentObject(&object);
  VKPDFXObjectClear(&object.xobject);
  object.xobject.bbox = box;
  object.xobject.header.resources = resources;
  reading->graphicsState.ctm = context->initialMatrix;
  VKPDFRunFormXObjectContent(context, page, 1, content);
  VKPDFXObjectClear(&reading->currentObject.xobject);
}

// An appearance shows nothing outside the annotation's rectangle (its box
// is mapped onto it and clips it): drawings from first on that lie wholly
// outside it are taken out (kind 0), as a viewer's clip hides them.
void dropOutsideRect(VKPDFContext *context, VKPDFPage *page, const VKPDFAnnotation &annotation,
                     int64_t first) {
  VKMatrix toPage;
  VKMatrixConcat(&context->basePageMatrix, &context->initialMatrix, &toPage);
  VKRect rect = annotation.rect;
  VKMatrixApplyToRect(&toPage, &rect, true);
  VKPDFSortRect(&rect);
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = first; index < VKPDFPageObjectCount(page->objects); ++index) {
    VKPDFPageObject &record = records[index];
    if ((record.kind & 0x8000) != 0 || record.kind == kVKPDFObjectEmpty) continue;
    const VKRect &bounds = record.bounds;
    // Text runs carry no bounds here; they stay.
    if (bounds.top > bounds.bottom || bounds.left > bounds.right) continue;
    const double margin = record.lineWidth / 2;
    if (bounds.right + margin < rect.left || bounds.left - margin > rect.right ||
        bounds.bottom + margin < rect.top || bounds.top - margin > rect.bottom) {
      record.kind = kVKPDFObjectEmpty;
    }
  }
}

// How near an appearance's text must start to the same text of the page's
// content to be taken for it.
constexpr double kSameTextDistance = 3.0;

bool sameCodes(const VKPDFPageObject &one, const VKPDFPageObject &other) {
  const VKData *a = one.text.glyphs;
  const VKData *b = other.text.glyphs;
  if (a == nullptr || b == nullptr || a->count() != b->count() || a->count() == 0) return false;
  const auto *x = reinterpret_cast<const VKPDFCharacterRecord *>(a->bytes());
  const auto *y = reinterpret_cast<const VKPDFCharacterRecord *>(b->bytes());
  for (int64_t index = 0; index < a->count(); ++index) {
    if (x[index].code != y[index].code) return false;
  }
  return true;
}

// The page content's text runs by the x of their origin, so that an
// appearance's run is compared with the few that start near it rather than
// with every run of the page.
using ContentText = std::vector<std::pair<double, int64_t>>;

ContentText contentTextByX(VKPDFPage *page) {
  ContentText runs;
  const VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
    if (records[index].kind == kVKPDFObjectText)
      runs.emplace_back(records[index].text.origin.x, index);
  }
  std::sort(runs.begin(), runs.end());
  return runs;
}

// A button's appearance often draws the caption that the page's content
// draws at the same place already (a viewer shows the two as one): text
// runs from first on that the content holds, starting within a few points,
// are taken out (kind 0) so that the caption is not doubled.
void dropRepeatedText(VKPDFPage *page, const ContentText &content, int64_t first) {
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = first; index < VKPDFPageObjectCount(page->objects); ++index) {
    VKPDFPageObject &record = records[index];
    if (record.kind != kVKPDFObjectText) continue;
    const double x = record.text.origin.x;
    auto near = std::lower_bound(content.begin(), content.end(),
                                 std::pair<double, int64_t>(x - kSameTextDistance, -1));
    for (; near != content.end() && near->first <= x + kSameTextDistance; ++near) {
      const VKPDFPageObject &other = records[near->second];
      if (std::fabs(other.text.origin.y - record.text.origin.y) <= kSameTextDistance &&
          sameCodes(record, other)) {
        record.kind = kVKPDFObjectEmpty;
        break;
      }
    }
  }
}

// Draws a text or combo field's value as a viewer does when nothing else
// shows it, in the content space of box through run: a probe finds the
// font of the default appearance, which gives the value its codes (any
// character the font holds) and its width, so that each line is placed as
// /Q asks (0 left, 1 centred, 2 right).
void drawValue(VKPDFContext *context, VKPDFPage *page, const VKPDFAnnotation &annotation,
               const VKRect &box, const std::function<void(const std::string &)> &run) {
  const ValueLayout layout = valueLayout(context, annotation, box);
  if (!layout.valid) return;
  const int64_t first = VKPDFPageObjectCount(page->objects);
  run(probeContent(layout));
  VKPDFTextState text{};
  bool found = false;
  VKPDFPageObject *records = VKPDFPageObjects(page->objects);
  for (int64_t index = first; index < VKPDFPageObjectCount(page->objects); ++index) {
    if (records[index].kind == kVKPDFObjectText && !found) {
      text = records[index].text.state;
      found = true;
    }
    if ((records[index].kind & 0x8000) == 0) records[index].kind = kVKPDFObjectEmpty;
  }
  // A font the probe did not find leaves the one in force before it.
  const VKPDFFont *font = found && text.fontFound != nullptr ? text.currentFont : nullptr;
  if (font == nullptr) text.currentFont = nullptr;
  const bool twoBytes = font != nullptr && font->codeBytes == 2;
  const std::vector<char16_t> characters = charactersOfCodes(context, font);
  std::string content = "/Tx BMC q BT " + layout.textState;
  bool drawn = false;
  for (size_t index = 0; index < layout.lines.size(); ++index) {
    const std::vector<uint16_t> codes = codesIn(font, characters, layout.lines[index]);
    if (codes.empty()) continue;
    const double room = layout.right - layout.left - 2 * kFieldPadding;
    const double rest = std::max(0.0, room - widthOf(context, text, codes));
    const double shift = annotation.quadding == 1 ? rest / 2 : annotation.quadding == 2 ? rest : 0;
    content += "1 0 0 1 " + number(layout.left + kFieldPadding + shift) + " " +
               number(layout.baselines[index]) + " Tm " + stringOf(codes, twoBytes) + " Tj ";
    drawn = true;
  }
  if (drawn) run(content + "ET Q EMC");
}

// The kinds whose look is drawn into the page: form fields, links, polygons
// and polylines (by /Subtype: a field or link with a script action is one
// all the same).
bool shownAsPageContent(int32_t kind) {
  return kind == kVKPDFAnnotWidget || kind == kVKPDFAnnotLink || kind == kVKPDFAnnotPolygon ||
         kind == kVKPDFAnnotPolyLine;
}

// Draws what a shown annotation shows into the page's content, between
// appearance markers, as the page's own drawing: its normal appearance in
// the state it is in; a text field whose appearance shows no text gets its
// value drawn; a field, link or polygon without appearance gets the box,
// border or lines a viewer draws for it.
void drawShown(VKPDFContext *context, VKPDFPage *page, VKPDFAnnotation *annotation,
               const ContentText &content) {
  if ((annotation->annotationFlags & (kAnnotationHidden | kAnnotationNoView)) != 0) return;
  if (VKRectIsDegenerate(&annotation->rect, kVKRectDegenerateEitherSide)) return;
  VKPDFPrepareAppearanceStates(context, page, annotation);
  const VKPDFAppearanceState *state = shownState(annotation);
  const bool appearance = state != nullptr && state->form != nullptr && state->streamRef.number > 0;
  std::string own;
  bool value = false;
  if (!appearance) {
    if (annotation->subtype == kVKPDFAnnotWidget) {
      own = fieldBoxContent(*annotation);
      value = valueLayout(context, *annotation, annotation->rect).valid;
    }
    if (annotation->subtype == kVKPDFAnnotLink) own = linkBorderContent(*annotation);
    if (annotation->subtype == kVKPDFAnnotPolygon || annotation->subtype == kVKPDFAnnotPolyLine)
      own = polygonContent(*annotation);
    if (own.empty() && !value) return;
  }
  VKPDFPageReading *reading = page->reading;
  const VKMatrix initial = context->initialMatrix;
  emitMarker(context, page, kVKPDFObjectAppearanceStart);
  if (appearance) {
    const int64_t first = VKPDFPageObjectCount(page->objects);
    runState(context, page, *annotation, *state, initial, nullptr, "");
    if (annotation->subtype == kVKPDFAnnotWidget && VKPDFAtEnd(context) == 0 &&
        textObjectsFrom(page, first) == 0) {
      drawValue(context, page, *annotation, state->form->bbox, [&](const std::string &content) {
        runState(context, page, *annotation, *state, initial, nullptr, content);
      });
    }
    dropOutsideRect(context, page, *annotation, first);
    dropRepeatedText(page, content, first);
  } else {
    // The lines may reach past the rectangle by half their width.
    VKRect box = annotation->rect;
    VKPDFSortRect(&box);
    const double margin = annotation->borderWidth;
    box = {box.top - margin, box.left - margin, box.bottom + margin, box.right + margin};
    if (!own.empty()) runPageContent(context, page, own, box);
    // The value of a field without appearance, in the form's default
    // resources.
    if (value && VKPDFAtEnd(context) == 0) {
      const VKPDFInteractiveState *form = VKPDFInteractive(context);
      VKPDFResources *resources = form != nullptr ? form->formResources : nullptr;
      drawValue(context, page, *annotation, annotation->rect, [&](const std::string &content) {
        runPageContent(context, page, content, box, resources);
      });
    }
  }
  emitMarker(context, page, kVKPDFObjectAppearanceEnd);
  reading->graphicsState.ctm = initial;
}

}  // namespace

void VKPDFReadAppearanceDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *annotation = static_cast<VKPDFAnnotation *>(data);
  VKPDFWalkDictionary(context, ref, [annotation](VKPDFContext *walking) {
    int32_t kind = 0;
    if (VKPDFTokenIs(walking, "/N")) kind = 1;
    if (VKPDFTokenIs(walking, "/R")) kind = 2;
    if (VKPDFTokenIs(walking, "/D")) kind = 3;
    if (kind == 0) {
      VKPDFSkipValue(walking);
      return true;
    }
    if (annotation->appearances.size() >= kMaxAppearanceSets) {
      VKPDFSkipValue(walking);
      return true;
    }
    VKPDFAppearanceSet set;
    set.kind = kind;
    readAppearanceValue(walking, &set);
    annotation->appearances.push_back(std::move(set));
    return true;
  });
}

void VKPDFPrepareAppearanceStates(VKPDFContext *context, VKPDFPage *, VKPDFAnnotation *annotation) {
  if ((annotation->flags & kVKPDFAnnotAppearancesPrepared) != 0) return;
  annotation->flags |= kVKPDFAnnotAppearancesPrepared;
  if (annotation->appearances.empty() || annotation->appearances.front().states.empty()) return;
  for (VKPDFAppearanceSet &set : annotation->appearances) {
    const size_t present = set.states.size();
    for (size_t index = 0; index < present && VKPDFAtEnd(context) == 0; ++index) {
      VKPDFAppearanceState &state = set.states[index];
      if (state.streamRef.number <= 0) continue;
      state.form.reset(new VKPDFXObject());
      VKPDFObjectRef ref = state.streamRef;
      VKPDFReadXObject(context, &ref, state.form.get());
      const int32_t linked = state.form->linkedObjectNumber;
      if (linked > 0 && set.states.size() < kMaxStatesPerSet) {
        VKPDFAppearanceState off;
        off.stateName = u"Off";
        off.form.reset(new VKPDFXObject());
        VKPDFObjectRef offRef;
        offRef.number = linked;
        offRef.rFlag = 1;
        const int64_t position = VKPDFTell(context);
        VKPDFReadXObject(context, &offRef, off.form.get());
        VKPDFSeek(context, position);
        set.states.push_back(std::move(off));
      }
    }
  }
  // A form stream that runs off the file's end loses only its own state:
  // the end of input it met is not the page's, whose reading goes on.
  context->errorCode = context->errorCode == kVKPDFStatusEndOfInput ? 0 : context->errorCode;
}

void VKPDFDrawAnnotationAppearance(VKPDFContext *context, VKPDFPage *page,
                                   VKPDFAnnotation *annotation) {
  if (context == nullptr || page == nullptr || annotation == nullptr || context->content == nullptr)
    return;
  VKPDFPrepareAppearanceStates(context, page, annotation);
  if (annotation->appearances.empty() && annotation->kind != kVKPDFAnnotText) return;
  VKPDFInitPageState(context, page);
  VKPDFPageReading *reading = page->reading;
  VKPDFGraphicsState &graphics = reading->graphicsState;
  const int32_t savedBlend = graphics.parameters.blendMode;
  if (annotation->kind == kVKPDFAnnotHighlight) graphics.parameters.blendMode = kBlendMultiply;
  const VKMatrix savedInitial = context->initialMatrix;
  VKPDFInterpreterState &interpreter = context->content->interpreter;
  interpreter.annotationId = annotation->objectRef.number;

  emitMarker(context, page, kVKPDFObjectAppearanceStart);

  // The frame: the annotation's rectangle on the page. The rectangle is
  // given in PDF user space, where its appearance is placed on it (callers
  // hand the rectangle as the PDF gives it, not the one mapped for the
  // page); the frame is a record of the page's object list like those the
  // appearance draws, so it takes the rectangle into page space as they
  // are: through the page's rotation, then its base matrix (y growing
  // downwards).
  VKMatrix toPage;
  VKMatrixConcat(&context->basePageMatrix, &savedInitial, &toPage);
  VKRect rect = annotation->rect;
  VKMatrixApplyToRect(&toPage, &rect, true);
  VKPDFCurrentObject &frame = reading->currentObject;
  VKPDFResetCurrentObject(&frame);
  frame.kind = kVKPDFObjectAnnotationFrame;
  frame.flags |= kVKPDFCurrentRectangle;
  frame.bounds = rect;
  VKPDFAddRectPath(context, page, &reading->paths, &rect);
  graphics.paintFlags &= static_cast<uint16_t>(~(kVKPDFStateFill | kVKPDFStateFillSet));
  graphics.paintFlags |= kVKPDFStateFill;
  ++interpreter.placedItemCounter;
  ++interpreter.annotationAppearanceCounter;
  VKPDFEmitPageObject(context, page);

  for (VKPDFAppearanceSet &set : annotation->appearances) {
    for (VKPDFAppearanceState &state : set.states) {
      if (VKPDFAtEnd(context) != 0) break;
      state.drawId = ++interpreter.annotationAppearanceCounter;
      if (set.kind == 1 && state.stateName != u"Off" &&
          ((annotation->flags & kVKPDFAnnotHasDefaultValue) != 0 || annotation->value.empty() ||
           state.stateName == annotation->value)) {
        annotation->flags |= kVKPDFAnnotStateOn;
      }
      if (state.streamRef.number <= 0 || state.form == nullptr) continue;
      runState(context, page, *annotation, state, savedInitial, &rect, "");
    }
  }

  emitMarker(context, page, kVKPDFObjectAppearanceEnd);
  interpreter.annotationId = 0;
  graphics.ctm = savedInitial;
  context->initialMatrix = savedInitial;
  graphics.parameters.blendMode = savedBlend;
}

void VKPDFDrawShownAnnotations(VKPDFContext *context, VKPDFPage *page) {
  if (context == nullptr || page == nullptr || page->reading == nullptr ||
      context->content == nullptr)
    return;
  std::vector<VKPDFAnnotation> *list = VKPDFAnnotationList(context);
  if (list == nullptr) return;
  const bool shown = std::any_of(list->begin(), list->end(), [](const VKPDFAnnotation &annotation) {
    return shownAsPageContent(annotation.subtype);
  });
  if (!shown) return;
  // Drawn over the page as a viewer draws them: from the page's first
  // graphics state, whatever its content left.
  VKPDFInitPageState(context, page);
  const ContentText content = contentTextByX(page);
  // By index: drawing reads more of the file, never this list's length.
  for (size_t index = 0; index < list->size() && VKPDFAtEnd(context) == 0; ++index) {
    if (shownAsPageContent((*list)[index].subtype))
      drawShown(context, page, &(*list)[index], content);
  }
}

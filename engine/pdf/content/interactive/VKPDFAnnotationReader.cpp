/*
 * Reads PDF annotation dictionaries, with their form field and action keys, into VKPDFAnnotation
 * records and keeps them in a list. VKPDFReadAnnotsValue gathers the references of /Annots, or
 * leaves a marker with number 0 for annotations written inline, and VKPDFReadPageAnnotations later
 * turns such entries into records. A record is prepared by VKPDFAnnotationInit, filled key by key
 * through VKPDFReadAnnotation and moved by VKPDFAddAnnotation into the interactive state. That
 * state also holds the object numbers already stored, so that one object is not listed twice,
 * until VKPDFFreeAnnotationList empties both. The helpers share one token cursor, where a value
 * left unread would be taken for a key.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFFileSpecification.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// The position in this table is the number stored in kind and subtype, so the order must not
// change: /Text is 4, /Link is 5. kVKPDFAnnotMovie is compared with the same number and has to
// agree with the place of /Movie, which is 6. Position 0 holds no name, so the search starts at 1.
constexpr const char *kSubtypes[] = {
    nullptr,    "/Named",       "/GoTo",      "/GoToR",     "/Text",     "/Link",
    "/Movie",   "/Sound",       "/FreeText",  "/Stamp",     "/Line",     "/Square",
    "/Circle",  "/StrikeOut",   "/Highlight", "/Underline", "/Ink",      "/FileAttachment",
    "/Popup",   "/Caret",       "/Polygon",   "/PolyLine",  "/Squiggly", "/Widget",
    "/Screen",  "/PrinterMark", "/Watermark", "/3D",        "/TrapNet",  "/ExData",
    "/Markup3D"};

// The number at the token.
double tokenReal(const VKPDFContext *context) {
  // The token's units are not a terminated char string, so they are copied for strtod; 63
  // characters at most leave room for the closing zero, and a longer token is cut there.
  char text[64];
  const uint32_t count = context->token.count < 63 ? context->token.count : 63;
  for (uint32_t index = 0; index < count; ++index)
    text[index] = static_cast<char>(context->token.units[index]);
  text[count] = 0;
  const double value = std::strtod(text, nullptr);
  // A number too large for a double comes back from strtod as infinity; it becomes 0 so that no
  // infinite coordinate or colour reaches a record.
  return std::isfinite(value) ? value : 0.0;
}

// Rounds by adding a half and cutting off the fraction: 0.333 becomes 33.3, then 33.8, then 33,
// and returns as 0.33.
double twoDecimals(double value) {
  return static_cast<double>(static_cast<int64_t>(value * 100.0 + 0.5)) / 100.0;
}

void readText(VKPDFContext *context, std::u16string *text) {
  VKPDFReadTextString(context, 0, 0);
  VKPDFSetTextOnce(context, text);
}

// /V and /DV: a string or a name as text, a reference into ref (when
// given), arrays and dictionaries passed over.
void readFieldValue(VKPDFContext *context, std::u16string *text, VKPDFObjectRef *ref) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "(")) {
    // The opening parenthesis has already been taken as the token here, unlike in readText, where
    // the string is still ahead of the cursor; hence the different argument.
    VKPDFReadTextString(context, 1, 0);
    VKPDFSetTextOnce(context, text);
  } else if (VKPDFTokenIs(context, "<")) {
    VKPDFReadHexString(context);
    VKPDFSetTextOnce(context, text);
  } else if (VKPDFTokenIs(context, "<<")) {
    VKPDFSkipDictionary(context, 0);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  } else if (VKPDFTokenIsNumber(context)) {
    // A number may start a reference or be a plain value. Either way it is consumed, but only a
    // real reference (rFlag set) is handed out, so a plain number leaves *ref as it was.
    VKPDFObjectRef read;
    VKPDFReadObjectRef(context, &read);
    read.stream = nullptr;
    if (ref != nullptr && read.rFlag != 0) *ref = read;
  } else if (!VKPDFTokenIs(context, ">>") && !VKPDFTokenIs(context, "null")) {
    VKPDFStripNameSlash(&context->token);
    VKPDFSetTextOnce(context, text);
  }
}

// Numbers the highlight names for the bit field in flags. /P and /T share 4, and 0 means the name
// is not known, on which the caller keeps the mode it had.
int32_t highlightMode(const VKPDFContext *context) {
  if (VKPDFTokenIs(context, "/N")) return 1;
  if (VKPDFTokenIs(context, "/I")) return 2;
  if (VKPDFTokenIs(context, "/O")) return 3;
  if (VKPDFTokenIs(context, "/P") || VKPDFTokenIs(context, "/T")) return 4;
  return 0;
}

// The numbers of an array (flattened), from its "[" at the token.
void readArrayNumbers(VKPDFContext *context, std::vector<double> *numbers, size_t limit) {
  // The opening bracket is already read, so the depth starts at 1. With [1 [2 3] 4] it goes 1, 2,
  // 1, 0 and the numbers come out as 1, 2, 3, 4.
  int32_t depth = 1;
  while (depth > 0 && VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "[")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "]")) {
      // Numbers past the limit are still read, only not stored, so the cursor ends behind the
      // closing bracket however long the array is.
      --depth;
    } else if (VKPDFTokenIs(context, "endobj") || VKPDFTokenIs(context, ">>")) {
      // An array that is never closed ends at the object's or dictionary's end instead of
      // swallowing what follows.
      break;
    } else if (VKPDFTokenIsNumber(context) && numbers->size() < limit) {
      numbers->push_back(tokenReal(context));
    }
  }
}

// The numbers of an array value after the key just read, given directly or
// by reference, at most limit of them; nested arrays are flattened. False
// when the value is not an array.
bool readNumbers(VKPDFContext *context, std::vector<double> *numbers, size_t limit) {
  // The first character is only peeked at, so that a value of another type can still be skipped
  // whole.
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next >= '0' && next <= '9') {
    VKPDFNextToken(context);
    VKPDFObjectRef ref;
    VKPDFReadObjectRef(context, &ref);
    ref.stream = nullptr;
    // A plain number such as 5 begins like a reference but has no R. It is consumed and reported
    // as not being an array.
    if (ref.rFlag == 0 || ref.number <= 0) return false;
    bool isArray = false;
    VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) {
      VKPDFNextToken(visiting);
      if (!VKPDFTokenIs(visiting, "[")) return;
      // Set as soon as the bracket is seen, so an empty array counts as an array and returns true
      // with no numbers. readColor relies on telling that apart from a value of the wrong type.
      isArray = true;
      readArrayNumbers(visiting, numbers, limit);
    });
    return isArray;
  }
  if (next != '[') {
    VKPDFSkipObjectValue(context);
    return false;
  }
  VKPDFNextToken(context);
  readArrayNumbers(context, numbers, limit);
  return true;
}

// The strokes of /InkList from its "[" at the token.
void readInkArray(VKPDFContext *context, VKPDFAnnotation *annotation) {
  // Depth 1 is the outer array, depth 2 a stroke. [[10 20 30 40] [5 6]] gives two strokes, of two
  // points and of one point; a flat [10 20 30 40] gives none, since its numbers close at depth 1.
  int32_t depth = 1;
  std::vector<double> values;
  while (depth > 0 && VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "[")) {
      ++depth;
      // Each opening bracket starts afresh, so numbers standing between strokes do not leak into
      // the next one.
      values.clear();
    } else if (VKPDFTokenIs(context, "]")) {
      if (depth == 2 && annotation->inkList.size() < kVKPDFMaxInteractiveEntries) {
        std::vector<VKPDFPoint2> points;
        // Coordinates are taken in pairs; a last x without its y is dropped.
        for (size_t index = 0; index + 1 < values.size(); index += 2)
          points.push_back({values[index], values[index + 1]});
        annotation->inkList.push_back(std::move(points));
        values.clear();
      }
      --depth;
    } else if (VKPDFTokenIs(context, "endobj") || VKPDFTokenIs(context, ">>")) {
      // An unclosed list stops here; strokes already closed are kept, the one being read is not.
      break;
    } else if (VKPDFTokenIsNumber(context) && values.size() < kVKPDFMaxInteractiveEntries) {
      values.push_back(tokenReal(context));
    }
  }
}

// /InkList: one point list per inner array; directly or by reference.
void readInkList(VKPDFContext *context, VKPDFAnnotation *annotation) {
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next >= '0' && next <= '9') {
    // Same two forms as in readNumbers, but the bracket structure is needed here, so the
    // flattening reader cannot be used.
    VKPDFNextToken(context);
    VKPDFObjectRef ref;
    VKPDFReadObjectRef(context, &ref);
    ref.stream = nullptr;
    if (ref.rFlag == 0 || ref.number <= 0) return;
    VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) {
      VKPDFNextToken(visiting);
      if (VKPDFTokenIs(visiting, "[")) readInkArray(visiting, annotation);
    });
    return;
  }
  if (next != '[') {
    VKPDFSkipObjectValue(context);
    return;
  }
  VKPDFNextToken(context);
  readInkArray(context, annotation);
}

// Reduces each group of eight numbers, four corner points, to its upright bounding box, whatever
// order the corners come in. 10 20 110 20 10 5 110 5 gives left 10, right 110, top 5 and bottom
// 20: top holds the smaller y. A slanted quadrilateral thus keeps only its extent.
void readQuadPoints(VKPDFContext *context, VKPDFAnnotation *annotation) {
  std::vector<double> values;
  if (!readNumbers(context, &values, 8 * kVKPDFMaxInteractiveEntries)) return;
  // A group with fewer than eight numbers at the end is left out, as its box would need values
  // that are not there.
  for (size_t index = 0; index + 8 <= values.size(); index += 8) {
    VKRect box;
    box.left = box.right = values[index];
    box.top = box.bottom = values[index + 1];
    for (size_t point = 1; point < 4; ++point) {
      const double x = values[index + point * 2];
      const double y = values[index + point * 2 + 1];
      box.left = std::fmin(box.left, x);
      box.right = std::fmax(box.right, x);
      box.top = std::fmin(box.top, y);
      box.bottom = std::fmax(box.bottom, y);
    }
    annotation->quadPaths.push_back(box);
  }
}

void readColor(VKPDFContext *context, VKPDFAnnotation *annotation) {
  std::vector<double> values;
  if (!readNumbers(context, &values, 64)) return;
  // The count starts at 3 from VKPDFAnnotationInit and is replaced only once the value proved to
  // be an array; any other value leaves the default colour in place.
  annotation->colorCount = 0;
  for (double value : values) {
    // The colour has room for four components; further numbers in the array are ignored.
    if (annotation->colorCount >= 4) break;
    annotation->color[annotation->colorCount++] = twoDecimals(value);
  }
  // An empty array: no colour (a link without a visible border).
  if (annotation->colorCount > 0) annotation->flags |= kVKPDFAnnotColorGiven;
}

// Callback for /BE, reached through readDictionaryValue, so data must be the VKPDFAnnotation being
// filled. It writes the same cloudy field as VKPDFReadBorderStyle, and here a style other than /C
// resets it to 0, so the later of the two keys decides.
void readBorderEffect(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *annotation = static_cast<VKPDFAnnotation *>(data);
  VKPDFWalkDictionary(context, ref, [annotation](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/S")) {
      VKPDFReadValueToken(walking);
      annotation->cloudy = VKPDFTokenIs(walking, "/C") ? 1 : 0;
    } else if (VKPDFTokenIs(walking, "/I")) {
      annotation->cloudyIntensity = VKPDFReadReal(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

// A dictionary value at the key just read: a reference or an inline
// dictionary, read with the callback.
void readDictionaryValue(VKPDFContext *context, VKPDFReferenceCallback read, void *data) {
  // The token taken here is the "<<" or the first number of a reference, and VKPDFForEachReference
  // carries on from it. An array is passed over as a whole; a name or null is a single token and
  // needs no further step.
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "<<") || VKPDFTokenIsNumber(context)) {
    VKPDFForEachReference(context, read, data, 0);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  }
}

// The stream header after a dictionary that was a stream: where its data
// starts and how long it is; the data is passed over. Its filters, decode
// parameters and decryption numbers are not kept (nor read from /Filter,
// /DecodeParms): no step decodes an annotation's own stream data, as the
// appearances it draws are stream objects of their own, reached through
// /AP, and the walk stops here instead of running through the data.
void readStreamHeader(VKPDFContext *context, VKPDFAnnotation *annotation) {
  // The data begins on the line after the keyword, so the rest of this line is passed before the
  // position is noted. The length comes from the /Length key, read earlier in the dictionary.
  VKPDFSkipLine(context);
  annotation->streamPosition = VKPDFTell(context);
}

bool readAnnotationKey(VKPDFContext *context, VKPDFAnnotation *annotation);

// Handles one key, which is the current token, and takes its value, so that the walk finds the
// next key after it. Reading a value replaces the token; any branch that serves two keys must
// therefore note which one it met before it reads on. Returns false only at "stream", which ends
// the walk.
bool readAnnotationKey(VKPDFContext *context, VKPDFAnnotation *annotation) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (VKPDFTokenIs(context, "/Type")) {
    VKPDFReadValueToken(context);
    if (VKPDFTokenIs(context, "/Action")) annotation->flags |= kVKPDFAnnotTypeAction;
  } else if (VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
    // Starts at 1 because entry 0 is null and cannot be compared. An unknown name leaves both kind
    // and subtype as they were.
    for (int32_t kind = 1; kind < static_cast<int32_t>(std::size(kSubtypes)); ++kind) {
      if (VKPDFTokenIs(context, kSubtypes[kind])) annotation->kind = annotation->subtype = kind;
    }
    // /GoToE is not in the table: it changes kind alone and leaves subtype untouched.
    if (VKPDFTokenIs(context, "/GoToE")) annotation->kind = kVKPDFAnnotGoToE;
  } else if (VKPDFTokenIs(context, "/FT")) {
    VKPDFReadValueToken(context);
    if (VKPDFTokenIs(context, "/Btn")) {
      annotation->fieldType = kVKPDFFieldButton;
    } else if (VKPDFTokenIs(context, "/Ch")) {
      annotation->fieldType = kVKPDFFieldChoice;
    } else if (VKPDFTokenIs(context, "/Sig")) {
      annotation->fieldType = kVKPDFFieldSignature;
      // Recorded on the shared state as well as on the annotation, so it can be asked without
      // going through the list.
      if (state != nullptr) state->hasSignatureField = 1;
    } else if (VKPDFTokenIs(context, "/T")) {
      annotation->fieldType = kVKPDFFieldT;
    } else if (VKPDFTokenIs(context, "/Tx")) {
      annotation->fieldType = kVKPDFFieldText;
    } else {
      annotation->fieldType = 0;
    }
  } else if (VKPDFTokenIs(context, "/F")) {
    annotation->annotationFlags = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Ff")) {
    annotation->fieldFlags = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/FS")) {
    // Read even when the list is full, because the value has to be consumed; only the storing is
    // limited to 64.
    VKPDFFileSpecification specification = VKPDFReadFileSpec(context);
    if (annotation->fileSpecs.size() < 64)
      annotation->fileSpecs.push_back(std::move(specification));
  } else if (VKPDFTokenIs(context, "/T")) {
    readText(context, &annotation->title);
  } else if (VKPDFTokenIs(context, "/TU")) {
    readText(context, &annotation->tooltip);
  } else if (VKPDFTokenIs(context, "/TM")) {
    readText(context, &annotation->mappingName);
  } else if (VKPDFTokenIs(context, "/DA")) {
    readFieldValue(context, &annotation->defaultAppearance, nullptr);
  } else if (VKPDFTokenIs(context, "/AP")) {
    readDictionaryValue(context, VKPDFReadAppearanceDictionary, annotation);
  } else if (VKPDFTokenIs(context, "/AS")) {
    readFieldValue(context, &annotation->appearanceState, nullptr);
  } else if (VKPDFTokenIs(context, "/DV")) {
    // The flag is set for the key itself, so a default value that yields no text, such as an
    // array, still counts as present.
    annotation->flags |= kVKPDFAnnotHasDefaultValue;
    readFieldValue(context, &annotation->defaultValue, nullptr);
  } else if (VKPDFTokenIs(context, "/V")) {
    readFieldValue(context, &annotation->value, &annotation->valueRef);
  } else if (VKPDFTokenIs(context, "/MK")) {
    readDictionaryValue(context, VKPDFReadAppearanceCharacteristics, annotation);
  } else if (VKPDFTokenIs(context, "/D") || VKPDFTokenIs(context, "/Dest")) {
    VKPDFReadDestination(context, &annotation->destination);
  } else if (VKPDFTokenIs(context, "/A")) {
    // In a movie annotation /A is read as a yes or no, elsewhere as an action dictionary. The
    // choice rests on the kind known at this point, so it depends on /Subtype having been read
    // before /A.
    if (annotation->kind == kVKPDFAnnotMovie) {
      if (VKPDFReadBoolean(context)) annotation->flags |= kVKPDFAnnotMovieAction;
    } else {
      readDictionaryValue(context, VKPDFReadAction, annotation);
    }
  } else if (VKPDFTokenIs(context, "/BS")) {
    readDictionaryValue(context, VKPDFReadBorderStyle, annotation);
  } else if (VKPDFTokenIs(context, "/Border")) {
    VKPDFReadBorderArray(context, annotation);
  } else if (VKPDFTokenIs(context, "/C")) {
    readColor(context, annotation);
  } else if (VKPDFTokenIs(context, "/H")) {
    VKPDFSkipWhiteSpace(context, 1);
    // Only a name can be a highlight mode. The look ahead lets an array or dictionary be skipped
    // as a whole rather than entered by its first token.
    if (VKPDFPeekChar(context) != '/') {
      VKPDFSkipObjectValue(context);
      return true;
    }
    VKPDFNextToken(context);
    const int32_t mode = highlightMode(context);
    if (mode != 0) {
      // The old mode is cleared first: setting mode 1 over mode 2 by OR alone would give 3, a
      // different mode.
      annotation->flags = (annotation->flags & ~kVKPDFAnnotHighlightMask) |
                          (static_cast<uint32_t>(mode) << kVKPDFAnnotHighlightShift);
    }
  } else if (VKPDFTokenIs(context, "/Rect")) {
    VKPDFReadRectangle(context, &annotation->rect);
  } else if (VKPDFTokenIs(context, "/L")) {
    VKPDFReadRectangle(context, &annotation->line);
  } else if (VKPDFTokenIs(context, "/QuadPoints")) {
    readQuadPoints(context, annotation);
  } else if (VKPDFTokenIs(context, "/AC")) {
    readText(context, &annotation->alternateCaption);
  } else if (VKPDFTokenIs(context, "/DS")) {
    readText(context, &annotation->defaultStyle);
  } else if (VKPDFTokenIs(context, "/CP")) {
    readText(context, &annotation->captionPosition);
  } else if (VKPDFTokenIs(context, "/IT")) {
    readText(context, &annotation->intent);
  } else if (VKPDFTokenIs(context, "/State")) {
    readText(context, &annotation->state);
  } else if (VKPDFTokenIs(context, "/StateModel")) {
    readText(context, &annotation->stateModel);
  } else if (VKPDFTokenIs(context, "/Subj")) {
    readText(context, &annotation->subject);
  } else if (VKPDFTokenIs(context, "/Contents")) {
    readText(context, &annotation->contents);
  } else if (VKPDFTokenIs(context, "/URI")) {
    readText(context, &annotation->uri);
  } else if (VKPDFTokenIs(context, "/StructParent") || VKPDFTokenIs(context, "/StructParents")) {
    annotation->structParent = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/CreationDate") || VKPDFTokenIs(context, "/M")) {
    // Noted before the string is read, because reading replaces the token that tells the two keys
    // apart.
    const bool creation = VKPDFTokenIs(context, "/CreationDate");
    VKPDFReadTextString(context, 0, 0);
    std::u16string &text =
        creation ? annotation->creationDateText : annotation->modificationDateText;
    // The first date found stays; a repeated key is consumed but changes neither the text nor the
    // parsed value.
    if (text.empty()) {
      text = VKPDFTokenText(context);
      std::string narrow;
      // The parser takes a plain char string, so units outside ASCII become '?' one for one, which
      // keeps the later characters at their positions.
      for (char16_t unit : text) narrow.push_back(unit < 128 ? static_cast<char>(unit) : '?');
      const int64_t ticks = static_cast<int64_t>(VKPDFParseDate(narrow.c_str()));
      (creation ? annotation->creationDate : annotation->modificationDate) = ticks;
    }
  } else if (VKPDFTokenIsAnyOf(
                 context, {"/RD", "/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})) {
    // These boxes are not kept; they are read into a throwaway rectangle just to move past the
    // value.
    VKRect dropped;
    VKPDFReadRectangle(context, &dropped);
  } else if (VKPDFTokenIs(context, "/Open")) {
    if (VKPDFReadBoolean(context)) annotation->flags |= kVKPDFAnnotOpen;
  } else if (VKPDFTokenIs(context, "/Poster")) {
    if (VKPDFReadBoolean(context)) annotation->flags |= kVKPDFAnnotPoster;
  } else if (VKPDFTokenIs(context, "/ShowControls")) {
    if (VKPDFReadBoolean(context)) annotation->flags |= kVKPDFAnnotShowControls;
  } else if (VKPDFTokenIs(context, "/Synchronous")) {
    if (VKPDFReadBoolean(context)) annotation->flags |= kVKPDFAnnotSynchronous;
  } else if (VKPDFTokenIs(context, "/Name")) {
    VKPDFReadValueToken(context);
    VKPDFSetTextOnce(context, &annotation->iconName);
  } else if (VKPDFTokenIs(context, "/Mode")) {
    VKPDFReadValueToken(context);
    VKPDFSetTextOnce(context, &annotation->mode);
  } else if (VKPDFTokenIs(context, "/Popup") || VKPDFTokenIs(context, "/IRT")) {
    // Which key it was must be noted before the next token replaces it. Only the object number is
    // kept as the link to the other annotation, so a dictionary written inline, which has no
    // number, is passed over.
    const bool popup = VKPDFTokenIs(context, "/Popup");
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef ref;
      VKPDFReadObjectRef(context, &ref);
      (popup ? annotation->popupObject : annotation->inReplyTo) = ref.number;
    } else if (VKPDFTokenIs(context, "<<")) {
      VKPDFSkipDictionary(context, 0);
    } else if (VKPDFTokenIs(context, "[")) {
      VKPDFSkipArray(context, 0);
    }
  } else if (VKPDFTokenIs(context, "/CA")) {
    annotation->opacity = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/Q")) {
    annotation->quadding = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/BE")) {
    readDictionaryValue(context, readBorderEffect, annotation);
  } else if (VKPDFTokenIs(context, "/LL")) {
    annotation->leaderLength = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/LLE")) {
    annotation->leaderExtension = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/LLO")) {
    annotation->leaderOffset = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/Vertices")) {
    std::vector<double> values;
    // The limit is counted in numbers, two to a vertex, so one read adds at most
    // kVKPDFMaxInteractiveEntries vertices.
    if (readNumbers(context, &values, 2 * kVKPDFMaxInteractiveEntries)) {
      for (size_t index = 0; index + 1 < values.size(); index += 2)
        annotation->vertices.push_back({values[index], values[index + 1]});
    }
  } else if (VKPDFTokenIs(context, "/Rotate")) {
    annotation->rotation = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Start")) {
    VKPDFSkipWhiteSpace(context, 1);
    const int32_t next = VKPDFPeekChar(context);
    // The start time may be given in forms other than a number; a string, an array or a dictionary
    // is skipped and mediaStart keeps its value.
    if (next == '(' || next == '[' || next == '<') {
      VKPDFSkipObjectValue(context);
    } else {
      annotation->mediaStart = VKPDFReadReal(context);
    }
  } else if (VKPDFTokenIs(context, "/Rate")) {
    annotation->mediaRate = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/Volume")) {
    annotation->mediaVolume = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/TP")) {
    annotation->textPosition = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Length")) {
    annotation->streamLength = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/InkList")) {
    readInkList(context, annotation);
  } else if (VKPDFTokenIs(context, "/MaxLen")) {
    annotation->maxLength = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Kids")) {
    // The list is allocated by the reader and stays null if there is nothing to hold. Its entries
    // are copied into the record, up to the limit, before the list is released.
    VKData *kids = nullptr;
    VKPDFReadObjectRefList(context, &kids, 0);
    if (kids != nullptr) {
      const auto *refs = reinterpret_cast<const VKPDFObjectRef *>(kids->bytes());
      for (int64_t index = 0; index < kids->count(); ++index) {
        if (annotation->kids.size() >= kVKPDFMaxInteractiveEntries) break;
        VKPDFObjectRef kid = refs[index];
        // The stream pointer is cleared in each kept copy, as wherever a reference is stored here;
        // a kid is identified by its numbers alone.
        kid.stream = nullptr;
        annotation->kids.push_back(kid);
      }
    }
    VKReleaseAndNull(&kids);
  } else if (VKPDFTokenIs(context, "/AAPL:AKExtras")) {
    // Apple's private copy of the same annotation: read as a record of its
    // own it would make every such annotation twice. Passed over.
    VKPDFSkipValue(context);
  } else if (VKPDFTokenIs(context, "/AAPL:AKPDFAnnotationDictionary")) {
    // Read into the same record, not a new one: keys found in this nested dictionary add to the
    // annotation that contains it.
    readDictionaryValue(context, VKPDFReadAnnotation, annotation);
  } else if (VKPDFTokenIs(context, "/Annots")) {
    // Annotations written inline here go straight into the state's list through
    // VKPDFAddAnnotation. The scratch list receives references only, and these are discarded.
    VKData *scratch = nullptr;
    VKPDFReadAnnotsValue(context, &scratch, 1);
    VKReleaseAndNull(&scratch);
  } else if (VKPDFTokenIs(context, "/Page")) {
    // The value counts pages from 0 and pageNumber from 1, so /Page 0 is stored as 1.
    annotation->destination.pageNumber = VKPDFReadIntegerValue(context) + 1;
  } else if (VKPDFTokenIs(context, "stream")) {
    readStreamHeader(context, annotation);
    return false;
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  } else {
    // /AAPL:AKAnnotationObject and the other strings, arrays and
    // dictionaries not kept are skipped as whole values (escapes and nested
    // parentheses included). So are the values of /Sound, /RI, /IX and /JS:
    // read as the next key instead, a script's string or a reference's
    // numbers would be taken for a key, and the key after it would be
    // skipped as that key's value and lost.
    VKPDFSkipValue(context);
  }
  return true;
}

// The references of an /Annots array after its "[", appended to *refs in
// one piece; past the page's limit they are dropped with a warning.
void readReferenceArray(VKPDFContext *context, VKData **refs) {
  // Collected here first so that the shared list is built with one allocation of known size.
  std::vector<VKPDFObjectRef> read;
  bool limitHit = false;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]") || VKPDFTokenIs(context, "endobj") ||
        VKPDFTokenIs(context, ">>") || VKPDFTokenIsEmpty(context))
      break;
    if (VKPDFTokenIs(context, "<<")) {
      VKPDFSkipDictionary(context, 0);
    } else if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef ref;
      VKPDFReadObjectRef(context, &ref);
      ref.stream = nullptr;
      if (read.size() < kVKPDFMaxPageAnnotations) {
        read.push_back(ref);
      } else {
        limitHit = true;
      }
      // When reading a number ran on to the closing bracket, the array is already over; another
      // round would take tokens that lie behind it.
      if (!VKPDFTokenIs(context, "R") && VKPDFTokenIs(context, "]")) break;
    }
  }
  if (limitHit) VKPDFReportInteractiveLimit(context, "Too many annotations on a page");
  if (read.empty()) return;
  // The new list holds the old entries first and the new ones after them: 2 existing and 3 read
  // make 5, with the new ones copied in from entry 2.
  const int64_t existing = *refs != nullptr ? (*refs)->count() : 0;
  VKData *list =
      new VKData(sizeof(VKPDFObjectRef), 0, existing + static_cast<int64_t>(read.size()), 64, true);
  void *bytes = list->appendElements(existing + static_cast<int64_t>(read.size()), true);
  if (bytes == nullptr) {
    // On a failed allocation the caller keeps the list it had and only the new references are
    // lost.
    list->release();
    return;
  }
  if (existing > 0)
    std::memcpy(bytes, (*refs)->bytes(), static_cast<size_t>(existing) * sizeof(VKPDFObjectRef));
  std::memcpy(static_cast<char *>(bytes) + existing * static_cast<int64_t>(sizeof(VKPDFObjectRef)),
              read.data(), read.size() * sizeof(VKPDFObjectRef));
  // The old list can go only now, after its entries have been copied; the caller's pointer then
  // moves to the new one.
  VKReleaseAndNull(refs);
  *refs = list;
}

}  // namespace

// Decides whether annotation records are read at all. One option is enough, and a context without
// content counts as having none.
bool VKPDFAnyAnnotationOption(const VKPDFContext *context) {
  if (context == nullptr || context->content == nullptr) return false;
  const VKPDFImportSettings &settings = context->content->importSettings;
  return settings.importHyperlinks != 0 || settings.importBookmarks != 0 ||
         settings.importForms != 0 || settings.importAnnotations != 0 ||
         settings.keepAnnotations != 0;
}

// Has to run before a record is read, since keys missing from the dictionary leave these values
// standing: without /CA the annotation is opaque, and without /BS or /Border its border is 1 wide.
// The three colour components are a default only; kVKPDFAnnotColorGiven tells whether /C supplied
// a colour.
void VKPDFAnnotationInit(VKPDFAnnotation *annotation) {
  *annotation = VKPDFAnnotation();
  annotation->colorCount = 3;
  annotation->opacity = 1.0;
  annotation->borderWidth = 1.0;
  // -1 means no entry, because 0 is a possible value of /StructParent.
  annotation->structParent = -1;
  annotation->isMap = -1;
}

// Fills a record that VKPDFAnnotationInit has prepared; data must point to it. With a ref the
// object is looked up; with null the dictionary is read in place, its "<<" being the current
// token, and the number 0 is used for entering and leaving.
void VKPDFReadAnnotation(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *annotation = static_cast<VKPDFAnnotation *>(data);
  const int32_t number = ref != nullptr ? ref->number : 0;
  if (!VKPDFEnterInteractive(context, number)) {
    // When entry is refused, an inline dictionary still lies ahead of the cursor and must be
    // skipped, or the caller would go on reading inside it. A reference leaves nothing to skip.
    if (ref == nullptr) VKPDFSkipDictionary(context, 0);
    return;
  }
  if (ref != nullptr) VKPDFInheritFieldValues(context, ref, annotation);
  VKPDFWalkDictionary(context, ref, [annotation](VKPDFContext *walking) {
    return readAnnotationKey(walking, annotation);
  });
  // Must be given the same number as the entry above, and is reached on every path that entered.
  VKPDFLeaveInteractive(context, number);
}

// Accepts a reference, an array of references or an array of dictionaries, told apart by peeking
// at one character. The first element decides for the whole array: [12 0 R 15 0 R] starts with a
// digit and goes to readReferenceArray. readInline matters for the last form only: 0 leaves a
// marker in *refs, any other value adds the records at once.
void VKPDFReadAnnotsValue(VKPDFContext *context, VKData **refs, int32_t readInline) {
  // References are always kept (the page's list says whether it has
  // annotations); the records themselves are read only when an import
  // option asks for them.
  const bool gated = VKPDFAnyAnnotationOption(context);
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next >= '0' && next <= '9') {
    VKPDFReadObjectRefList(context, refs, 0);
    return;
  }
  if (next != '[') return;
  VKPDFNextToken(context);  // "["
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t first = VKPDFPeekChar(context);
  if (first >= '0' && first <= '9') {
    readReferenceArray(context, refs);
    return;
  }
  if (!gated) {
    // The array is passed even if nobody wants its content, so that the enclosing dictionary goes
    // on at its next key.
    VKPDFSkipArray(context, 0);
    return;
  }
  if (readInline == 0) {
    // Read when the page is: one entry with object number 0 stands for them.
    if (*refs == nullptr) *refs = new VKData(sizeof(VKPDFObjectRef), 0, 6, 64, true);
    void *entry = (*refs)->appendElements(1, true);
    if (entry != nullptr) {
      // A default reference serves as the marker. VKPDFReadPageAnnotations recognises its number 0
      // and goes back to the page dictionary, where readInline is 1. One marker stands for the
      // whole array, so the annotations are not read once per dictionary.
      VKPDFObjectRef marker;
      std::memcpy(entry, &marker, sizeof marker);
    }
    VKPDFSkipArray(context, 0);
    return;
  }
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]") || VKPDFTokenIs(context, "endobj") || VKPDFTokenIsEmpty(context))
      return;
    if (VKPDFTokenIs(context, "<<")) {
      // A fresh record for each dictionary, so that nothing carries over from the annotation
      // before it.
      VKPDFAnnotation annotation;
      VKPDFAnnotationInit(&annotation);
      VKPDFReadAnnotation(context, nullptr, &annotation);
      VKPDFAddAnnotation(context, &annotation);
    } else if (VKPDFTokenIs(context, "[")) {
      VKPDFSkipArray(context, 0);
    }
  }
}

namespace {

// Reads the inline /Annots of the page being read from its dictionary.
void readInlinePageAnnotations(VKPDFContext *context) {
  VKPDFPage *page = context->currentPage;
  if (page == nullptr || page->pageRef.number <= 0) return;
  // A copy, so that clearing the stream pointer leaves the page's own reference as it is.
  VKPDFObjectRef pageRef = page->pageRef;
  pageRef.stream = nullptr;
  VKPDFWalkDictionary(context, &pageRef, [](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Annots")) {
      // The annotations themselves end up in the interactive state; this list only satisfies the
      // call and is dropped.
      VKData *scratch = nullptr;
      VKPDFReadAnnotsValue(walking, &scratch, 1);
      VKReleaseAndNull(&scratch);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void readOneAnnotation(VKPDFContext *context, VKPDFObjectRef *ref) {
  // A reference met again on the page adds nothing: it is not read again.
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state != nullptr && ref->number > 0 && state->annotationNumbers.count(ref->number) != 0)
    return;
  // The record is local and is moved into the list at the end. If VKPDFAddAnnotation declines it,
  // it simply goes away with this call.
  VKPDFAnnotation annotation;
  VKPDFAnnotationInit(&annotation);
  VKPDFReadAnnotation(context, ref, &annotation);
  VKPDFAddAnnotation(context, &annotation);
}

}  // namespace

// Takes one entry of the list that VKPDFReadAnnotsValue made. Number 0 is the marker for inline
// annotations; any other entry names either a single annotation or an array of references, which
// is found out by looking at the object's first token.
void VKPDFReadPageAnnotations(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (!VKPDFAnyAnnotationOption(context) || ref == nullptr) return;
  if (ref->number == 0) {
    readInlinePageAnnotations(context);
    return;
  }
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state != nullptr && state->annotationNumbers.count(ref->number) != 0) return;
  // The object is a dictionary (one annotation) or an array of references.
  bool isArray = false;
  VKData *refs = nullptr;
  VKPDFObjectRef visit = *ref;
  visit.stream = nullptr;
  // This visit only finds the type and collects references; the annotations are read after it has
  // ended, not while the array is still being parsed.
  VKPDFVisitReference(context, &visit, [&](VKPDFContext *visiting) {
    VKPDFNextToken(visiting);
    if (!VKPDFTokenIs(visiting, "[")) return;
    isArray = true;
    refs = new VKData(sizeof(VKPDFObjectRef), 0, 6, 64, true);
    while (VKPDFAtEnd(visiting) == 0) {
      VKPDFNextToken(visiting);
      // A null entry is an annotation that is gone and does not end the list; any other token that
      // is not a number does, the closing bracket included.
      if (VKPDFTokenIs(visiting, "null")) continue;
      if (!VKPDFTokenIsNumber(visiting)) break;
      VKPDFObjectRef entry;
      VKPDFReadObjectRef(visiting, &entry);
      entry.stream = nullptr;
      void *slot = refs->appendElements(1, true);
      if (slot != nullptr) std::memcpy(slot, &entry, sizeof entry);
    }
  });
  if (!isArray) {
    // refs was never allocated on this path, so there is nothing to release.
    readOneAnnotation(context, &visit);
    return;
  }
  // The array's own number stays entered while its entries are read. If entry is refused, the
  // entries are skipped, but the list is still released below.
  if (VKPDFEnterInteractive(context, ref->number)) {
    for (int64_t index = 0; index < refs->count() && VKPDFAtEnd(context) == 0; ++index) {
      VKPDFObjectRef entry = reinterpret_cast<const VKPDFObjectRef *>(refs->bytes())[index];
      readOneAnnotation(context, &entry);
    }
    VKPDFLeaveInteractive(context, ref->number);
  }
  VKReleaseAndNull(&refs);
}

// Moves the record into the list, so the caller must not use its contents afterwards. Dropped are
// a number already stored and anything past the page limit, the latter with a warning. Inline
// annotations have number 0 and are never treated as duplicates of each other. Adding may move the
// whole list in memory, so pointers from VKPDFFindAnnotation do not survive it.
void VKPDFAddAnnotation(VKPDFContext *context, VKPDFAnnotation *annotation) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr) return;
  const int32_t number = annotation->objectRef.number;
  if (number != 0 && state->annotationNumbers.count(number) != 0) return;
  if (state->annotations.size() >= kVKPDFMaxPageAnnotations) {
    VKPDFReportInteractiveLimit(context, "Too many annotations on a page");
    return;
  }
  state->annotationListMade = true;
  if (number != 0) state->annotationNumbers.insert(number);
  state->annotations.push_back(std::move(*annotation));
  // The list outlives the reading of the object, so the stored reference keeps its numbers but no
  // stream pointer.
  state->annotations.back().objectRef.stream = nullptr;
}

// Gives null until a first annotation has been stored, so callers need not deal with an empty list
// made in advance. The vector belongs to the state and must not be freed by the caller.
std::vector<VKPDFAnnotation> *VKPDFAnnotationList(VKPDFContext *context) {
  VKPDFInteractiveState *state =
      context != nullptr && context->content != nullptr ? context->content->interactive : nullptr;
  if (state == nullptr || !state->annotationListMade) return nullptr;
  return &state->annotations;
}

void VKPDFFreeAnnotationList(VKPDFContext *context) {
  VKPDFInteractiveState *state =
      context != nullptr && context->content != nullptr ? context->content->interactive : nullptr;
  if (state == nullptr) return;
  state->annotations.clear();
  state->annotations.shrink_to_fit();
  // The numbers must go together with the records; left behind, they would make a later read of
  // the same objects look like duplicates and add nothing.
  state->annotationNumbers.clear();
  state->annotationListMade = false;
}

// Searches the list from the start. Number 0 is shared by annotations without an object of their
// own, so it finds nothing. The result points into the list and is valid until an annotation is
// added or the list is freed.
VKPDFAnnotation *VKPDFFindAnnotation(VKPDFContext *context, int32_t objectNumber) {
  std::vector<VKPDFAnnotation> *list = VKPDFAnnotationList(context);
  if (objectNumber == 0 || list == nullptr) return nullptr;
  for (VKPDFAnnotation &annotation : *list) {
    if (annotation.objectRef.number == objectNumber) return &annotation;
  }
  return nullptr;
}

void VKPDFReadBorderStyle(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *annotation = static_cast<VKPDFAnnotation *>(data);
  // Turns a style name into its number by position, /S being 0 and /E 5, or -1 for any other
  // token. It is used on the value of /S and on keys alike.
  auto styleOf = [](const VKPDFContext *walking) {
    constexpr const char *kStyles[] = {"/S", "/D", "/B", "/I", "/U", "/E"};
    for (int32_t style = 0; style < 6; ++style) {
      if (VKPDFTokenIs(walking, kStyles[style])) return style;
    }
    return -1;
  };
  VKPDFWalkDictionary(context, ref, [annotation, &styleOf](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Type")) {
      VKPDFReadValueToken(walking);
    } else if (VKPDFTokenIs(walking, "/W")) {
      annotation->borderWidth = VKPDFReadReal(walking);
    } else if (VKPDFTokenIs(walking, "/C")) {
      annotation->cloudy = 1;
    } else if (VKPDFTokenIs(walking, "/S")) {
      // Solid is set first, so an unknown style name falls back to 0. /C is such a name: it leaves
      // the style solid and marks the border as cloudy.
      annotation->borderStyle = 0;
      VKPDFReadValueToken(walking);
      const int32_t style = styleOf(walking);
      if (style >= 0) annotation->borderStyle = style;
      if (VKPDFTokenIs(walking, "/C")) annotation->cloudy = 1;
    } else if (VKPDFTokenIs(walking, "/D")) {
      // The presence of a dash array makes the border dashed, though its lengths are not kept: <<
      // /W 2 /D [3 2] >> gives width 2 and style 1. This test must stand before the general one
      // below, which would take /D for a bare style name and leave the array unread.
      annotation->borderStyle = 1;
      VKPDFSkipValue(walking);
    } else if (styleOf(walking) >= 0) {
      // A style name standing where a key is expected sets the style directly; no value is read
      // after it.
      annotation->borderStyle = styleOf(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFReadAppearanceCharacteristics(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *annotation = static_cast<VKPDFAnnotation *>(data);
  VKPDFWalkDictionary(context, ref, [annotation](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/StructParent") || VKPDFTokenIs(walking, "/StructParents")) {
      annotation->structParent = VKPDFReadIntegerValue(walking);
    } else if (VKPDFTokenIs(walking, "/BC") || VKPDFTokenIs(walking, "/BG")) {
      // The target is chosen before the numbers are read, since reading them replaces the token.
      std::vector<double> &colour =
          VKPDFTokenIs(walking, "/BC") ? annotation->mkBorderColor : annotation->mkBackgroundColor;
      std::vector<double> values;
      // Only one, three or four components (grey, RGB, CMYK) make a colour. Another count, an
      // empty array included, leaves the earlier colour unchanged. The values are stored
      // unrounded, unlike those of readColor.
      if (readNumbers(walking, &values, 64) &&
          (values.size() == 1 || values.size() == 3 || values.size() == 4))
        colour = values;
    } else if (VKPDFTokenIs(walking, "/R")) {
      annotation->mkRotation = VKPDFReadIntegerValue(walking);
    } else if (VKPDFTokenIs(walking, "/TP")) {
      annotation->mkTextPosition = VKPDFReadIntegerValue(walking);
    } else if (VKPDFTokenIs(walking, "/Q")) {
      annotation->quadding = VKPDFReadIntegerValue(walking);
    } else if (VKPDFTokenIs(walking, "/DS")) {
      readText(walking, &annotation->defaultStyle);
    } else if (VKPDFTokenIs(walking, "/Rect")) {
      VKPDFReadRectangle(walking, &annotation->rect);
    } else if (VKPDFTokenIs(walking, "/IF")) {
      VKPDFNextToken(walking);
      if (!VKPDFTokenIs(walking, "<<")) return true;
      // Walks on from the "<<" just read, hence no reference. The names /S and /A have their own
      // meaning inside this dictionary, which is why it needs a separate callback.
      VKPDFWalkDictionary(walking, nullptr, [annotation](VKPDFContext *fit) {
        if (VKPDFTokenIs(fit, "/SW")) {
          VKPDFReadValueToken(fit);
          // Stays 0 for a name not listed. The two bits are cleared before the new number goes in,
          // so a repeated key replaces the old scale: /B then /S gives 2, not 1 | 2 = 3.
          uint32_t scale = 0;
          if (VKPDFTokenIs(fit, "/B")) scale = 1;
          if (VKPDFTokenIs(fit, "/S")) scale = 2;
          if (VKPDFTokenIs(fit, "/N")) scale = 3;
          annotation->flags = (annotation->flags & ~(3u << kVKPDFAnnotScaleShift)) |
                              (scale << kVKPDFAnnotScaleShift);
        } else if (VKPDFTokenIs(fit, "/FB")) {
          if (VKPDFReadBoolean(fit)) annotation->flags |= kVKPDFAnnotFitBounds;
        } else if (VKPDFTokenIs(fit, "/S")) {
          VKPDFReadValueToken(fit);
          if (VKPDFTokenIs(fit, "/P")) annotation->flags |= kVKPDFAnnotProportional;
        } else if (VKPDFTokenIs(fit, "/A")) {
          // Starts at zero, so a position the read does not fill is stored as 0.
          double values[2] = {};
          int32_t count = 0;
          VKPDFReadNumberArray(fit, values, &count, 2);
          annotation->iconFitPosition[0] = values[0];
          annotation->iconFitPosition[1] = values[1];
        } else {
          VKPDFSkipValue(fit);
        }
        return true;
      });
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

// Takes the two corner radii and the width, in that order. The dash array may follow as a nested
// array; flattening puts its numbers behind the first three, so [0 0 1 [3 2]] is read as 0 0 1 3 2
// and gives width 1. With fewer than three numbers nothing is changed. /BS writes the same width,
// so the later key wins.
void VKPDFReadBorderArray(VKPDFContext *context, VKPDFAnnotation *annotation) {
  std::vector<double> values;
  if (!readNumbers(context, &values, 64)) return;
  if (values.size() >= 3) {
    annotation->borderRadiusH = values[0];
    annotation->borderRadiusV = values[1];
    annotation->borderWidth = values[2];
  }
}

// Reads the complete specification, which moves past the value, and keeps only the name.
std::u16string VKPDFReadFileSpecificationName(VKPDFContext *context) {
  return VKPDFReadFileSpec(context).name;
}

/*
 * Reads single values of a PDF dictionary or array, pulling tokens from the lexer into the
 * context's one token buffer, which every further read overwrites. Where an array is expected, a
 * number can only begin an indirect reference, so the array readers follow it and call themselves
 * again at the object. The plain number readers take one token and follow nothing. Callers must
 * have just read the key, and they find the lexer after the value, ready for the next key.
 */
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"

namespace {

constexpr int64_t kReferenceListCapacity = 6;
constexpr int64_t kListGrowStep = 64;

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined in C++. Thus 3e9 gives INT32_MAX, while infinity and NaN give 0.
int32_t clampToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A token that is no number reads as 0, so callers cannot tell it from a written zero.
double tokenToReal(const VKPDFContext *context) {
  if (!VKPDFTokenIsNumber(context)) return 0;
  const double value = VKUniStrToDouble(&context->token);
  return std::isfinite(value) ? value : 0;
}

bool isDigit(int32_t byte) { return byte >= '0' && byte <= '9'; }

// Reads a reference at the current token and calls read at the object.
template <typename Read>
void followTokenReference(VKPDFContext *context, Read &&read) {
  // The current token must be the object number. The callers' lambdas capture locals by reference,
  // so the visit has to finish before this returns.
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  VKPDFVisitReference(context, &ref, read);
}

}  // namespace

int32_t VKPDFReadInteger(VKPDFContext *context) {
  VKPDFNextToken(context);
  return clampToInt32(std::trunc(tokenToReal(context)));
}

double VKPDFReadReal(VKPDFContext *context) {
  VKPDFNextToken(context);
  return tokenToReal(context);
}

int32_t VKPDFReadIntegerValue(VKPDFContext *context) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsEmpty(context)) return 0;
  VKPDFSkipSpaces(context, 1);
  // A digit after the first number marks a reference: "9 0 R" is followed, "9 /Next" is not. The
  // reader therefore suits dictionary values, not elements of a number array, where "9 0" would be
  // taken for a reference.
  if (!isDigit(VKPDFPeekChar(context))) {
    int32_t value = 0;
    VKUniStrToInt(&context->token, &value);
    return value;
  }
  // Inside an object stream too the reference is simply followed: the lookup
  // reaches the referenced object through streams of its own (a view of the
  // file, the other object stream), each pushed on the stream stack with the
  // window saved and closed by the pop, so the object stream being read is
  // back where it was without a push of its own.
  int32_t value = 0;
  followTokenReference(context,
                       [&](VKPDFContext *visiting) { value = VKPDFReadIntegerValue(visiting); });
  return value;
}

int32_t VKPDFReadBoolean(VKPDFContext *context) {
  VKPDFSkipWhiteSpace(context, 1);
  // Only peeks, so that the string reader still finds its opening parenthesis. Both branches leave
  // their text in the token, and one comparison serves both.
  if (VKPDFPeekChar(context) == '(') {
    VKPDFReadTextString(context, 0, 0);
  } else {
    VKPDFNextToken(context);
  }
  return VKPDFTokenIs(context, "true") || VKPDFTokenIs(context, "True") ||
                 VKPDFTokenIs(context, "/True")
             ? 1
             : 0;
}

int32_t VKPDFReadRenderingIntent(VKPDFContext *context, int32_t readNext) {
  if (readNext) VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "/AbsoluteColorimetric")) return 1;
  if (VKPDFTokenIs(context, "/Perceptual")) return 2;
  if (VKPDFTokenIs(context, "/Saturation")) return 3;
  return 0;
}

// Numbers are stored in reading order without sorting: [0 0 612 792] gives top 0 and bottom 792,
// so top is the lower edge in PDF coordinates.
void VKPDFReadRectangle(VKPDFContext *context, VKRect *rect) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "[")) {
    rect->left = VKPDFReadReal(context);
    rect->top = VKPDFReadReal(context);
    rect->right = VKPDFReadReal(context);
    rect->bottom = VKPDFReadReal(context);
    // Consumes the "]", so that the caller's next token is the following key.
    VKPDFNextToken(context);
  } else if (VKPDFTokenIsNumber(context)) {
    followTokenReference(context,
                         [&](VKPDFContext *visiting) { VKPDFReadRectangle(visiting, rect); });
  }
}

void VKPDFReadMatrix(VKPDFContext *context, VKMatrix *matrix) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "[")) {
    *matrix = VKMatrix();
    matrix->a = VKPDFReadReal(context);
    matrix->b = VKPDFReadReal(context);
    matrix->c = VKPDFReadReal(context);
    matrix->d = VKPDFReadReal(context);
    matrix->tx = VKPDFReadReal(context);
    matrix->ty = VKPDFReadReal(context);
    VKPDFNextToken(context);
  } else if (VKPDFTokenIsNumber(context)) {
    // The referenced object holds the array itself, so the nested call normally takes the "["
    // branch and fills the same matrix.
    followTokenReference(context,
                         [&](VKPDFContext *visiting) { VKPDFReadMatrix(visiting, matrix); });
  }
}

void VKPDFReadNumberArray(VKPDFContext *context, double *values, int32_t *count, int32_t maximum) {
  *count = 0;
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    followTokenReference(context, [&](VKPDFContext *visiting) {
      VKPDFReadNumberArray(visiting, values, count, maximum);
    });
    return;
  }
  if (!VKPDFTokenIs(context, "[")) return;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return;
    // Numbers past maximum are still read but not stored, which carries the lexer on to the "]".
    // Tokens that are not numbers are passed over.
    if (VKPDFTokenIsNumber(context) && *count < maximum) values[(*count)++] = tokenToReal(context);
  }
}

// Needs room for 2 * maximum doubles in values. Pairing ignores the inner brackets: [[1 2] [3 4]]
// and [1 2 3 4] both give (1, 2) and (3, 4). With [1 2 3] the 3 is written to values[2], but
// pairCount stays 1.
void VKPDFReadNumberPairs(VKPDFContext *context, double *values, int32_t *pairCount,
                          int32_t maximum) {
  *pairCount = 0;
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    followTokenReference(context, [&](VKPDFContext *visiting) {
      VKPDFReadNumberPairs(visiting, values, pairCount, maximum);
    });
    return;
  }
  if (!VKPDFTokenIs(context, "[")) return;
  int32_t depth = 1;
  bool firstOfPair = true;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "[")) {
      ++depth;
    } else if (VKPDFTokenIs(context, "]")) {
      // Only the bracket matching the outermost "[" ends the read.
      if (--depth <= 0) return;
    } else if (VKPDFTokenIsNumber(context) && *pairCount < maximum) {
      if (firstOfPair) {
        values[*pairCount * 2] = tokenToReal(context);
      } else {
        values[*pairCount * 2 + 1] = tokenToReal(context);
        ++*pairCount;
      }
      firstOfPair = !firstOfPair;
    }
  }
}

void VKPDFReadObjectRefList(VKPDFContext *context, VKData **slot, int32_t many) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "null")) return;
  if (VKPDFTokenIs(context, "<<")) {
    VKPDFSkipDictionary(context, 0);
    return;
  }
  const bool opened = VKPDFTokenIs(context, "[");
  if (opened) {
    VKPDFNextToken(context);
    // Leaves before the list is made, so an empty array keeps a null *slot null.
    if (VKPDFTokenIs(context, "]")) return;
  }
  if (*slot == nullptr) {
    *slot = new VKData(sizeof(VKPDFObjectRef), 0, kReferenceListCapacity, kListGrowStep, true);
  }
  while (true) {
    // A dictionary written inline in the array (an annotation, say) has no
    // reference to list; read as one, its keys would be taken for the
    // enclosing dictionary's.
    if (VKPDFTokenIs(context, "<<")) {
      VKPDFSkipDictionary(context, 0);
    } else {
      // A null element also lands here and is listed with object number 0.
      VKPDFObjectRef ref;
      VKPDFReadObjectRef(context, &ref);
      void *entry = (*slot)->appendElements(1, true);
      // When the append yields no room, this reference is dropped and reading goes on, so the
      // lexer still reaches the end of the array.
      if (entry) memcpy(entry, &ref, sizeof ref);
    }
    // A lone reference is complete here; reading on would swallow the next key.
    if (!opened && !many) return;
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]") || VKPDFTokenIsEmpty(context) || VKPDFAtEnd(context) != 0)
      return;
  }
}

// Reads into a throwaway list, so that skipping consumes exactly the tokens that reading would.
void VKPDFSkipObjectRefList(VKPDFContext *context) {
  VKData *list = nullptr;
  VKPDFReadObjectRefList(context, &list, 0);
  VKReleaseAndNull(&list);
}

void VKPDFReadValueToken(VKPDFContext *context) {
  VKPDFSkipWhiteSpace(context, 1);
  context->token.count = 0;
  context->token.units[0] = 0;
  if (!isDigit(VKPDFPeekChar(context))) {
    VKPDFNextToken(context);
    return;
  }
  VKPDFNextToken(context);
  if (!VKPDFTokenIsNumber(context)) return;
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  const int64_t position = VKPDFTell(context);
  VKPDFObjectRef followed;
  // Copied before the lookup, which receives ref by pointer and may change it.
  followed.number = ref.number;
  followed.generation = ref.generation;
  const bool found = VKPDFReadIndirectObject(context, &ref) != 0;
  if (found) {
    VKPDFNextToken(context);
  } else {
    // An object that is not found must give an empty token, not the remains of the reference text.
    context->token.count = 0;
    context->token.units[0] = 0;
  }
  // Close what the lookup opened without touching the reference stack.
  VKPDFObjectRefClose(context, &ref);
  context->currentObject = followed;
  // Tested only after the close, so that the position is again that of the stream holding the
  // reference. Going back to just behind the reference lets the next read find the following key,
  // while the token keeps the value.
  if (VKPDFTell(context) != position) VKPDFSeek(context, position);
}

void VKPDFReadReferencedValue(VKPDFContext *context) {
  followTokenReference(context, [](VKPDFContext *visiting) { VKPDFNextToken(visiting); });
}

// Removes one slash at most: "/Name" becomes "Name" and "/" becomes empty. The ranges overlap,
// hence memmove; the terminator is not moved but written anew.
void VKPDFStripNameSlash(VKUniStr1024 *text) {
  if (text->count == 0 || text->units[0] != '/') return;
  memmove(&text->units[0], &text->units[1], (text->count - 1) * sizeof(char16_t));
  --text->count;
  text->units[text->count] = 0;
}

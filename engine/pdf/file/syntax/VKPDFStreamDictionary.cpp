/*
 * Turns the filter and parameter values of a stream dictionary into fields of a VKPDFStream while
 * moving the lexer past them. Both value readers start by reading a token, take a number as the
 * start of a reference and run themselves again at its target, so direct and referenced values
 * share one path. Filter names end up as kinds in the record's slots. Parameter values are walked
 * token by token, with nesting counted for arrays and dictionaries, and each known key takes its
 * own value from the lexer.
 */
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"

#include <cmath>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// The filter kind the token names; 0 for any other token.
int32_t FilterKindOfToken(const VKPDFContext *context) {
  // The longest name in the filter table has 20 characters, so a token of more than 31 cannot
  // match. Turning it away here also keeps the copy within the buffer, whose extra place is for
  // the closing zero.
  constexpr uint32_t kLongestName = 31;
  const VKUniStr1024 &token = context->token;
  if (token.count > kLongestName) return kVKPDFFilterNone;
  char name[kLongestName + 1];
  for (uint32_t index = 0; index < token.count; ++index) {
    // A zero unit would end the C string early and let a longer token match a short name. A unit
    // above 0x7F would lose its high bits in the cast: 0x0146 would turn into 0x46, the letter F.
    if (token.units[index] == 0 || token.units[index] > 0x7F) return kVKPDFFilterNone;
    name[index] = static_cast<char>(token.units[index]);
  }
  name[token.count] = 0;
  return VKPDFFilterKindNamed(name);
}

// With the object number of a reference as the current token: reads the
// value there with reader and comes back. The depth of nested visits is
// capped by the reference stack, so a cycle of references ends the value.
void ReadThroughReference(VKPDFContext *context, VKPDFStream *stream,
                          void (*reader)(VKPDFContext *context, VKPDFStream *stream)) {
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  // The reader begins with the next token, so it meets the value at the target just as it would
  // after the key. It writes to the same stream record.
  VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) { reader(visiting, stream); });
}

void AddNamedFilter(VKPDFContext *context, VKPDFStream *stream) {
  const int32_t kind = FilterKindOfToken(context);
  // An unknown name takes no slot: from an array holding /Unknown and /FlateDecode, Flate lands in
  // slot 0.
  if (kind != kVKPDFFilterNone) VKPDFStreamAddFilter(stream, kind);
}

// Skips an array value up to its "]"; 0 when a ">>" comes first.
int32_t SkipArrayValue(VKPDFContext *context) {
  while (!VKPDFAtEnd(context)) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]")) return 1;
    // The ">>" remains the current token, and the 0 goes back through VKPDFReadDecodeParm as it
    // does for an unknown key.
    if (VKPDFTokenIs(context, ">>")) return 0;
  }
  return 1;
}

}  // namespace

void VKPDFReadFilterNames(VKPDFContext *context, VKPDFStream *stream) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    ReadThroughReference(context, stream, VKPDFReadFilterNames);
    return;
  }
  if (!VKPDFTokenIs(context, "[")) {
    AddNamedFilter(context, stream);
    return;
  }
  while (!VKPDFAtEnd(context)) {
    VKPDFNextToken(context);
    // An empty token closes the list as "]" does. Tokens that name no filter are passed over, and
    // the loop goes on.
    if (VKPDFTokenIs(context, "]") || VKPDFTokenIsEmpty(context)) return;
    AddNamedFilter(context, stream);
  }
}

void VKPDFReadDecodeParms(VKPDFContext *context, VKPDFStream *stream) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    ReadThroughReference(context, stream, VKPDFReadDecodeParms);
    return;
  }
  // Only a dictionary or an array is read; null or anything else is the
  // whole value.
  if (!VKPDFTokenIs(context, "<<") && !VKPDFTokenIs(context, "[")) return;
  // Arrays nest too: the value ends where both nestings close. Comments
  // end at their line, and "endobj" is read like any other token.
  int32_t arrayDepth = 0;
  VKPDFWalkShape shape;
  shape.readFirst = false;
  shape.skipsComments = false;
  shape.endsAtEndobj = false;
  // Closing a dictionary ends the value only outside an array. With arrayDepth at 1, the ">>" that
  // takes the dictionary depth from 1 to 0 answers false, so further entries of the array are
  // still read.
  auto leave = [&arrayDepth](int32_t *dictionaryDepth) {
    return --*dictionaryDepth <= 0 && arrayDepth <= 0;
  };
  VKPDFWalkTokens(context, shape, leave, [&](VKPDFContext *, int32_t *dictionaryDepth) {
    if (VKPDFTokenIs(context, "[")) {
      ++arrayDepth;
    } else if (VKPDFTokenIs(context, "]")) {
      // An array inside a dictionary must not end the walk: its "]" takes arrayDepth from 1 to 0,
      // but the dictionary depth is still 1.
      if (--arrayDepth <= 0 && *dictionaryDepth <= 0) return false;
    } else if (VKPDFTokenIsComment(context)) {
      VKPDFSkipLine(context);
    } else if (*dictionaryDepth == 0 && VKPDFTokenIsNumber(context)) {
      // An array entry given by reference.
      ReadThroughReference(context, stream, VKPDFReadDecodeParms);
    } else if (!VKPDFTokenIs(context, "null")) {
      // Numbers inside a dictionary come here too, not to the reference branch. They match no key,
      // so the values of an unknown key pass by one token at a time.
      VKPDFReadDecodeParm(context, stream);
    }
    return true;
  });
}

int32_t VKPDFReadDecodeParm(VKPDFContext *context, VKPDFStream *stream) {
  VKPDFDecodeParameters &parameters = stream->parameters;
  if (VKPDFTokenIs(context, "/Columns")) {
    parameters.columns = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Rows")) {
    parameters.rows = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Predictor")) {
    // Only the low four bits are kept: 12 stays 12, while 18 becomes 2.
    parameters.predictor = static_cast<uint8_t>(VKPDFReadIntegerValue(context) & 0x0F);
  } else if (VKPDFTokenIs(context, "/K")) {
    parameters.k = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/EndOfLine")) {
    parameters.endOfLine = VKPDFReadBoolean(context) != 0;
  } else if (VKPDFTokenIs(context, "/EndOfBlock")) {
    parameters.endOfBlock = VKPDFReadBoolean(context) != 0;
  } else if (VKPDFTokenIs(context, "/EncodedByteAlign")) {
    parameters.encodedByteAlign = VKPDFReadBoolean(context) != 0;
  } else if (VKPDFTokenIs(context, "/BlackIs1")) {
    parameters.blackIs1 = VKPDFReadBoolean(context) != 0;
  } else if (VKPDFTokenIs(context, "/DamagedRowsBeforeError")) {
    parameters.damagedRowsBeforeError = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/BitsPerComponent")) {
    parameters.bitsPerComponent = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/Colors")) {
    parameters.colors = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/EarlyChange")) {
    parameters.earlyChange = VKPDFReadIntegerValue(context);
  } else if (VKPDFTokenIs(context, "/ColorTransform")) {
    // Only the low two bits are kept, so 5 becomes 1.
    parameters.colorTransform = static_cast<uint8_t>(VKPDFReadIntegerValue(context) & 0x03);
  } else if (VKPDFTokenIs(context, "/JBIG2Globals")) {
    VKPDFNextToken(context);
    // Just the object's number and generation are noted; the globals stream is not visited here. A
    // value that is no reference leaves both as they were.
    if (VKPDFTokenIsNumber(context)) {
      VKPDFObjectRef ref;
      VKPDFReadObjectRef(context, &ref);
      parameters.jbig2GlobalsNumber = ref.number;
      parameters.jbig2GlobalsGeneration = ref.generation;
    }
  } else if (VKPDFTokenIs(context, "/QFactor")) {
    // The number is read and dropped, so that it is not taken for the next key.
    VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/HSamples") || VKPDFTokenIs(context, "/VSamples")) {
    return SkipArrayValue(context);
  } else if (VKPDFTokenIs(context, "/Blend")) {
    const double blend = VKPDFReadReal(context);
    // Casting NaN, an infinity or a number outside the int32_t range is undefined, so such values
    // become 0 before the cast. Others lose their fraction: 2.9 gives 2 and -2.9 gives -2.
    parameters.blend =
        std::isfinite(blend) && std::fabs(blend) < INT32_MAX ? static_cast<int32_t>(blend) : 0;
  } else {
    return 0;
  }
  return 1;
}

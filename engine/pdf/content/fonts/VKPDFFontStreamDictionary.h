#pragma once

// The walk over the dictionary of a stream that a font points to (font
// file, CID-to-glyph map, ToUnicode CMap): length, filters and decode
// parameters are collected into a stream record up to the stream's data.

#include <cstdint>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFStreamDictionary.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

// With the reference pushed (or, for null, at the inline "<<"): reads the
// dictionary into stream and *length and answers true with the lexer at the
// first byte of the data; false when ">>" below the first level, "endobj" or
// the end of the data comes first. Keys the walk does not know go to
// onKey(context), which answers false to have their value skipped.
template <typename OnKey>
bool VKPDFWalkToStreamData(VKPDFContext *context, const VKPDFObjectRef *ref, VKPDFStream *stream,
                           int64_t *length, OnKey &&onKey) {
  // An inline stream's "<<" is the current token already.
  if (ref == nullptr && VKPDFAtEnd(context) != 0) return false;
  VKPDFWalkShape shape;
  shape.readFirst = ref != nullptr;
  bool atData = false;
  VKPDFWalkTokens(
      context, shape,
      [&](int32_t *depth) {
        if (--*depth < 0) return true;
        if (*depth == 0 && (ref == nullptr || ref->number <= 0 || !context->xrefStreams.empty())) {
          VKPDFNextToken(context);
          atData = VKPDFTokenIs(context, "stream");
          return true;
        }
        return false;
      },
      [&](VKPDFContext *, int32_t *) {
        if (VKPDFTokenIs(context, "stream")) {
          atData = true;
          return false;
        }
        if (VKPDFTokenIs(context, "/Length")) {
          *length = VKPDFReadIntegerValue(context);
        } else if (VKPDFTokenIs(context, "/Length1") || VKPDFTokenIs(context, "/Length2") ||
                   VKPDFTokenIs(context, "/Length3")) {
          VKPDFReadIntegerValue(context);
        } else if (VKPDFTokenIs(context, "/Filter")) {
          VKPDFReadFilterNames(context, stream);
        } else if (VKPDFTokenIs(context, "/DecodeParms")) {
          VKPDFReadDecodeParms(context, stream);
        } else if (VKPDFTokenIs(context, "endstream")) {
        } else if (VKPDFReadDecodeParm(context, stream) == 0 && !onKey(context)) {
          VKPDFSkipValue(context);
        }
        return true;
      });
  return atData;
}

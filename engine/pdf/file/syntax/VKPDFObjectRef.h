#pragma once

// An indirect reference and the visit of the object it names: the lexer is
// moved to the object (through the classic cross-reference sections, the
// cross-reference streams, the object streams or, for damaged files, a scan
// of the whole file), the caller reads it, and the pop returns to the state
// before the push.

#include <cstdint>
#include <utility>
#include <vector>

struct VKPDFContext;
struct VKPDFStream;
struct VKPDFXRefStreamRow;

struct VKPDFObjectRef {
  int32_t number = 0;  // 0: no reference (null)
  int32_t generation = 0;
  // 1 when "R" followed the generation; for an object of an object stream,
  // its index within that stream.
  int32_t rFlag = 0;
  // A stream opened to read this object (an object stream or a view of the
  // file), owned by the reference; null while reading goes on in the current
  // input.
  VKPDFStream *stream = nullptr;
  // Set: the next pop restores the reference from the stack top without
  // removing that entry.
  int32_t keep = 0;
  int32_t objectStreamNumber = 0;
  int32_t objectStreamGeneration = 0;
};

// With the object number as the current token, fills ref: "null" leaves it
// zeroed; otherwise number, generation and whether "R" followed.
void VKPDFReadObjectRef(VKPDFContext *context, VKPDFObjectRef *ref);

// Visits the object: 1 when found (the lexer then stands after "obj", or at
// the object inside its object stream), 0 when not. A null ref answers 1 and
// pushes nothing. Every push is paired with one pop, also when it answered 0.
int32_t VKPDFPushReference(VKPDFContext *context, VKPDFObjectRef *ref);
void VKPDFPopReference(VKPDFContext *context, VKPDFObjectRef *ref);

// The references a read follows, watched so that what the read gave can be
// given again without reading: a repeat follows them the same way when none
// of them is on the reference stack and the stack has room for as many
// nested entries as the read reached.
struct VKPDFReferenceWatch {
  int64_t startDepth = 0;                             // entries on the stack when the watch began
  int64_t deepest = 0;                                // the most entries while it was on
  int32_t unfollowed = 0;                             // pushes that answered 0
  std::vector<std::pair<int32_t, int32_t>> followed;  // number, generation
};

// Starts watching the pushes; false (nothing watched) while another watch is
// on. Each start that answered true is paired with one end.
bool VKPDFStartReferenceWatch(VKPDFContext *context, VKPDFReferenceWatch *watch);
void VKPDFEndReferenceWatch(VKPDFContext *context, VKPDFReferenceWatch *watch);
// True when the watched read, made again now, would follow every reference
// it followed: it met none it could not follow, none of them is on the stack
// and the stack has room for the same nesting.
bool VKPDFReferencesFollowAgain(const VKPDFContext *context, const VKPDFReferenceWatch &watch);

// Moves the lexer to the object without touching the reference stack: 1 when
// found; 0 for a null ref or object number 0; 1 without moving for a negative
// object number.
int32_t VKPDFReadIndirectObject(VKPDFContext *context, VKPDFObjectRef *ref);
// The cross-reference-stream part of the lookup; 1 when found.
int32_t VKPDFReadFromXRefStreams(VKPDFContext *context, VKPDFObjectRef *ref);
// With the lexer at the start of an object stream's dictionary, opens the
// stream and moves to the object ref->number inside it; 1 on success.
int32_t VKPDFReadObjectStream(VKPDFContext *context, VKPDFObjectRef *ref);

// The cross-reference entry a lookup of the object number uses: the
// cross-reference streams first, then the classic sections (whose entries
// come out as rows of type 0 or 1). False when no section holds the number.
// The checks of the cross-reference data against the corpus ask it; the
// lookup itself reads the sections directly.
bool VKPDFFindXRefEntry(const VKPDFContext *context, int32_t number, VKPDFXRefStreamRow *entry);

// Frees the stream record the reference holds, without closing it, and
// clears the pointer.
void VKPDFObjectRefFree(VKPDFObjectRef *ref);
// Closes the stream the reference holds and frees it (VKPDFObjectRefFree),
// leaving the reference stack alone.
void VKPDFObjectRefClose(VKPDFContext *context, VKPDFObjectRef *ref);

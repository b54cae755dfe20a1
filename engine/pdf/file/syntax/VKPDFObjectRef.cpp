/*
 * Follows indirect references for callers that read objects. A push saves the caller's reference
 * on context->referenceStack and moves the lexer to the object; the matching pop closes any stream
 * opened for it and restores the saved reference, so pushes and pops have to nest. The lookup
 * prefers the newer of the cross-reference streams and the classic sections, checks the header
 * found at the offset, and falls back on a scan of the file. For an object held in an object
 * stream it calls itself to reach that stream. An optional watch records the pushes, so a caller
 * can later ask whether the same reading would go the same way.
 */
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFLimits.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectScan.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFStreamAccess.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"

namespace {

constexpr int64_t kReferenceStackCapacity = 16;
constexpr int64_t kReferenceStackGrowStep = 64;
constexpr int32_t kDocumentErrorDanger = 2;

// The pointer leads into the stack's own storage, so the pop copies the entry out before it
// shrinks or releases the stack.
VKPDFObjectRef *stackTop(VKPDFContext *context) {
  VKData *stack = context->referenceStack;
  if (stack == nullptr || stack->count() == 0) return nullptr;
  return reinterpret_cast<VKPDFObjectRef *>(stack->bytes()) + (stack->count() - 1);
}

// Positions the lexer at the file offset (the header offset not yet added).
void moveToFileOffset(VKPDFContext *context, int64_t offset) {
  VKPDFFileSeek(context, offset + context->headerOffset);
  VKPDFFillWindow(context);
}

// Reports the first object per document that cannot be found anywhere.
void reportMissingObject(VKPDFContext *context) {
  if (context->missingObjectReported || context->suppressMissingObjectReport ||
      VKPDFStreamEnded(context->currentStream)) {
    return;
  }
  context->missingObjectReported = 1;
  VKPDFAddReadError(context, kDocumentErrorDanger, kVKPDFErrorCorruptData);
}

// Classic sections: within the newest revision that holds the number, the
// first section whose range holds it.
const VKPDFXRefEntry *findClassicEntry(const VKPDFContext *context, int32_t number,
                                       int32_t *revision) {
  const VKPDFXRefEntry *best = nullptr;
  for (const VKPDFXRefSection &section : context->xrefSections) {
    // Widened to 64 bits so the subtraction cannot overflow. With firstObject 10 and count 5,
    // number 12 gives index 2, while number 15 gives 5 and is outside.
    const int64_t index = static_cast<int64_t>(number) - section.firstObject;
    if (index < 0 || index >= section.count) continue;
    // A lower revision is newer, and on a tie the earlier section stays. Sections of revisions 3,
    // 1, 1 that all hold the number yield the second one.
    if (best != nullptr && section.revision >= *revision) continue;
    best = &section.entries[static_cast<size_t>(index)];
    *revision = section.revision;
  }
  return best;
}

// The row of the newest cross-reference stream whose range and rows hold
// the number.
const VKPDFXRefStreamRow *findStreamRow(const VKPDFContext *context, int32_t number,
                                        int32_t *revision = nullptr) {
  const VKPDFXRefStreamRow *best = nullptr;
  int32_t bestRevision = 0;
  for (const VKPDFXRefStreamSection &section : context->xrefStreams) {
    // Here size is the upper bound of the object numbers, not a row count as in the classic
    // sections.
    if (number < section.firstObject || number >= section.size) continue;
    if (best != nullptr && section.revision >= bestRevision) continue;
    const auto found = section.objects.find(number);
    // A range may cover a number without having a row for it; an older section can then still
    // answer.
    if (found == section.objects.end()) continue;
    best = &found->second;
    bestRevision = section.revision;
  }
  if (revision) *revision = bestRevision;
  return best;
}

// True when the cross-reference streams decide the object: their newest
// row is at least as new as the newest classic entry. In a hybrid file a
// classic table added by a later update names the object's newer version;
// asking the streams first whatever their age would read the version the
// update replaced.
bool streamsDecide(const VKPDFContext *context, int32_t number) {
  int32_t streamRevision = 0;
  int32_t classicRevision = 0;
  if (findStreamRow(context, number, &streamRevision) == nullptr) return false;
  if (findClassicEntry(context, number, &classicRevision) == nullptr) return true;
  // Lower is newer and a tie goes to the streams: a row of revision 2 loses to a classic entry of
  // revision 1, but wins against one of revision 2.
  return streamRevision <= classicRevision;
}

// Nested lookups (an object stream found through another object stream).
struct LookupDepth {
  // Finding an object stream goes through VKPDFReadIndirectObject without a push, so the reference
  // stack does not bound that recursion; this counter does. The destructor lowers it again on
  // every return path.
  explicit LookupDepth(VKPDFContext *context) : context_(context) { ++context_->lookupDepth; }
  ~LookupDepth() { --context_->lookupDepth; }
  bool tooDeep() const { return context_->lookupDepth > kVKPDFMaxReferenceDepth; }
  VKPDFContext *context_;
};

// True when an entry below the top of the reference stack names the same
// object: following the reference again would read it inside itself.
bool isBeingRead(const VKPDFContext *context, const VKPDFObjectRef &ref) {
  if (ref.number <= 0) return false;
  const auto *entries = reinterpret_cast<const VKPDFObjectRef *>(context->referenceStack->bytes());
  // The top entry is the reference just pushed and would match itself, so it is left out.
  const int64_t below = context->referenceStack->count() - 1;
  for (int64_t index = 0; index < below; ++index) {
    if (entries[index].number == ref.number && entries[index].generation == ref.generation)
      return true;
  }
  return false;
}

}  // namespace

void VKPDFReadObjectRef(VKPDFContext *context, VKPDFObjectRef *ref) {
  *ref = VKPDFObjectRef();
  if (VKPDFTokenIs(context, "null")) return;
  const int64_t number = VKPDFTokenToInt64(context);
  // A number that does not fit 32 bits becomes 0, which the lookup answers as not found, rather
  // than being cut down to the number of some other object.
  ref->number = VKNarrow<int32_t>(number).value_or(0);
  ref->generation = VKPDFReadInteger(context);
  VKPDFNextToken(context);
  ref->rFlag = VKPDFTokenIs(context, "R") ? 1 : 0;
}

namespace {

int64_t stackDepth(const VKPDFContext *context) {
  return context->referenceStack != nullptr ? context->referenceStack->count() : 0;
}

int32_t pushReference(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (context->referenceStack == nullptr) {
    context->referenceStack = new VKData(sizeof(VKPDFObjectRef), 0, kReferenceStackCapacity,
                                         kReferenceStackGrowStep, true);
  }
  void *entry = context->referenceStack->appendElements(1, true);
  if (entry == nullptr) return 0;
  // The entry takes over the stream pointer with the rest of the reference. Clearing ref->stream
  // below lets the lookup store its own stream there without losing the outer one, which the pop
  // brings back.
  memcpy(entry, ref, sizeof *ref);
  context->currentObject = *ref;
  ref->stream = nullptr;
  // A chain of references deeper than this, or one that comes back to an
  // object it is still reading, is a cycle or hostile: the value ends here,
  // the reading goes on.
  if (context->referenceStack->count() > kVKPDFMaxReferenceDepth) return 0;
  if (isBeingRead(context, *ref)) return 0;
  return VKPDFReadIndirectObject(context, ref);
}

}  // namespace

int32_t VKPDFPushReference(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (ref == nullptr) return 1;
  VKPDFReferenceWatch *watch = context->referenceWatch;
  if (watch == nullptr) return pushReference(context, ref);
  watch->followed.emplace_back(ref->number, ref->generation);
  const int32_t found = pushReference(context, ref);
  // Measured while the new entry is still on the stack, since only the caller's pop removes it.
  watch->deepest = std::max(watch->deepest, stackDepth(context));
  if (!found) ++watch->unfollowed;
  return found;
}

bool VKPDFStartReferenceWatch(VKPDFContext *context, VKPDFReferenceWatch *watch) {
  if (context->referenceWatch != nullptr) return false;
  *watch = VKPDFReferenceWatch();
  // Starting both at the current depth makes a read that follows no reference need no extra room.
  watch->startDepth = watch->deepest = stackDepth(context);
  context->referenceWatch = watch;
  return true;
}

void VKPDFEndReferenceWatch(VKPDFContext *context, VKPDFReferenceWatch *watch) {
  // A watch whose start answered false is not the current one, so ending it leaves the running
  // watch in place.
  if (context->referenceWatch == watch) context->referenceWatch = nullptr;
}

bool VKPDFReferencesFollowAgain(const VKPDFContext *context, const VKPDFReferenceWatch &watch) {
  if (watch.unfollowed != 0) return false;
  const int64_t depth = stackDepth(context);
  // The room needed is the nesting the read added, not its absolute depth. A watch begun at 2
  // entries that reached 5 needs 3 more, so at a depth of 4 the limit must be at least 7.
  if (depth + (watch.deepest - watch.startDepth) > kVKPDFMaxReferenceDepth) return false;
  if (depth == 0) return true;
  const auto *entries = reinterpret_cast<const VKPDFObjectRef *>(context->referenceStack->bytes());
  for (const auto &[number, generation] : watch.followed) {
    if (number <= 0) continue;
    // All entries count here, the top included, because nothing has been pushed yet for the
    // repeat.
    for (int64_t index = 0; index < depth; ++index) {
      if (entries[index].number == number && entries[index].generation == generation) return false;
    }
  }
  return true;
}

void VKPDFPopReference(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (ref == nullptr) return;
  // Taken before the reference is overwritten from the stack top. The stream is closed before that
  // as well, or its pointer would be lost.
  const int32_t keep = ref->keep;
  VKPDFObjectRefClose(context, ref);
  VKPDFObjectRef *top = stackTop(context);
  if (top == nullptr) {
    VKReleaseAndNull(&context->referenceStack);
    context->currentObject = VKPDFObjectRef();
    ref->keep = 0;
    return;
  }
  *ref = *top;
  context->currentObject = *top;
  if (keep) {
    // The copy from the stack brought back the keep value saved at the push; clearing it lets the
    // next pop remove the entry.
    ref->keep = 0;
    return;
  }
  context->referenceStack->setCount(context->referenceStack->count() - 1);
  if (context->referenceStack->count() == 0) VKReleaseAndNull(&context->referenceStack);
}

bool VKPDFFindXRefEntry(const VKPDFContext *context, int32_t number, VKPDFXRefStreamRow *entry) {
  // The newer of the two sources answers, and the streams win a tie, the same choice
  // VKPDFReadIndirectObject makes.
  if (streamsDecide(context, number)) {
    *entry = *findStreamRow(context, number);
    return true;
  }
  int32_t revision = 0;
  const VKPDFXRefEntry *classic = findClassicEntry(context, number, &revision);
  if (classic == nullptr) return false;
  entry->objectNumber = number;
  entry->type = classic->inUse ? kVKPDFXRefRowInFile : kVKPDFXRefRowFree;
  // Same layout as an in-file stream row: field2 is the offset and field3 the generation. In a
  // compressed row they are the object stream's number and the index within it.
  entry->field2 = classic->offset;
  entry->field3 = classic->generation;
  return true;
}

void VKPDFObjectRefFree(VKPDFObjectRef *ref) {
  delete ref->stream;
  ref->stream = nullptr;
}

void VKPDFObjectRefClose(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (ref->stream) VKPDFCloseStream(context, ref->stream);
  VKPDFObjectRefFree(ref);
}

int32_t VKPDFReadIndirectObject(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (ref == nullptr || ref->number == 0) return 0;
  if (ref->number < 0) return 1;
  if (ref->number > context->limits.objectNumbers) {
    if (context->objectLimitReported == 0) VKPDFReportLimitReached(context, "objects per file");
    context->objectLimitReported = 1;
    return 0;
  }
  LookupDepth depth(context);
  if (depth.tooDeep()) return 0;
  // Without classic sections the streams are asked even when they have no row for the number. If
  // they fail and classic sections exist, the lookup goes on with those.
  if (!context->xrefStreams.empty() &&
      (context->xrefSections.empty() || streamsDecide(context, ref->number))) {
    if (VKPDFReadFromXRefStreams(context, ref)) return 1;
    if (context->xrefSections.empty()) return 0;
  }
  const int32_t savedError = context->errorCode;
  const int32_t savedSecondary = context->secondaryErrorCode;
  int32_t revision = 0;
  const VKPDFXRefEntry *entry = findClassicEntry(context, ref->number, &revision);
  // A number that no section lists counts as in use, so its absence is reported; an entry marked
  // free is missing without a report.
  const int32_t inUse = entry ? entry->inUse : 1;
  VKPDFOpenFileView(context, ref);
  if (entry) {
    // The offset may be wrong, so reading there is a trial: it starts with clean error codes, and
    // a match puts the earlier ones back.
    context->errorCode = 0;
    context->secondaryErrorCode = 0;
    moveToFileOffset(context, entry->offset);
    if (VKPDFMatchObjectHeader(context, ref->number, ref->generation)) {
      context->errorCode = savedError;
      context->secondaryErrorCode = savedSecondary;
      return 1;
    }
  }
  context->errorCode = 0;
  context->secondaryErrorCode = 0;
  // Neither source led to a matching header, so the document is marked damaged before the scan,
  // whatever the scan finds.
  context->damagedFileMark = kVKPDFStatusDamaged;
  if (VKPDFFindScannedObject(context, ref->number, ref->generation)) {
    if (entry) {
      context->errorCode = savedError;
      context->secondaryErrorCode = savedSecondary;
    }
    return 1;
  }
  if (inUse) reportMissingObject(context);
  return 0;
}

int32_t VKPDFReadFromXRefStreams(VKPDFContext *context, VKPDFObjectRef *ref) {
  const int32_t savedError = context->errorCode;
  const int32_t savedSecondary = context->secondaryErrorCode;
  auto restoreErrors = [&] {
    context->errorCode = savedError;
    context->secondaryErrorCode = savedSecondary;
  };
  const VKPDFXRefStreamRow *row = findStreamRow(context, ref->number);
  if (row == nullptr || row->type == kVKPDFXRefRowFree) {
    restoreErrors();
    return 0;
  }
  if (row->type == kVKPDFXRefRowInFile) {
    VKPDFOpenFileView(context, ref);
    context->errorCode = 0;
    context->secondaryErrorCode = 0;
    moveToFileOffset(context, row->field2);
    if (VKPDFMatchObjectHeader(context, ref->number, ref->generation)) {
      restoreErrors();
      return 1;
    }
  } else if (row->type == kVKPDFXRefRowCompressed && row->field2 > 0 && row->field2 <= INT32_MAX) {
    VKPDFObjectRef objectStream;
    objectStream.number = static_cast<int32_t>(row->field2);
    const int64_t index = row->field3;
    restoreErrors();
    // An object stream cannot contain itself; a row that says so goes on to the scan instead of
    // recursing.
    if (objectStream.number != ref->number && VKPDFReadIndirectObject(context, &objectStream)) {
      // Ownership of the stream passes to ref here, so the local objectStream is closed only in
      // the branch where its lookup failed.
      ref->stream = objectStream.stream;
      ref->rFlag = index < 0 ? 0 : VKNarrow<int32_t>(index).value_or(0);
      ref->objectStreamNumber = objectStream.number;
      ref->objectStreamGeneration = objectStream.generation;
      if (VKPDFReadObjectStream(context, ref)) return 1;
    } else {
      VKPDFObjectRefClose(context, &objectStream);
    }
    // Closes what the failed attempt left in ref before the scan reads the file.
    VKPDFObjectRefClose(context, ref);
    restoreErrors();
  }
  VKPDFOpenFileView(context, ref);
  context->errorCode = 0;
  context->secondaryErrorCode = 0;
  context->damagedFileMark = kVKPDFStatusDamaged;
  const bool found = VKPDFFindScannedObject(context, ref->number, ref->generation);
  restoreErrors();
  if (!found && !context->suppressMissingObjectReport) context->missingObjectReported = 1;
  return found ? 1 : 0;
}

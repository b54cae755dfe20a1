/*
 * Reads the destinations, actions and name trees of a PDF from its token stream into records, and
 * fills in an annotation's destination from the list gathered on the way. A destination value is
 * told apart by its next character and may lead, through a reference, an array or a /D entry, to
 * further reads into the same record. The readers share the context's current token and read
 * position, so a branch that recognises a key has to consume its value too. Explicit destinations
 * end up in the interactive state's list, which has to be filled before annotations can be matched
 * against it by name or page object.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFPageTree.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// What one VKPDFReadDestination call read: whether an explicit destination
// (an array or a destination dictionary) was among it.
struct DestinationRead {
  // Borrowed from the caller; nested reads of one value fill this same record.
  VKPDFDestination *destination;
  // Set once an array or dictionary has been entered. A bare name leaves it false, so
  // VKPDFReadDestination does not list it.
  bool explicitRead = false;
};

// Converts the current token with strtod, which needs zero-terminated chars where the token holds
// wider units. Callers test VKPDFTokenIsNumber first.
double tokenReal(const VKPDFContext *context) {
  char text[64];
  // A longer token is cut at 63 characters, which leaves the last place of the buffer for the
  // terminator.
  const uint32_t count = context->token.count < 63 ? context->token.count : 63;
  for (uint32_t index = 0; index < count; ++index)
    text[index] = static_cast<char>(context->token.units[index]);
  text[count] = 0;
  return std::strtod(text, nullptr);
}

void readDestinationObject(VKPDFContext *context, VKPDFObjectRef *ref, DestinationRead *read);

// The reader callback of an explicit destination array or a destination
// dictionary. Its record is the read in progress (the destination and
// whether an explicit destination was read) rather than the bare
// destination, so that a destination reached through references is added to
// the destination list once, by the read that began it.
void VKPDFReadDestinationObject(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  readDestinationObject(context, ref, static_cast<DestinationRead *>(data));
}

// Declared ahead because the two readers call each other: this one for arrays, dictionaries and
// references, the object reader for the value of /D.
void readDestinationValue(VKPDFContext *context, DestinationRead *read);

// Loads the catalog's /Dests given by reference, once per document.
void loadPendingDests(VKPDFContext *context) {
  VKData *pending = context->destinationRefs;
  if (pending == nullptr) return;
  // Cleared before the load, because the tree read below can meet destination names that lead back
  // here; such a nested call then returns at once.
  context->destinationRefs = nullptr;
  if (pending->count() > 0) {
    const int64_t position = VKPDFTell(context);
    // A copy, so that clearing the stream leaves the stored reference as it was.
    VKPDFObjectRef first = *reinterpret_cast<const VKPDFObjectRef *>(pending->bytes());
    first.stream = nullptr;
    VKPDFReadNameTreeNode(context, &first, nullptr);
    // The caller is in the middle of a value and goes on to look for an array after the name, so
    // the position must be put back.
    VKPDFSeek(context, position);
  }
  pending->release();
}

// Chooses by the next character, which is peeked at and not consumed. "(A) 12 0 R" sets the name A
// and then follows object 12; "/A" sets the name alone; "[5 0 R /Fit]" passes both branches and is
// read by the bracket test at the end.
void readDestinationValue(VKPDFContext *context, DestinationRead *read) {
  VKPDFDestination *destination = read->destination;
  VKPDFSkipWhiteSpace(context, 1);
  int32_t next = VKPDFPeekChar(context);
  if (next >= '0' && next <= '9') {
    VKPDFForEachReference(context, VKPDFReadDestinationObject, read, 1);
    return;
  }
  if (next == '(' || next == '<') {
    VKPDFNextToken(context);
    // A destination dictionary written in place rather than by reference is
    // read as the referenced one would be, so that its /D is not lost.
    if (VKPDFTokenIs(context, "<<")) {
      readDestinationObject(context, nullptr, read);
      return;
    }
    if (VKPDFTokenIs(context, "(")) {
      VKPDFReadTextString(context, 1, 0);
    } else {
      VKPDFReadHexString(context);
    }
    VKPDFSetTextOnce(context, &destination->name);
    VKPDFSkipWhiteSpace(context, 1);
    next = VKPDFPeekChar(context);
    if (next >= '0' && next <= '9') {
      VKPDFForEachReference(context, VKPDFReadDestinationObject, read, 1);
      return;
    }
    if (next == '<') {
      // An inline destination dictionary after the name of a name tree.
      VKPDFNextToken(context);
      if (VKPDFTokenIs(context, "<<")) readDestinationObject(context, nullptr, read);
      return;
    }
  } else if (next == '/') {
    VKPDFNextToken(context);
    // The bounds of a name tree node, not a destination name. Taken as a name, its array would be
    // read as an explicit destination by the bracket test below.
    if (VKPDFTokenIs(context, "/Limits")) {
      VKPDFSkipArray(context, 1);
      return;
    }
    VKPDFStripNameSlash(&context->token);
    // The name has to be taken before the pending load, which reads tokens of its own over the
    // current one.
    VKPDFSetTextOnce(context, &destination->name);
    loadPendingDests(context);
  }
  VKPDFSkipWhiteSpace(context, 1);
  if (VKPDFPeekChar(context) == '[') {
    // The bracket must be the current token, since the object reader starts from it when it gets
    // no reference.
    VKPDFNextToken(context);
    readDestinationObject(context, nullptr, read);
  }
}

// Walks one explicit destination, either the object ref names or, when ref is null, the value
// opened by the current token. Two counters follow the open arrays and dictionaries, and the walk
// ends when the closing bracket leaves both at zero. Once VKPDFEnterInteractive has succeeded,
// each way out must pass VKPDFPopReference and VKPDFLeaveInteractive.
void readDestinationObject(VKPDFContext *context, VKPDFObjectRef *ref, DestinationRead *read) {
  VKPDFDestination *destination = read->destination;
  const int32_t number = ref != nullptr ? ref->number : 0;
  if (!VKPDFEnterInteractive(context, number)) {
    // An inline value lies in the caller's path and must be stepped over; for a reference nothing
    // of the object has been read yet.
    if (ref == nullptr) VKPDFSkipObjectValue(context);
    return;
  }
  if (!VKPDFPushReference(context, ref)) {
    VKPDFPopReference(context, ref);
    VKPDFLeaveInteractive(context, number);
    return;
  }
  // Set before the content is looked at, so an empty array counts as well; VKPDFAddDestination
  // drops a record that has no name and no page.
  read->explicitRead = true;
  if (ref != nullptr) VKPDFNextToken(context);
  int32_t arrays = 0;
  int32_t dictionaries = 0;
  bool reuse = true;  // the current token is the walk's first
  // Reads a coordinate; "null" gives 0 when nullZero is set. A token that
  // is not a number is handled by the walk next.
  auto coordinate = [&](double *target, bool nullZero) {
    // Once a token has been handed back, the remaining coordinates of the fit are left as they
    // were. In "/XYZ 100 ]" left becomes 100, top meets the bracket and hands it back, zoom
    // returns here, and the walk closes the array.
    if (reuse) return;
    VKPDFNextToken(context);
    if (VKPDFTokenIsNumber(context)) {
      *target = tokenReal(context);
    } else if (VKPDFTokenIs(context, "null")) {
      // The null is consumed in either case. "/XYZ null 700 null" gives left 0 and top 700, and
      // zoom keeps its earlier value.
      if (nullZero) *target = 0;
    } else {
      reuse = true;
    }
  };
  while (VKPDFAtEnd(context) == 0) {
    if (reuse) {
      reuse = false;
    } else {
      VKPDFNextToken(context);
    }
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, "endobj") || VKPDFTokenIs(context, "stream")) {
      // Ends the walk of an object whose brackets were not closed, before it runs on into what
      // follows.
      break;
    } else if (VKPDFTokenIs(context, "[")) {
      ++arrays;
    } else if (VKPDFTokenIs(context, "]")) {
      // For "[5 0 R /Fit]" the count goes from 1 to 0 with no dictionary open, and the walk stops.
      // An array closed inside an open dictionary lets it go on.
      if (--arrays <= 0 && dictionaries <= 0) break;
    } else if (VKPDFTokenIs(context, "<<")) {
      ++dictionaries;
    } else if (VKPDFTokenIs(context, ">>")) {
      if (--dictionaries <= 0 && arrays <= 0) break;
    } else if (VKPDFTokenIsNumber(context) && arrays > 0) {
      // In "[12 0 R /Fit]" this stores 12 as the object number and looks up the page index that
      // belongs to it.
      destination->pageObject = static_cast<int32_t>(VKPDFTokenToInt64(context));
      destination->pageNumber = VKPDFPageIndexForObject(context, destination->pageObject);
      // The generation and "R" of a reference; a bare page index (a remote
      // destination) is followed by the fit name at once.
      VKPDFSkipWhiteSpace(context, 1);
      int32_t next = VKPDFPeekChar(context);
      // Left to the walk, the generation would come back to this branch as a number: in "12 0 R"
      // the 0 would replace page object 12.
      if (next >= '0' && next <= '9') {
        VKPDFNextToken(context);
        VKPDFSkipWhiteSpace(context, 1);
        if (VKPDFPeekChar(context) == 'R') VKPDFNextToken(context);
      }
    } else if (VKPDFTokenIs(context, "/XYZ")) {
      // The coordinates are consumed here because a number met by the walk inside an array is
      // taken as a page object.
      destination->fitKind = kVKPDFFitXYZ;
      coordinate(&destination->position.left, true);
      coordinate(&destination->position.top, true);
      coordinate(&destination->zoom, false);
    } else if (VKPDFTokenIs(context, "null") && arrays > 0) {
      // Drops up to three numbers after a null, so that they are not taken as a page object. In
      // "[null /Fit]" the first token read is /Fit, which goes back to the walk.
      for (int32_t skipped = 0; skipped < 3; ++skipped) {
        VKPDFNextToken(context);
        if (!VKPDFTokenIsNumber(context)) {
          reuse = true;
          break;
        }
      }
    } else if (VKPDFTokenIs(context, "/Fit")) {
      destination->fitKind = kVKPDFFit;
    } else if (VKPDFTokenIs(context, "/FitB")) {
      destination->fitKind = kVKPDFFitB;
    } else if (VKPDFTokenIs(context, "/FitH") || VKPDFTokenIs(context, "/FitBH")) {
      destination->fitKind = VKPDFTokenIs(context, "/FitH") ? kVKPDFFitH : kVKPDFFitBH;
      coordinate(&destination->position.top, true);
    } else if (VKPDFTokenIs(context, "/FitV") || VKPDFTokenIs(context, "/FitBV")) {
      destination->fitKind = VKPDFTokenIs(context, "/FitV") ? kVKPDFFitV : kVKPDFFitBV;
      coordinate(&destination->position.left, true);
    } else if (VKPDFTokenIs(context, "/FitR")) {
      destination->fitKind = kVKPDFFitR;
      // The calls follow the order in the file: left, bottom, right, top. A null keeps the earlier
      // value here, while for left and top of /XYZ it gives 0.
      coordinate(&destination->position.left, false);
      coordinate(&destination->position.bottom, false);
      coordinate(&destination->position.right, false);
      coordinate(&destination->position.top, false);
    } else if (dictionaries > 0 && arrays == 0) {
      if (VKPDFTokenIs(context, "/D")) {
        // The inner read fills the same destination, but its own flag is dropped: the outer flag
        // is already set, so the outermost read adds the destination just once.
        DestinationRead inner{destination};
        readDestinationValue(context, &inner);
      } else if (VKPDFTokenIs(context, "/S")) {
        // Consumes the action's kind, such as /GoTo, which would otherwise be taken for a key.
        VKPDFNextToken(context);
      } else if (VKPDFTokenIs(context, "/T")) {
        VKPDFSkipDictionary(context, 1);
      } else if (VKPDFTokenIs(context, "/NewWindow")) {
        VKPDFReadBoolean(context);
      } else {
        VKPDFSkipValue(context);
      }
    } else if (VKPDFTokenIs(context, "(")) {
      // Strings are read whole, so that brackets or names inside them do not reach the walk as
      // tokens.
      VKPDFReadLiteralString(context);
    } else if (VKPDFTokenIs(context, "<")) {
      VKPDFScanHexString(context);
    }
  }
  VKPDFPopReference(context, ref);
  VKPDFLeaveInteractive(context, number);
}

// Turns the name at the current token into an action number: 1 to 8 for the first table, 9 for a
// view command, 0 when nothing matches. Only a result of 9 writes *viewCommand; "/ZoomViewOut"
// returns 9 and sets it to 2.
int32_t namedActionOf(const VKPDFContext *context, int32_t *viewCommand) {
  struct Named {
    // Spellings that share one value; a null fills an unused place.
    const char *names[3];
    int32_t value;
  };
  static const Named kNamed[] = {
      {{"/NextPage", "/NP", nullptr}, 1},  {{"/PrevPage", "/PP", nullptr}, 2},
      {{"/FirstPage", "/FP", nullptr}, 3}, {{"/LastPage", "/LP", nullptr}, 4},
      {{"/GoBack", "/GB", nullptr}, 5},    {{"/GoForward", "/GF", nullptr}, 6},
      {{"/Find", "/F", nullptr}, 7},       {{"/Print", "/PF", "/P"}, 8}};
  for (const Named &named : kNamed) {
    for (const char *name : named.names) {
      if (name != nullptr && VKPDFTokenIs(context, name)) return named.value;
    }
  }
  // The position in the table is the command's number. The null holds place 7, so that
  // "/SinglePage" stays 8.
  static const char *const kViewCommands[] = {
      "/FullScreen", "/ZoomViewIn", "/ZoomViewOut", "/FitPage",   "/ActualSize", "/FitWidth",
      "/FitVisible", nullptr,       "/SinglePage",  "/OneColumn", "/TwoColumns"};
  for (int32_t command = 0; command < 11; ++command) {
    if (kViewCommands[command] != nullptr && VKPDFTokenIs(context, kViewCommands[command])) {
      *viewCommand = command;
      return 9;
    }
  }
  return 0;
}

// Handles the key at the current token and consumes its value, so that the walk finds the next
// key. It returns true for every key, known or not, and thus does not itself end the walk.
bool readActionKey(VKPDFContext *context, VKPDFAnnotation *annotation, int32_t *depth) {
  if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/type")) {
    VKPDFReadValueToken(context);
    if (VKPDFTokenIs(context, "/Action")) annotation->flags |= kVKPDFAnnotTypeAction;
  } else if (VKPDFTokenIs(context, "/IsMap")) {
    annotation->isMap = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/URI")) {
    VKPDFReadTextString(context, 0, 0);
    VKPDFSetTextOnce(context, &annotation->uri);
  } else if (VKPDFTokenIs(context, "/S")) {
    VKPDFReadValueToken(context);
    struct Kind {
      const char *name;
      int32_t kind;
    };
    static const Kind kKinds[] = {
        {"/Named", kVKPDFAnnotNamed},    {"/GoTo", kVKPDFAnnotGoTo},
        {"/URI", kVKPDFActionURI},       {"/GoToR", kVKPDFAnnotGoToR},
        {"/Launch", kVKPDFActionLaunch}, {"/SubmitForm", kVKPDFActionSubmitForm},
        {"/GoToE", kVKPDFAnnotGoToE},    {"/JavaScript", kVKPDFAnnotJavaScript}};
    for (const Kind &kind : kKinds) {
      if (!VKPDFTokenIs(context, kind.name)) continue;
      annotation->actionKind = kind.kind;
      // These two kinds also replace the annotation's own kind; the others in the table change
      // actionKind alone.
      if (kind.kind == kVKPDFAnnotGoToE || kind.kind == kVKPDFAnnotJavaScript)
        annotation->kind = kind.kind;
    }
  } else if (VKPDFTokenIs(context, "/D")) {
    // Goes through the public reader, so an explicit destination in an action is also added to the
    // destination list.
    VKPDFReadDestination(context, &annotation->destination);
  } else if (VKPDFTokenIs(context, "/Rect")) {
    // Read into a local to consume the value; the annotation's own rectangle is left alone.
    VKRect dropped;
    VKPDFReadRectangle(context, &dropped);
  } else if (VKPDFTokenIs(context, "/F")) {
    // The value is read even when a file name is already there, since the read position must pass
    // it; the first name found is kept.
    std::u16string name = VKPDFReadFileSpecificationName(context);
    if (annotation->fileName.empty()) annotation->fileName = std::move(name);
  } else if (VKPDFTokenIs(context, "/N")) {
    VKPDFReadValueToken(context);
    // Starts from the stored command, so a named action that is not a view command writes the old
    // value back unchanged.
    int32_t viewCommand = annotation->viewCommand;
    const int32_t named = namedActionOf(context, &viewCommand);
    if (named != 0) {
      annotation->namedAction = named;
      annotation->viewCommand = viewCommand;
    }
  } else if (VKPDFTokenIs(context, "/NewWindow")) {
    if (VKPDFReadBoolean(context)) annotation->flags |= kVKPDFAnnotNewWindow;
  } else if (VKPDFTokenIs(context, "/H")) {
    VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/T")) {
    VKPDFSkipWhiteSpace(context, 1);
    const int32_t next = VKPDFPeekChar(context);
    // A "<" can open a hexadecimal string or a dictionary, and only the whole token tells which.
    // Both string forms go to inheritedName; a dictionary is walked as a target.
    if (next == '<') {
      VKPDFNextToken(context);
      if (!VKPDFTokenIs(context, "<<")) {
        VKPDFReadHexString(context);
        VKPDFSetTextOnce(context, &annotation->inheritedName);
        return true;
      }
      // A target dictionary: /N names the embedded file's destination.
      VKPDFWalkShape shape;
      shape.readFirst = false;
      VKPDFWalkTokens(context, shape, VKPDFLeaveFirstLevel,
                      [annotation](VKPDFContext *walking, int32_t *) {
                        if (VKPDFTokenIs(walking, "/N")) {
                          // With page number 0, VKPDFResolveAnnotationDestination searches the
                          // list instead of reporting the annotation as resolved at once.
                          annotation->destination.pageNumber = 0;
                          VKPDFReadTextString(walking, 0, 0);
                          VKPDFSetTextOnce(walking, &annotation->uri);
                        } else if (VKPDFTokenIs(walking, "/R")) {
                          // The value of /R is a name too and must not be tested as a key.
                          VKPDFNextToken(walking);
                        } else if (VKPDFTokenIs(walking, "(")) {
                          VKPDFReadLiteralString(walking);
                        } else if (VKPDFTokenIs(walking, "[")) {
                          VKPDFSkipArray(walking, 0);
                        }
                        return true;
                      });
    } else {
      VKPDFReadTextString(context, 0, 0);
      VKPDFSetTextOnce(context, &annotation->inheritedName);
    }
  } else if (VKPDFTokenIs(context, "/Dur")) {
    VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/R")) {
    VKPDFNextToken(context);
  } else if (VKPDFTokenIs(context, "/Fields")) {
    VKPDFReadFieldList(context);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  } else {
    // /JS, /Next, /Flags and everything else: recorded nowhere, never run.
    VKPDFSkipValue(context);
  }
  (void)depth;
  return true;
}

// Tests the start of the token only, so "/kids" and "/KidsX" both match "/Kids".
bool startsWithIgnoringCase(const VKPDFContext *context, const char *prefix) {
  const size_t length = std::strlen(prefix);
  if (context->token.count < length) return false;
  for (size_t index = 0; index < length; ++index) {
    const char16_t unit = context->token.units[index];
    // Units above 127 are refused first because tolower is defined only for EOF and values that
    // fit an unsigned char.
    if (unit > 127 || std::tolower(static_cast<int>(unit)) !=
                          std::tolower(static_cast<unsigned char>(prefix[index])))
      return false;
  }
  return true;
}

}  // namespace

void VKPDFReadDestination(VKPDFContext *context, VKPDFDestination *destination) {
  DestinationRead read{destination};
  readDestinationValue(context, &read);
  // A bare name is not added. In the list it would be a named entry without a page, and
  // VKPDFResolveAnnotationDestination could match it and stop there.
  if (read.explicitRead) VKPDFAddDestination(context, *destination);
}

void VKPDFReadAction(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *annotation = static_cast<VKPDFAnnotation *>(data);
  const int32_t number = ref != nullptr ? ref->number : 0;
  if (!VKPDFEnterInteractive(context, number)) {
    // A refused inline dictionary is still stepped over, so that the caller goes on behind it.
    if (ref == nullptr) VKPDFSkipDictionary(context, 0);
    return;
  }
  VKPDFWalkDictionary(context, ref, [annotation](VKPDFContext *walking) {
    int32_t depth = 0;
    return readActionKey(walking, annotation, &depth);
  });
  VKPDFLeaveInteractive(context, number);
}

void VKPDFAddDestination(VKPDFContext *context, const VKPDFDestination &destination) {
  if (destination.name.empty() && destination.pageObject == 0 && destination.pageNumber == 0)
    return;
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr) return;
  // At the limit the new destination is reported and dropped; those already stored stay.
  if (state->destinations.size() >= kVKPDFMaxInteractiveEntries) {
    VKPDFReportInteractiveLimit(context, "Too many destinations");
    return;
  }
  // Makes VKPDFDestinationList return the list from the first stored entry on; until then it
  // returns null.
  state->destinationListMade = true;
  state->destinations.push_back(destination);
}

// The list belongs to the interactive state. Pointers to its entries do not outlast a later
// VKPDFAddDestination, because the vector may move them.
const std::vector<VKPDFDestination> *VKPDFDestinationList(VKPDFContext *context) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  return state != nullptr && state->destinationListMade ? &state->destinations : nullptr;
}

void VKPDFReadNameTreeNode(VKPDFContext *context, VKPDFObjectRef *ref, void *) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr) return;
  const int32_t number = ref != nullptr ? ref->number : 0;
  // Each node is read once: kids that name themselves or an earlier node
  // add nothing more.
  if (number > 0 && !state->nameNodesRead.insert(number).second) return;
  if (!VKPDFEnterInteractive(context, number)) {
    if (ref == nullptr) VKPDFSkipDictionary(context, 0);
    return;
  }
  VKPDFWalkDictionary(context, ref, [](VKPDFContext *walking) {
    if (startsWithIgnoringCase(walking, "/Kids")) {
      VKPDFForEachReference(walking, VKPDFReadNameTreeNode, nullptr, 1);
    } else if (startsWithIgnoringCase(walking, "/Limits")) {
      VKPDFSkipObjectValue(walking);
    } else if (startsWithIgnoringCase(walking, "/Names")) {
      VKPDFSkipWhiteSpace(walking, 1);
      // Names are read from an array written in place; another kind of value is skipped whole.
      if (VKPDFPeekChar(walking) != '[') {
        VKPDFSkipObjectValue(walking);
        return true;
      }
      VKPDFNextChar(walking);
      while (VKPDFAtEnd(walking) == 0) {
        VKPDFSkipWhiteSpace(walking, 1);
        const int32_t next = VKPDFPeekChar(walking);
        if (next < 0) break;
        if (next == ']') {
          VKPDFNextChar(walking);
          break;
        }
        if (next == '(' || next == '<' || next == '/' || (next >= '0' && next <= '9')) {
          // A fresh record for each pair, so that nothing carries over from the one before. For
          // "(A) 7 0 R" a single call reads both the name and the reference.
          VKPDFDestination destination;
          VKPDFReadDestination(walking, &destination);
        } else {
          // Takes one token of anything else, so that the loop moves forward.
          VKPDFNextToken(walking);
          // The node ended before its array was closed; this is the one place where the callback
          // returns false.
          if (VKPDFTokenIs(walking, "endobj")) return false;
          if (VKPDFTokenIs(walking, "[")) VKPDFSkipArray(walking, 0);
        }
      }
    } else if (walking->token.count > 1 && walking->token.units[0] == '/') {
      // An old-style /Dests dictionary: the key is the name.
      VKPDFDestination destination;
      VKPDFStripNameSlash(&walking->token);
      // Copied now, because reading the value replaces the current token. "/A [5 0 R /Fit]"
      // becomes a destination named A with page object 5.
      destination.name = VKPDFTokenText(walking);
      VKPDFSkipWhiteSpace(walking, 1);
      const int32_t next = VKPDFPeekChar(walking);
      // A key whose value is itself a name, as in "/Type /Catalog", is not a destination: the
      // value is consumed and the record dropped.
      if (next == '/') {
        VKPDFNextToken(walking);
      } else {
        VKPDFReadDestination(walking, &destination);
      }
    } else if (VKPDFTokenIs(walking, "[")) {
      VKPDFSkipArray(walking, 0);
    }
    return true;
  });
  VKPDFLeaveInteractive(context, number);
}

void VKPDFReadNameDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *) {
  VKPDFWalkDictionary(context, ref, [](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Dests")) {
      VKPDFNextToken(walking);
      // The first token of the value is already current here, and the call passes 0; the calls
      // made before the value is read pass 1.
      if (VKPDFTokenIs(walking, "<<") || VKPDFTokenIsNumber(walking))
        VKPDFForEachReference(walking, VKPDFReadNameTreeNode, nullptr, 0);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFReadPendingNames(VKPDFContext *context) {
  VKData *pending = context->namesRefs;
  if (pending == nullptr) return;
  // Taken out of the context first, so that a second call finds nothing to read; the local pointer
  // is released at the end.
  context->namesRefs = nullptr;
  for (int64_t index = 0; index < pending->count() && VKPDFAtEnd(context) == 0; ++index) {
    VKPDFObjectRef ref = reinterpret_cast<const VKPDFObjectRef *>(pending->bytes())[index];
    ref.stream = nullptr;
    // A number of 0 or less names no object to read.
    if (ref.number > 0) VKPDFReadNameDictionary(context, &ref, nullptr);
  }
  pending->release();
}

// Keeps a destination that already has a page number above 0; otherwise it takes the first list
// entry with the same name or page object, in the order they were added. Returns 0 when there is
// no list or no match.
int32_t VKPDFResolveAnnotationDestination(VKPDFContext *context, VKPDFAnnotation *annotation) {
  if (context == nullptr || annotation == nullptr) return 0;
  VKPDFDestination &destination = annotation->destination;
  if (destination.pageNumber > 0) return 1;
  const std::vector<VKPDFDestination> *list = VKPDFDestinationList(context);
  if (list == nullptr) return 0;
  for (const VKPDFDestination &entry : *list) {
    // Empty names and object number 0 mean "not set" and are left out, since two unset fields
    // would otherwise count as a match.
    const bool byName = !destination.name.empty() && destination.name == entry.name;
    const bool byPage = destination.pageObject != 0 && destination.pageObject == entry.pageObject;
    if (byName || byPage) {
      // The whole entry is copied, so its fit and coordinates replace those of the annotation,
      // also when only the page object matched.
      destination = entry;
      return 1;
    }
  }
  return 0;
}

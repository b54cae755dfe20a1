#pragma once

// The records of a PDF's interactive parts: destinations, annotations (and
// the form fields read with the same record), their appearance streams and
// outline items, and the document-wide state that holds them in the reading
// context. Texts are UTF-16 and keep their first value: a key met again does
// not replace a text already set.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/content/objects/VKPDFFileSpecification.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;
struct VKPDFXObject;
class VKPDFResources;

// Where a link, bookmark or named destination leads.
struct VKPDFDestination {
  std::u16string name;     // the destination's name (or a bookmark's URI)
  int32_t pageObject = 0;  // object number of the page; 0 when not given
  int32_t pageNumber = 0;  // 1-based page in document order; 0 when not found
  int32_t fitKind = 0;     // kVKPDFFit...
  VKRect position;         // the coordinates the fit kind carries
  double zoom = 0;
};

enum VKPDFFitKind : int32_t {
  kVKPDFFitXYZ = 0,
  kVKPDFFit = 1,
  kVKPDFFitH = 2,
  kVKPDFFitV = 3,
  kVKPDFFitR = 4,
  kVKPDFFitB = 5,
  kVKPDFFitBH = 6,
  kVKPDFFitBV = 7
};

// Annotation kinds (from /Subtype; 33 and 34 also from the action).
enum VKPDFAnnotationKind : int32_t {
  kVKPDFAnnotNone = 0,
  kVKPDFAnnotNamed = 1,
  kVKPDFAnnotGoTo = 2,
  kVKPDFAnnotGoToR = 3,
  kVKPDFAnnotText = 4,
  kVKPDFAnnotLink = 5,
  kVKPDFAnnotMovie = 6,
  kVKPDFAnnotSound = 7,
  kVKPDFAnnotFreeText = 8,
  kVKPDFAnnotStamp = 9,
  kVKPDFAnnotLine = 10,
  kVKPDFAnnotSquare = 11,
  kVKPDFAnnotCircle = 12,
  kVKPDFAnnotStrikeOut = 13,
  kVKPDFAnnotHighlight = 14,
  kVKPDFAnnotUnderline = 15,
  kVKPDFAnnotInk = 16,
  kVKPDFAnnotFileAttachment = 17,
  kVKPDFAnnotPopup = 18,
  kVKPDFAnnotCaret = 19,
  kVKPDFAnnotPolygon = 20,
  kVKPDFAnnotPolyLine = 21,
  kVKPDFAnnotSquiggly = 22,
  kVKPDFAnnotWidget = 23,
  kVKPDFAnnotScreen = 24,
  kVKPDFAnnotPrinterMark = 25,
  kVKPDFAnnotWatermark = 26,
  kVKPDFAnnot3D = 27,
  kVKPDFAnnotTrapNet = 28,
  kVKPDFAnnotExData = 29,
  kVKPDFAnnotMarkup3D = 30,
  kVKPDFAnnotGoToE = 33,
  kVKPDFAnnotJavaScript = 34
};

// Action kinds (/S of an action) beside the annotation kinds they share.
constexpr int32_t kVKPDFActionURI = 5;
constexpr int32_t kVKPDFActionLaunch = 31;
constexpr int32_t kVKPDFActionSubmitForm = 32;

// Form field types (/FT).
constexpr int32_t kVKPDFFieldButton = 1;
constexpr int32_t kVKPDFFieldChoice = 2;
constexpr int32_t kVKPDFFieldSignature = 3;
constexpr int32_t kVKPDFFieldT = 4;
constexpr int32_t kVKPDFFieldText = -1;

// VKPDFAnnotation::flags bits.
constexpr uint32_t kVKPDFAnnotMapped = 1u << 0;
constexpr uint32_t kVKPDFAnnotTypeAction = 1u << 1;
constexpr uint32_t kVKPDFAnnotOpen = 1u << 2;
constexpr uint32_t kVKPDFAnnotMovieAction = 1u << 3;
constexpr uint32_t kVKPDFAnnotPoster = 1u << 4;
constexpr uint32_t kVKPDFAnnotShowControls = 1u << 5;
constexpr uint32_t kVKPDFAnnotSynchronous = 1u << 6;
constexpr int32_t kVKPDFAnnotHighlightShift = 7;  // 3 bits: 1 /N, 2 /I, 3 /O, 4 /P or /T
constexpr uint32_t kVKPDFAnnotHighlightMask = 7u << kVKPDFAnnotHighlightShift;
constexpr int32_t kVKPDFAnnotScaleShift = 10;  // 2 bits: /SW 0 /A, 1 /B, 2 /S, 3 /N
constexpr uint32_t kVKPDFAnnotFitBounds = 1u << 12;
constexpr uint32_t kVKPDFAnnotProportional = 1u << 13;
constexpr uint32_t kVKPDFAnnotNewWindow = 1u << 14;
constexpr uint32_t kVKPDFAnnotStateOn = 1u << 15;
constexpr uint32_t kVKPDFAnnotHasDefaultValue = 1u << 16;
constexpr uint32_t kVKPDFAnnotAppearancesPrepared = 1u << 17;
constexpr uint32_t kVKPDFAnnotColorGiven = 1u << 18;  // /C held a colour

// Owns one XObject record (its resources and buffers).
struct VKPDFXObjectDeleter {
  void operator()(VKPDFXObject *xobject) const;
};
using VKPDFOwnedXObject = std::unique_ptr<VKPDFXObject, VKPDFXObjectDeleter>;

// One appearance of an annotation: a named state (a check box's /Yes) or
// the single stream of its set.
struct VKPDFAppearanceState {
  int32_t drawId = 0;        // the appearance number it was drawn with
  std::u16string stateName;  // without its slash; empty for a single stream
  VKPDFObjectRef streamRef;  // number 0 when none
  VKPDFOwnedXObject form;    // read by VKPDFPrepareAppearanceStates
};

// The states under /N (1), /R (2) or /D (3) of /AP.
struct VKPDFAppearanceSet {
  int32_t kind = 0;
  std::vector<VKPDFAppearanceState> states;
};

struct VKPDFPoint2 {
  double x = 0;
  double y = 0;
};

// One annotation or form field. Move-only: the lists own what it holds.
// Its destructor is the annotation's release (VKPDFAnnotationRelease): the members free their
// texts, lists, appearance sets and file specifications themselves, and the destructor releases the
// resources.
struct VKPDFAnnotation {
  VKPDFAnnotation() = default;
  VKPDFAnnotation(VKPDFAnnotation &&) noexcept = default;
  VKPDFAnnotation &operator=(VKPDFAnnotation &&) noexcept = default;
  VKPDFAnnotation(const VKPDFAnnotation &) = delete;
  VKPDFAnnotation &operator=(const VKPDFAnnotation &) = delete;
  ~VKPDFAnnotation();

  VKPDFObjectRef objectRef;  // number 0 for a dictionary written inline
  VKPDFDestination destination;
  int32_t streamLength = 0;
  int64_t streamPosition = 0;
  VKPDFResources *resources = nullptr;  // owned (retained)
  VKRect rect;
  VKRect line;  // /L: first point in left and top, second in right and bottom
  std::vector<VKPDFPoint2> vertices;
  std::vector<std::vector<VKPDFPoint2>> inkList;
  std::vector<VKPDFAppearanceSet> appearances;
  int32_t fieldType = 0;
  int32_t kind = 0;
  int32_t subtype = 0;  // the /Subtype's kind, which an action does not replace
  int32_t actionKind = 0;
  int32_t namedAction = 0;
  int32_t viewCommand = 0;
  uint32_t flags = 0;
  double mediaStart = 0;
  double mediaRate = 0;
  double mediaVolume = 0;
  int32_t maxLength = 0;
  std::u16string inheritedName;
  std::u16string creationDateText;
  int64_t creationDate = 0;
  std::u16string modificationDateText;
  int64_t modificationDate = 0;
  std::u16string contents;
  std::u16string subject;
  std::u16string uri;
  std::u16string fileName;
  std::u16string iconName;
  std::u16string appearanceState;    // /AS, without its slash
  std::u16string defaultAppearance;  // /DA: the text state a field's value is drawn with
  std::u16string defaultValue;
  std::u16string value;
  VKPDFObjectRef valueRef;
  std::u16string mode;
  std::u16string intent;
  std::u16string state;
  std::u16string stateModel;
  std::u16string defaultStyle;
  std::u16string captionPosition;
  std::u16string alternateCaption;
  std::u16string title;
  std::u16string tooltip;
  std::u16string mappingName;
  std::vector<double> mkBorderColor;      // /MK /BC: 1, 3 or 4 components; empty when none
  std::vector<double> mkBackgroundColor;  // /MK /BG
  int32_t mkRotation = 0;
  int32_t mkTextPosition = 0;
  int32_t structParent = 0;
  int32_t annotationFlags = 0;
  int32_t fieldFlags = 0;
  int32_t isMap = 0;
  int32_t textPosition = 0;
  int32_t colorCount = 0;
  double color[4] = {};
  double borderRadiusH = 0;
  double borderRadiusV = 0;
  double borderWidth = 0;
  int32_t borderStyle = 0;  // 0 solid, 1 dashed, 2 beveled, 3 inset, 4 underline, 5 /E
  int32_t cloudy = 0;
  double cloudyIntensity = 0;
  double iconFitPosition[2] = {};
  double leaderLength = 0;
  double leaderExtension = 0;
  double leaderOffset = 0;
  double rotation = 0;
  double opacity = 0;
  int32_t quadding = 0;
  std::vector<VKRect> quadPaths;  // each quadrilateral's bounding box
  int32_t popupObject = 0;
  int32_t inReplyTo = 0;
  // /Rect in the PDF's user space, kept when the annotation pass moves rect
  // into page space: the appearance streams are placed on it.
  VKRect userRect;
  bool userRectKept = false;
  // Where a free-text comment's callout line starts (page space); 0, 0
  // until the comment converter finds it in the appearance.
  VKPoint calloutPoint{0, 0};
  std::vector<VKPDFFileSpecification> fileSpecs;  // /FS: names and references
  std::vector<VKPDFObjectRef> kids;
};

// One outline item (bookmark).
constexpr uint8_t kVKPDFOutlineTopLevel = 1u << 0;
constexpr uint8_t kVKPDFOutlineFirstFollowed = 1u << 1;
constexpr uint8_t kVKPDFOutlineNextFollowed = 1u << 2;
// A positive /Count: the item shows its children open.
constexpr uint8_t kVKPDFOutlineOpen = 1u << 3;

struct VKPDFOutlineItem {
  int32_t bookmarkId = 0;
  int32_t objectNumber = 0;
  int32_t order = 0;
  int32_t depth = 0;
  int32_t parent = 0;
  int32_t prev = 0;
  int32_t first = 0;
  int32_t next = 0;
  int32_t last = 0;
  uint8_t flags = 0;
  int32_t actionType = 0;  // 1 /GoTo, 2 /GoToR
  int32_t style = 0;       // /F
  double color[4] = {};    // C, M, Y, K fractions
  std::u16string title;
  VKPDFDestination destination;
};

// How deep the interactive readers nest (annotations read inside
// annotations, name-tree kids, destination dictionaries, form fields of
// actions) before they stop with a warning.
constexpr int32_t kVKPDFMaxInteractiveNesting = 32;
// The most annotations one page keeps, and the most destinations, outline
// items and form fields of a document: bounds against hostile files whose
// lists would otherwise grow without end (a real document stays far below
// them); reaching one is reported as a document error.
constexpr size_t kVKPDFMaxPageAnnotations = size_t{1} << 16;
constexpr size_t kVKPDFMaxInteractiveEntries = 1u << 20;

// The document-wide interactive state of a reading context.
struct VKPDFInteractiveState {
  VKPDFInteractiveState() = default;
  VKPDFInteractiveState(const VKPDFInteractiveState &) = delete;
  VKPDFInteractiveState &operator=(const VKPDFInteractiveState &) = delete;
  ~VKPDFInteractiveState();

  // The annotations of the page being read (none until the first is added).
  std::vector<VKPDFAnnotation> annotations;
  std::unordered_set<int32_t> annotationNumbers;  // their object numbers (not 0)
  bool annotationListMade = false;
  // Named destinations and those of links, bookmarks and actions.
  std::vector<VKPDFDestination> destinations;
  bool destinationListMade = false;
  // The AcroForm's fields.
  std::vector<VKPDFAnnotation> formFields;
  std::unordered_set<int32_t> formFieldNumbers;
  std::unordered_map<int32_t, size_t> fieldOfKid;  // kid object number -> field index
  int32_t signatureFlags = 0;                      // /SigFlags
  std::u16string defaultAppearance;         // the AcroForm's /DA, for fields without their own
  VKPDFResources *formResources = nullptr;  // the AcroForm's /DR (owned, retained)
  int32_t hasSignatureField = 0;
  // Name-tree nodes already read (each is read once).
  std::unordered_set<int32_t> nameNodesRead;
  // Outline items in storage order, and their index by object number.
  std::vector<VKPDFOutlineItem> outlineItems;
  std::unordered_map<int32_t, size_t> outlineIndex;
  std::vector<VKPDFObjectRef> outlineFirstRefs;
  int32_t outlineCount = 0;
  int32_t outlineCounter = 0;
  // The nesting of the readers and the objects being read through it.
  int32_t nesting = 0;
  std::unordered_set<int32_t> objectsInReading;
  int32_t limitReported = 0;
};

// The state of the context (made on first use; null without a content state).
VKPDFInteractiveState *VKPDFInteractive(VKPDFContext *context);
// Frees the state's lists (the context's release).
void VKPDFReleaseInteractiveState(VKPDFContext *context);

// Adds the warning that an interactive structure went past a limit
// ("Corrupt Data", once per document).
void VKPDFReportInteractiveLimit(VKPDFContext *context, const char *what);

// Enters one level of nested reading of object number (0 or negative for
// inline values): false, and nothing entered, when the nesting is too deep
// or the object is already being read (a loop).
bool VKPDFEnterInteractive(VKPDFContext *context, int32_t objectNumber);
void VKPDFLeaveInteractive(VKPDFContext *context, int32_t objectNumber);

// The token as UTF-16 text.
std::u16string VKPDFTokenText(const VKPDFContext *context);
// Sets text to the token's text when it is still empty.
void VKPDFSetTextOnce(const VKPDFContext *context, std::u16string *text);

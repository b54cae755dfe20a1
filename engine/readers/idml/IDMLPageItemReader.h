#pragma once

// The reader of page items wherever they stand (spreads, master spreads,
// groups, form states, anchored and inline in stories): text frames,
// rectangles, graphic lines, polygons, ovals, EPS text and groups at any
// depth with their path geometry, the form items with their states and
// behaviours, the animation and timing settings, and the graphic content of
// frames (Image, EPS, PDF, PICT, WMF, SVG, ImportedPage, Movie, Sound) with
// its link and picture options. A linked file is placed when it is a readable
// regular file within the size limit; a labelled placeholder of the graphic's
// size stands in when no image data exists. It reads through the element
// layer (IDMLElementReader): its tokenizer, element loops, Properties blocks
// and shared option readers; of the document's data record it touches the
// items it makes, the object ids, the stories' frame chains and the link
// resources.

#include <cstdint>
#include <string>

#include "engine/foundation/containers/VKObject.h"

class VKArray;
class VKBinaryDict;
class VKLinkFileInfo;
class VKPageItem;
class VKPicBox;
class VKShape;
class VKString;
struct VKDocumentDataRec;
struct VKDynamicTargetRec;
struct VKIDMLSchemaEntry;
struct VKPicBoxRec;
struct VKRect;
struct VKTransparencySettings;

namespace vkReader {

class IDMLElementReader;

class IDMLPageItemReader {
 public:
  explicit IDMLPageItemReader(IDMLElementReader &reader);

  // Reads the element whose name is in the token buffer and returns a new
  // item (one reference for the caller), or null for a name that is no page
  // item.
  VKPageItem *readPageItem();
  // The InCopyExportOption of a frame (or, for a null item, of a story:
  // read and dropped).
  int32_t readInCopyExportOption(VKPageItem *item);
  // Chains a text frame into the frame chain of its parent story.
  void linkTextFrameToStory(VKPageItem *item);
  // The Link element whose name is in the token buffer (a new
  // VKLinkFileInfo with its defaults where the element is silent).
  VKLinkFileInfo *readLink();
  // Records that the item (a page item or story) carries this LinkResourceId.
  void addLinkResource(int32_t resource, int32_t itemID);

 private:
  void readItemAttribute(VKPageItem *item, const std::string &name,
                         const VKIDMLSchemaEntry *entries);
  // 1 when name was a nested page item or graphic content and was read.
  int32_t readItemChild(VKPageItem *item, const std::string &name);
  // A TextPath child: the item's text path, its settings and its story.
  // Read rather than passed over, so that text on a path keeps its story and
  // settings on the way through (the package writer writes the element
  // back).
  int32_t readTextPath(VKPageItem *item);
  int32_t readLayoutConstraints(int32_t *out);
  // The applied object style named by the token: its name into name, and
  // its id (-1 when no object style has that name; 0 for "n").
  int32_t appliedObjectStyle(VKRef<VKString> *name);
  // The shape of a PathGeometry's records (one reference for the caller);
  // null without points away from the origin.
  VKShape *readPathGeometry(VKBinaryDict *properties);
  // A Properties block of a frame or form item: its PathGeometry into the
  // item's path shape (hasShape set when it has one), its PathBoundingBox
  // into bounds.
  int32_t readShapeProperties(const std::string &elementName, VKPageItem *item, VKRect *bounds,
                              bool *hasShape);
  // The option elements frames and form items share (text frame, baseline
  // grid, text wrap, transparency effects into scratch, frame fitting and
  // object export options); kItemNotHandled for other names.
  int32_t readFrameOption(VKPageItem *item, const std::string &name,
                          VKTransparencySettings *scratch);
  VKPageItem *readFormItem();
  int32_t readState(VKPageItem *item, const std::string &formName);
  // A behaviour element of a button or form field, appended to the item's
  // behaviour list of its event; behaviours of unknown kinds are skipped.
  int32_t readBehavior(VKPageItem *item, const std::string &elementName, int32_t kind);
  // The AnimationSetting and TimingSetting of a page item.
  int32_t readItemAnimationSetting(VKPageItem *item);
  int32_t readItemTimingSetting(VKDynamicTargetRec *timing);
  // Gives each page item of the list its group nesting level: a group one
  // more than depth (its members the same, recursively), others depth.
  static void assignGroupLevels(VKArray *items, int32_t depth);

  // Graphic content of frames and its link.
  VKPicBox *pictureBoxOf(VKPageItem *item);
  bool readPictureAttribute(VKPicBoxRec *picture, const std::string &name);
  int32_t readGraphic(VKPageItem *item, const std::string &elementName);
  int32_t readGraphicChild(VKPageItem *item, const std::string &name);
  // A Movie and a Sound element: the same reading, each with its own
  // attribute table and media kind, in one body the two share.
  int32_t readMovie(VKPageItem *item) { return readMedia(item, "Movie"); }
  int32_t readSound(VKPageItem *item) { return readMedia(item, "Sound"); }
  int32_t readMedia(VKPageItem *item, const std::string &elementName);
  // Places the linked file, or a placeholder of the graphic's size when the
  // picture has no image data; full also fills the link from the file.
  void resolveGraphicLink(VKPageItem *item, bool full);
  // The bytes of a linked file: 0 when it is a regular file within the
  // size limit and link probing is on, else -8 without reading it.
  int32_t openLinkedFile(const char *path, std::string *bytes, int64_t *size);
  int32_t readClippingPathSettings(VKPicBoxRec *picture);
  int32_t readImageIOPreference(VKPicBoxRec *picture);
  int32_t readPDFAttribute(VKPageItem *item);
  int32_t readGraphicLayerOption(VKPageItem *item);
  int32_t readGraphicLayer(VKPageItem *item);

  IDMLElementReader &in_;  // the element layer: tokenizer, element loops, option readers
  VKDocumentDataRec *data_;
};

}  // namespace vkReader

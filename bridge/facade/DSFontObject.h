#pragma once

// The facade of one font of a read document: one font (style) of a font
// family of the document's fontFamilies dictionary, or the family itself
// when it has no fonts. It answers names, where the font's file lies, the
// file's path and size and status flags; its parts answer the font type and
// encoding (format), relink the font to another file (relinking: a chosen
// file, the first match in a list of folders, the best of a list of
// candidates) and hand out platform fonts at a size and glyph images of
// embedded font programs (glyphs).
//
// Answers ask the font record first and the family record second; neither
// gives the neutral answer (none, false, -1, or type 27). Only the record
// pointers are kept; everything is read afresh on each call.
//
// Where the model keeps what is read here (VKFontFamilyRec / VKFontStyleRec):
//   flags                 bit 5 from the document's own resources, bit 9 the
//                         document carries the program, bit 10 one of the
//                         standard 14 PDF fonts
//   fontSource            the location flags (VKFontLocation bits)
//   usage                 used flag (kVKFontUsed), smallest and largest size
//   values[1]             the engine encoding code
//   fixedNames[0], [1]    the UTF-16 name and display name
//   fontInformation       systemName: the file's path; value: its size;
//                         names: the file's ten names; flags bit 0 the file
//                         exists, bit 1 disabled, bit 2 program present;
//                         platformObjects[1]: the resolved face's
//                         descriptor; [2]: its font once opened;
//                         overridePath: the path the user chose

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSFontFormat.h"
#include "bridge/facade/DSFontGlyphs.h"
#include "bridge/facade/DSFontRelinking.h"
#include "bridge/facade/DSObject.h"
#include "platform/canvas/CanvasTypes.h"
#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {
class Font;
}

class VKFontFamily;
class VKFontStyle;
struct VKFontFamilyRec;
struct VKFontStyleRec;
struct VKFontRelink;

// Where a font's file lies.
enum FontLocation : int32_t {
  FontLocationEmbedded = 0,
  FontLocationDocumentFolder = 1,
  FontLocationAdobeFonts = 2,
  FontLocationAdobeFontsNotInstalled = 3,
  FontLocationUser = 4,
  FontLocationUserOther = 5,
  FontLocationNetwork = 6,
  FontLocationSystem = 7,
  FontLocationNone = 8,
  FontLocationSystemOther = 9,
  FontLocationSystemDisabled = 10,
  FontLocationApplication = 11,
  FontLocationApplicationOther = 12,
  FontLocationApplicationThird = 13,
  FontLocationFound = 14,
  FontLocationMissing = 15,
};

// Whether a used font keeps its program in the document, by the test of
// DSFontObject::isEmbedded: its font record (when given) or its family's.
bool DSUsedFontIsEmbedded(const VKFontFamily *family, const VKFontStyle *style,
                          const VKDocumentDataRec *record);

class DSFontObject : public DSObject, public DSFileObject {
 public:
  // The font at styleIndex of the family with familyId.
  static VKRef<DSFontObject> create(uint32_t familyId, uint32_t styleIndex,
                                    DSDocumentObject *document);

  uint32_t index() const { return index_; }
  void setIndex(uint32_t index) { index_ = index; }

  std::optional<std::string> title() const override { return fontName(); }
  bool isUsed() const override;
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  // The family (found by id, then kept), its record and the font's record;
  // null when missing.
  VKFontFamily *vkFontFamilyPtr() const;
  VKFontFamilyRec *vkFontFamilyRecPtr() const;
  VKFontStyleRec *vkFontStyleRecPtr() const;
  void reloadData() {}

  // Names.
  std::optional<std::string> fontName() const { return name(); }
  std::optional<std::string> fileName() const override { return name(); }
  std::optional<std::string> name() const;
  std::optional<std::string> postscriptName() const;
  std::optional<std::string> familyName() const;
  std::optional<std::string> version() const;
  std::optional<std::string> manufacturer() const;
  std::optional<std::string> copyright() const;
  std::optional<std::string> trademark() const;

  // The file.
  FontLocation fileLocation() const;
  std::optional<std::string> filePath() const;
  std::optional<std::string> url() const;
  int64_t fileSize() const;
  bool fileExists() const override;
  bool isDisabled() const;
  bool isMissing() const;
  bool isEmbedded() const;
  bool isBase14() const;
  bool printerFontExists() const;
  bool screenFontExists() const;
  bool isDocInstalledFont() const;
  bool isAdobeTypekitFont() const;
  bool isAdobeApplicationFont() const;
  bool isSystemFont() const;

  // Setting the user's choice: the path the user chose, then the file.
  bool setURL(const std::string &url) override;

  // The font's parts, as long-lived as the facade.
  const DSFontFormat &format() const { return format_; }
  DSFontRelinking &relinking() { return relinking_; }
  const DSFontRelinking &relinking() const { return relinking_; }
  DSFontGlyphs &glyphs() { return glyphs_; }

  // The title and key of a location; none (with a log line) for a value
  // without one.
  static std::optional<std::string> locationTitleFrom(int32_t location);
  static std::optional<std::string> locationKeyFrom(int32_t location);

 protected:
  ~DSFontObject() override;

 private:
  friend class DSFontGlyphs;

  DSFontObject(uint32_t familyId, uint32_t styleIndex, DSDocumentObject *document);

  // The embedded program's font of the style, else of the family; null when
  // the document carries none.
  const ardix::platform::Font *embeddedProgramFont() const;
  uint32_t documentTypeCode() const;
  VKFontStyle *vkFontStylePtr() const;

  std::shared_ptr<DSDocumentLink> link_;
  uint32_t index_ = 0;
  mutable VKFontFamily *family_ = nullptr;
  mutable VKFontStyle *style_ = nullptr;
  DSFontFormat format_{*this};
  DSFontRelinking relinking_{*this};
  DSFontGlyphs glyphs_{*this};
};

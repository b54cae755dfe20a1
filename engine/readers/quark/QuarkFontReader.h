#pragma once

// The font list and font-name table of a project, the model's font families
// made from them, and the fonts character formats name. The reader owns the
// file's font list; through its context it reads records from the file
// manager and touches the model's font families and object ids.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/quark/QuarkFileContext.h"

struct VKCharAttribs;

namespace vkReader {

struct QuarkCharacterExtras;

// One font of the file's font list, under its file font id.
class VKQuarkFontData : public VKObject {
 public:
  // The font-name table's entry of the font (all zero when it has none).
  struct NameTable {
    int32_t fileFontId = 0;
    int32_t scriptCode = 0;
    int32_t fontNumber = 0;
    uint8_t bytes[4] = {};
    VKRef<VKString> boldName;
    VKRef<VKString> italicName;
    VKRef<VKString> boldItalicName;
  };
  int16_t reserved = 0;
  // The file's font id until buildFontFamilies makes it the model family's.
  int32_t familyId = 0;
  int32_t fileFontId = 0;
  int32_t scriptCode = 0;
  VKRef<VKString> displayName;
  VKRef<VKString> fontName;
  NameTable nameTable;
};

class QuarkFontReader {
 public:
  explicit QuarkFontReader(QuarkFileContext context) : context_(context) {}

  // The font list and font-name table records, then the families.
  void readFontList();
  void readFontNameTable();
  void buildFontFamilies();
  // A character format's font and type style, the fonts 20 and 21 standing
  // for the document's Times and Helvetica where it has them.
  void storeCharacterFont(int32_t font, uint16_t typeStyle, VKCharAttribs *attributes,
                          QuarkCharacterExtras *extras) const;
  // The model family of a file font id (the id itself when unknown), and the
  // font's script code (the file's default when unknown).
  int32_t mapFontIndex(int32_t fileFontId) const;
  // No reader asks for it at present: 8-bit story text takes its encoding
  // from its format's language (QuarkStoryTextDecoder), not from its font.
  int32_t fontScriptCode(int32_t fileFontId) const;
  // The style name of a character record by its font's family and type style.
  void resolveFontStyle(VKCharAttribs *attributes, QuarkCharacterExtras *extras);

  const VKBinaryDict *fontList() const { return fontList_.get(); }
  int32_t helveticaFontId() const { return helveticaFontId_; }

 private:
  QuarkFileContext context_;
  int32_t helveticaFontId_ = 0;
  int32_t timesFontId_ = 0;
  VKRef<VKBinaryDict> fontList_;  // VKQuarkFontData by file font id
};

}  // namespace vkReader

#pragma once

// The reader of Resources/Styles.xml: the character, paragraph, table, cell
// and object style groups with their styles, TOC styles and trap presets.
// Nested groups share their kind's one group; styles are numbered 1, 2, 3 ...
// per kind in reading order (the number is their Self and their key), the
// first with isRoot set. It reads through the element layer
// (IDMLElementReader): its tokenizer, element loops and shared option readers
// and touches only the style groups of the document's data record.

#include <cstdint>

class VKBinaryDict;
class VKStyle;
struct VKDocumentDataRec;
struct VKTransformAttributeOption;

namespace vkReader {

class IDMLElementReader;

class IDMLStylesReader {
 public:
  explicit IDMLStylesReader(IDMLElementReader &reader);

  // The part's root loop, then the style references it left open; the part
  // is open in the reader's file manager.
  int32_t readStylesPart();

 private:
  // styles are numbered 1, 2, 3 ... per kind in reading order (the number
  // is their Self and their key), the first with isRoot set.
  int32_t readStyleGroup(int32_t kind, const char *elementName);
  int32_t readRootCharacterStyleGroup();
  int32_t readCharacterStyleGroup();
  int32_t readRootParagraphStyleGroup();
  int32_t readParagraphStyleGroup();
  int32_t readRootTableStyleGroup();
  int32_t readTableStyleGroup();
  int32_t readRootCellStyleGroup();
  int32_t readCellStyleGroup();
  int32_t readRootObjectStyleGroup();
  int32_t readObjectStyleGroup();
  int32_t readStyle(int32_t kind, VKBinaryDict *styles);
  int32_t previewColorOf(VKBinaryDict *block);
  int32_t readCharacterStyle(VKBinaryDict *styles);
  int32_t readParagraphStyle(VKBinaryDict *styles);
  int32_t readTableStyle(VKBinaryDict *styles);
  int32_t readCellStyle(VKBinaryDict *styles);
  int32_t readObjectStyle(VKBinaryDict *styles);
  // target: 0 object, 1 stroke, 2 fill, 3 content.
  int32_t readObjectStyleEffectsCategorySettings(VKStyle *style, int32_t target);
  int32_t readTransformAttributeOption(VKTransformAttributeOption *option);
  int32_t readTOCStyle();
  int32_t readTrapPreset();
  int32_t readStylesChild();
  void resolveStyleReferences();
  VKStyle *addNumberedStyle(VKBinaryDict *styles, int32_t kind);

  IDMLElementReader &in_;  // the element layer: tokenizer, element loops, option readers
  VKDocumentDataRec *data_;
};

}  // namespace vkReader

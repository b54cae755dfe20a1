#pragma once

// Formatting of the Publisher object model. An MSP_VKStyle is a style-sheet
// style or one paragraph or character run of the text: attributes under
// numbers (paragraph attributes 1-76, character attributes 200-300; from
// 32500 private ones that merges and comparisons pass over), tab stops, a
// font name, colours, and the range of text a run covers. MSP_VKTab is one
// tab stop, MSP_VKFont one font of the document, MSP_VKFontMetrics the
// measuring stub the story builder asks (every line 100 wide, no height),
// MSP_VKInlineStyle the marker of one inline object, and PubStylename one
// entry of the style sheet's name list with the built-in style names.

#include <cstdint>

#include "engine/readers/publisher/model/PubPropertyTable.h"

class VKArray;
class MSP_VKColor;
class VKByteCursor;
class VKString;
class PubText;

struct MSP_Range {
  int64_t start = 0;
  int64_t length = 0;
};

class MSP_VKStyle : public VKObject {
 public:
  // Attribute numbers from this one on are private.
  static constexpr int32_t kFirstPrivateAttribute = 32500;
  static constexpr int kFontNameSize = 128;

  MSP_VKStyle();
  // An empty style with everything of the source laid over it (overwrite).
  explicit MSP_VKStyle(const MSP_VKStyle *source);

  // Lays the source over this style: attributes below 32500 (all of them
  // with overwrite, only the missing ones without), the sheet numbers, the
  // filled colour and object slots, new copies of its tabs and, with
  // overwrite, its font name. Name and range stay.
  void mergeFrom(const MSP_VKStyle *source, bool overwrite);
  bool isEqual(const VKObject *other) const override;

  void setIntegerAttribute(int32_t number, int32_t value);
  void setNumberAttribute(int32_t number, double value);
  void setFlagAttribute(int32_t number, bool value);
  void setTextAttribute(int32_t number, const char *text);
  int32_t integerAttribute(int32_t number, int32_t defaultValue) const;
  double numberAttribute(int32_t number, double defaultValue) const;
  bool flagAttribute(int32_t number, bool defaultValue) const;
  bool hasAttribute(int32_t number) const;
  int32_t attributeCount() const;
  // Null outside 0 to count - 1.
  const PubProperty *attributeAt(int64_t i) const;
  bool textAttributeEquals(int32_t number, const char *text) const;

  void setName(const char *text);
  // Empty when the style has no name.
  const char *name() const;
  // Keeps at most 127 bytes.
  void setFontName(const char *text);
  const char *fontName() const { return fontName_; }

  void setRange(MSP_Range range) { range_ = range; }
  MSP_Range range() const { return range_; }

  VKArray *tabs() const { return tabs_; }
  void setTabs(VKArray *tabs);

  MSP_VKColor *colour() const { return colours_[0]; }
  MSP_VKColor *secondColour() const { return colours_[1]; }
  MSP_VKColor *thirdColour() const { return colours_[2]; }
  // The colours of the rule above (line group 1) and below (line group 2).
  MSP_VKColor *lineGroup1Colour() const { return colours_[3]; }
  MSP_VKColor *lineGroup2Colour() const { return colours_[4]; }
  void setColour(MSP_VKColor *colour) { setSlot(0, colour); }
  void setSecondColour(MSP_VKColor *colour) { setSlot(1, colour); }
  void setThirdColour(MSP_VKColor *colour) { setSlot(2, colour); }
  void setLineGroup1Colour(MSP_VKColor *colour) { setSlot(3, colour); }
  void setLineGroup2Colour(MSP_VKColor *colour) { setSlot(4, colour); }
  VKObject *extraObject() const { return extra_; }
  void setExtraObject(VKObject *object);

  int32_t sheetIndex() const { return sheetIndex_; }
  void setSheetIndex(int32_t index) { sheetIndex_ = index; }
  int32_t linkIndex() const { return linkIndex_; }
  void markParagraphStyle() { paragraphMark_ = 1; }
  // Marks the style as one of character runs.
  void markFlag() { characterMark_ = 1; }
  bool isParagraphStyle() const { return paragraphMark_ != 0; }
  bool isCharacterStyle() const { return characterMark_ != 0; }

  // The engine ids the conversion gave this style (0: none). This is the
  // style's whole link to the engine: its paragraph and character attribute
  // records are built from its settings where a run or a style needs them,
  // instead of being kept here filled once by the conversion; the settings
  // give the same records each time.
  int32_t paragraphStyleId = 0;
  int32_t characterStyleId = 0;

 protected:
  ~MSP_VKStyle() override;

 private:
  void setSlot(int slot, MSP_VKColor *colour);

  PubPropertyTable *properties_ = nullptr;
  VKArray *tabs_ = nullptr;
  VKString *name_ = nullptr;
  MSP_Range range_;
  MSP_VKColor *colours_[5] = {};
  VKObject *extra_ = nullptr;
  char fontName_[kFontNameSize] = {};
  uint8_t characterMark_ = 0;
  int32_t sheetIndex_ = 0;
  uint8_t paragraphMark_ = 0;
  int32_t linkIndex_ = 0;
};

class MSP_VKTab : public VKObject {
 public:
  MSP_VKTab(int32_t alignment, int16_t leader, double position)
      : alignment_(alignment), position_(position), leader_(leader) {}
  int32_t alignment() const { return alignment_; }
  double position() const { return position_; }
  int16_t leader() const { return leader_; }

 private:
  int32_t alignment_;
  double position_;
  int16_t leader_;
};

class MSP_VKFont : public VKObject {
 public:
  MSP_VKFont();
  MSP_VKFont(const char *name, int32_t number);

  void setName(const char *text);
  const char *name() const;
  int32_t number() const { return number_; }
  bool flag1() const { return flag1_ != 0; }
  bool flag2() const { return flag2_ != 0; }
  bool hasField12Mark() const { return field12_ != 0; }
  bool isUsed() const { return used_ != 0; }
  void setFlag1() { flag1_ = 1; }
  void setFlag2() { flag2_ = 1; }
  void setField12Mark() { field12_ = 1; }
  void markUsed() { used_ = 1; }
  const VKString *alternateName() const { return alternateName_; }
  // Same flags, same alternate name when this one has one, same name (case
  // counts).
  bool isEqual(const VKObject *other) const override;

  // The engine's font family id (0 until converted).
  int32_t familyId = 0;

 protected:
  ~MSP_VKFont() override;

 private:
  VKString *name_ = nullptr;
  VKString *secondName_ = nullptr;
  VKString *alternateName_ = nullptr;
  VKArray *list_ = nullptr;
  int32_t number_ = 0;
  uint8_t flag1_ = 0;
  uint8_t flag2_ = 0;
  uint8_t used_ = 0;
  uint8_t field12_ = 0;
};

class MSP_VKFontMetrics : public VKObject {
 public:
  MSP_VKFontMetrics();
  void setFontName(const char *text);
  void setSize(double points) { size_ = points; }
  double size() const { return size_; }
  // 100 for every line; the outputs are left as they are.
  double measureLine(const char16_t *text, int64_t length, double *ascent, double *descent,
                     double *leading) const;
  double measureText(const char16_t *text, int64_t length, double *height,
                     bool leaveOutLeading) const;
  // The line after (start, length): up to the next 13 or the end; false at
  // or past the end.
  static bool nextLine(const char16_t *text, int64_t length, MSP_Range *line);

 protected:
  ~MSP_VKFontMetrics() override;

 private:
  VKString *fontName_ = nullptr;
  double size_ = 12;
};

class MSP_VKInlineStyle : public VKObject {
 public:
  explicit MSP_VKInlineStyle(MSP_Range range) : range_(range) {}
  explicit MSP_VKInlineStyle(const MSP_VKInlineStyle *source);
  MSP_Range range() const { return range_; }
  void setRange(MSP_Range range) { range_ = range; }
  int32_t ordinal() const { return ordinal_; }
  void setOrdinal(int32_t ordinal) { ordinal_ = ordinal; }
  VKObject *object() const { return object_; }
  void setObject(VKObject *object);

 protected:
  ~MSP_VKInlineStyle() override;

 private:
  VKObject *object_ = nullptr;
  MSP_Range range_;
  int32_t ordinal_ = 0;
};

class PubStylename : public VKObject {
 public:
  // Reads one name entry: a 16-bit count n, then n units, or for n <= 0 a
  // 32-bit built-in code naming one of the built-in styles.
  explicit PubStylename(VKByteCursor *stream);
  // "Noname" for codes not listed.
  static const char *builtInName(int32_t code);
  PubText *name() const { return name_; }
  int32_t code() const { return code_; }

 protected:
  ~PubStylename() override;

 private:
  PubText *name_ = nullptr;
  int32_t code_ = 0;
};

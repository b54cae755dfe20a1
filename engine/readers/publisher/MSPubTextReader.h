#pragma once

// The Quill side of the Publisher parser: fonts, style sheets, the text with
// its paragraph and character runs, stories, text boxes and table text.

#include <cstdint>

class VKArray;
class PubText;
class VKByteCursor;
class PubTextBox;
class MSP_VKComponent;
class MSP_VKFont;
class MSP_VKStyle;
class MSP_VKTextStory;
class MSPubReader;

class MSPubTextReader {
 public:
  explicit MSPubTextReader(MSPubReader &reader) : reader_(reader) {}
  ~MSPubTextReader();

  // What the text chunks were read into: the font list, the style-sheet
  // styles, the text and its paragraph and character runs.
  VKArray *fonts() const { return fonts_; }
  VKArray *sheetStyles() const { return sheetStyles_; }
  PubText *text() const { return text_; }
  VKArray *paragraphRuns() const { return paragraphRuns_; }
  VKArray *characterRuns() const { return characterRuns_; }

  void readTextBoxSection();
  // The tables' links to their stories join the text boxes, each only when
  // none of the file's own entries names its story: the file's entries
  // decide which frames a story runs through.
  void addTableTextLinks();
  void readTextAndStyles();
  // "FONT" into the delegate's font list (duplicates kept).
  void readFontChunk();
  // The Contents stream's font-list chunk into the parser's font array.
  void readFontList();
  // One font entry at the stream's position (count 1, never null).
  MSP_VKFont *readFontEntry();
  // "STSH" 0, 1 and 2: named style-sheet styles to the delegate.
  void readStyleSheets();
  void readStyleNames();
  // A copy of the style (count 1), or the base style without one.
  MSP_VKStyle *makeSheetStyle(const MSP_VKStyle *style);
  // One style-sheet block (the stream at its length) into the style.
  void readStyleFields(VKByteCursor *chunk, MSP_VKStyle *style, bool paragraph);
  void readSecondStyleSheet();
  // "TEXT", "STRS", "SYID", "FDPP" and "FDPC", then the stories.
  int32_t readTextChunks();
  // "TEXT" and "STRS" alone: one plain text a story (control units other
  // than tabs and paragraph ends made spaces) to the delegate's plain story
  // list; a story running past the text is cut at its end.
  void readStoryTexts();
  // Sub-blocks of the text and style fields; each answers the bytes its
  // caller counts.
  int32_t readFontIndexBlock(VKByteCursor *chunk, int32_t *fontNumber, bool *found);
  int32_t readFontNumberBlock(VKByteCursor *chunk, int32_t *fontNumber);
  int32_t readColourIndexBlock(VKByteCursor *chunk, int32_t *colourNumber);
  int32_t readListColourBlock(VKByteCursor *chunk, int32_t *colourNumber);
  int32_t readBulletBlock(VKByteCursor *chunk, int32_t *bulletCode, int32_t *numbering);
  // The tab stops of a tab field (count 1) or null; the stream at the field's
  // length.
  VKArray *readTabField(VKByteCursor *chunk);
  void readTabStops(VKByteCursor *chunk, int32_t count, VKArray *tabs);
  // The Unicode character of a symbol-font bullet code.
  static char16_t bulletCharacter(int32_t code);
  // Copies (count 1) of the runs covering [start, start + length), their
  // ranges relative to start and kept within the slice.
  static VKArray *sliceStyleRuns(const VKArray *runs, int64_t start, int64_t length);
  // The same for inline markers; null when none covers the slice.
  static VKArray *sliceInlineRuns(const VKArray *runs, int64_t start, int64_t length);
  // Character runs laid over the paragraph runs.
  void mergeStoryRuns(MSP_VKTextStory *story);
  // The next text box with the key at or after *position (0 without one).
  PubTextBox *findTextBox(int32_t key, int64_t *position) const;
  void readTextBoxEntry();
  // The first box of the page items with that object key; null when none.
  MSP_VKComponent *boxForObjectKey(int32_t key) const;
  // Shares the story's text and runs out among the cells of the
  // component's table; "TCD " of the story's number gives the cell ends.
  void readTableText(MSP_VKComponent *component, MSP_VKTextStory *story, int32_t storyNumber);

 private:
  MSPubReader &reader_;
  VKArray *fonts_ = nullptr;
  VKArray *styleNames_ = nullptr;
  VKArray *sheetStyles_ = nullptr;
  PubText *text_ = nullptr;
  VKArray *paragraphRuns_ = nullptr;
  VKArray *characterRuns_ = nullptr;
  // The bullet size of paragraph blocks carries over from run to run.
  double bulletSize_ = 10;
};

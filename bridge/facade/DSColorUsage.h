#pragma once

// Where a colour facade's swatch is used: the usage marks of its record,
// answered only for a swatch the document lets the user see (an allowed
// colour). Part of its colour facade, which it reaches for the swatch
// record and the document.

class DSColorObject;

class DSColorUsage {
 public:
  explicit DSColorUsage(const DSColorObject &color) : color_(color) {}
  DSColorUsage(const DSColorUsage &) = delete;
  DSColorUsage &operator=(const DSColorUsage &) = delete;

  // A visible, named (or derived) swatch of a known creator, not the None
  // swatch, and used when it is only listed when used. True without a
  // document.
  bool isAllowedColor() const;
  // Used at all: in the document, in text or in a picture.
  bool isUsed() const;
  bool isUsedInText() const;
  bool isUsedInTextOverprint() const;
  bool isUsedInImage() const;
  bool isUsedInDocument() const;
  bool isUsedInFill() const;
  bool isUsedInStroke() const;
  bool isUsedInFillOverprint() const;
  bool isUsedInStrokeOverprint() const;
  bool isUsedInTransparencyBlend() const;
  bool isUsedInDropShadow() const;
  bool isUsedInGradient() const;

 private:
  bool usageBit(int bit) const;

  const DSColorObject &color_;
};

#pragma once

// Text attributes from drawn rules: a thin line or bar under, through or
// below text becomes "Underline" or "StrikeThru" on a character range of the
// frame's story, or the "RuleBelow" settings of a paragraph. The rule object
// itself is left to the caller.

#include <cstdint>

class VKPageItem;
class VKStory;
struct VKPDFContext;
struct VKPDFPageObject;
struct VKPDFTextLine;

// Decoration kinds.
constexpr int32_t kVKPDFDecorationUnderline = 4;
constexpr int32_t kVKPDFDecorationStrikeThrough = 512;

// Decorates the story range [first, end) of the frame's story with the
// rule's colour and tint: strike-through for kind 512, underline for any
// other kind. Character runs that reach over an end of the range are split
// there, the parts outside keeping their attributes. Nothing without a
// finished story with text.
void VKPDFApplyTextDecoration(VKPDFContext *context, VKPageItem *frame, int32_t first, int32_t end,
                              const VKPDFPageObject *rule, int32_t kind);
// The same on the range [first, end) of any story with character runs (a
// table's cell story among them), leaving the finishing to the caller: true
// when a run changed.
bool VKPDFDecorateStoryRange(VKPDFContext *context, VKStory *story, int32_t first, int32_t end,
                             const VKPDFPageObject *rule, int32_t kind);

// Gives the paragraph that holds the line's first character the rule as its
// rule below: 1, or 0 when the story is not ready or no paragraph run holds
// that character.
int32_t VKPDFApplyRuleBelow(VKPDFContext *context, VKPageItem *frame, const VKPDFTextLine *line,
                            const VKPDFPageObject *rule);

// The colour id and tint (0 to 100) a rule is drawn with: its stroke when
// stroked, else its fill, else the document's black at 100.
void VKPDFRuleColor(VKPDFContext *context, const VKPDFPageObject *rule, int32_t *color,
                    double *tint);

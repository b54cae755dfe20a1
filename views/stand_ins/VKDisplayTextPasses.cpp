#include "views/stand_ins/VKDisplayTextPasses.h"

bool VKAppendMarkerText(vkReader::VKDocument *, VKStoryRec *, int32_t, std::u16string &, size_t) { return false; }
bool VKAppendTextVariable(vkReader::VKDocument *, VKStoryRec *, int32_t, std::u16string &, size_t) { return false; }
bool VKAppendSectionMarker(vkReader::VKDocument *, VKStoryRec *, int32_t, std::u16string &, size_t) { return false; }

void VKApplyNestedStylesAndDropCaps(vkReader::VKDocument *, VKStoryRec *, ardix::platform::AttributedString &,
                                    ardix::platform::TextRange, const DVTextAttributesRec &) {}

void VKApplyInlineItems(vkReader::VKDocument *, VKPageItem *, VKStoryRec *, ardix::platform::AttributedString &) {}
void VKApplyTables(vkReader::VKDocument *, VKPageItem *, VKStoryRec *, ardix::platform::AttributedString &) {}
void VKApplyBullets(vkReader::VKDocument *, VKPageItem *, VKStoryRec *, ardix::platform::AttributedString &) {}
void VKApplyColumnBreaks(vkReader::VKDocument *, VKPageItem *, VKStoryRec *, ardix::platform::AttributedString &) {}
void VKApplyFootnoteNumbers(vkReader::VKDocument *, VKPageItem *, VKStoryRec *, ardix::platform::AttributedString &) {}
void VKApplyTextShadow(vkReader::VKDocument *, VKPageItem *, ardix::platform::AttributedString &) {}
void VKApplyFrameFootnotes(vkReader::VKDocument *, VKPageItem *, VKStoryRec *, ardix::platform::AttributedString &) {}

#pragma once

// Stand-ins for the steps of page conversion that come later: tables
// and line decorations. Each does nothing and consumes no objects.

#include <cstdint>

class VKPageItem;
struct VKPDFContext;
struct VKPDFPage;
struct VKPDFPageObject;

// Finds tables drawn with ruling lines and turns them into table objects.
void VKPDFDetectTables(VKPDFContext *context, VKPDFPage *page);
// Underlines and strike-throughs from drawn rules.
void VKPDFApplyLineDecorations(VKPDFContext *context, VKPDFPage *page);
// Moves text frames in front of the graphics drawn among their text.
void VKPDFRaiseTextFrames(VKPDFContext *context, VKPDFPage *page);

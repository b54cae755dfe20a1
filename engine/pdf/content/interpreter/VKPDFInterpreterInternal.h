#pragma once

// Shared between the interpreter's own files; not for the operator families
// of other code.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;

// What a token handler tells the main loop.
enum VKPDFTokenResult : int32_t {
  kVKPDFTokenDone = 0,        // next token
  kVKPDFTokenStop = 1,        // end of this content
  kVKPDFTokenRedispatch = 2,  // the token buffer holds a new token to handle
};

// 1 when the token is a number operand (digits, ".", ",", "-", and a
// leading "+").
bool VKPDFTokenIsOperand(const VKPDFContext *context);

// Names (marked content and producer keys); kVKPDFTokenDone
// or kVKPDFTokenRedispatch when handled, -1 when the name is not one of them.
int32_t VKPDFHandleMarkedContentName(VKPDFContext *context, VKPDFPage *page);
// The inline graphics-state keys; true when handled.
bool VKPDFHandleInlineStateKey(VKPDFContext *context, VKPDFPage *page);
// "/Rect" with the token being it; true when handled.
bool VKPDFHandleRectName(VKPDFContext *context, VKPDFPage *page);
// The rectangle of re (mapped, turned, clipped, added as a path) from the current object's bounds.
void VKPDFAddRectangle(VKPDFContext *context, VKPDFPage *page);
// Narrows the clip to a rectangle of user space, as "re W n" would, leaving
// the current object and path as they were.
void VKPDFClipToRectangle(VKPDFContext *context, VKPDFPage *page, const VKRect &rect);
// Makes the current path list the clip, as "W n" (or "W* n" with evenOdd)
// would.
void VKPDFClipToCurrentPath(VKPDFContext *context, VKPDFPage *page, bool evenOdd);
// q and Q: saves the whole graphics state on the page's stack; restores the
// last saved one (nested 0 also resets the current object).
void VKPDFSaveGraphicsState(VKPDFContext *context, VKPDFPage *page);
void VKPDFRestoreGraphicsState(VKPDFContext *context, VKPDFPage *page, int32_t nested);
// Maps a point through the CTM and then the base matrix.
void VKPDFMapPoint(const VKPDFPage *page, double *x, double *y);

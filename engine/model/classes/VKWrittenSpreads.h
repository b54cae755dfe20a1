#pragma once

// Letting go of what a package writer has written: once a spread's part is
// written, the items drawn on it are needed by no later part, except those
// that show text of a story not yet written (stories are written after the
// spreads and find their frames, and through them their pages) and those
// anchored in text.

struct VKDocumentDataRec;
class VKSpread;

// Drops the spread's items that neither hold text of a story still to write
// nor are anchored in text, keeping every item tree (a group, a container)
// that holds one; the stories written ahead (kVKStoryWrittenAhead) no longer
// name the frames that go. The pages stay: sections, page numbers and the
// document's map refer to them.
void VKReleaseWrittenSpreadItems(VKSpread *spread);

// Drops the document's item lists by kind that the usage scan fills (image
// boxes, lines, text boxes, groups, empty shapes and the like), which only
// reading uses; they would otherwise keep every item alive.
void VKReleaseItemKindLists(VKDocumentDataRec *record);

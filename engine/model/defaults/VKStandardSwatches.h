#pragma once

// The swatches and inks every document has: None, Paper, Black and
// Registration, and the four process inks.

struct VKDocumentDataRec;

// The standard-swatch step (VKAddDefaultSwatches): makes the swatches
// dictionary with the four standard swatches under the
// document's standard swatch ids, named in the user's language. A document
// that has a swatches dictionary keeps it unchanged.
void VKCreateStandardSwatches(VKDocumentDataRec *rec);

// Makes the inks dictionary with the process inks Cyan, Magenta, Yellow and
// Black under the document's process ink ids. A document that has an inks
// dictionary keeps it unchanged.
void VKCreateProcessInks(VKDocumentDataRec *rec);

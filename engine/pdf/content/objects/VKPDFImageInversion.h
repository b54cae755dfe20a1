#pragma once

// Whether an image's samples are read inverted: the invert flag of the
// record, decided from its /Decode array, its colour space and the filters
// whose output is the opposite of PDF's sample values. The rule follows what
// the samples mean rather than which filter compressed them: a gray image is
// the same image whether it was stored raw, with Flate or with LZW, and a
// rule keyed to the filter list inverts some of those and not others; each
// source of inversion is counted once and two of them cancel.

struct VKPDFXObject;

// Sets or clears kVKPDFXObjectInverted; returns the record. With the flag
// clear a gray value of 0 is black, an image mask's 0 paints, a one-ink
// image's 0 is no ink and colour components are read as stored; the flag
// turns each sample v of n bits into 2^n - 1 - v. The DCT filter's Adobe
// marker does not change the samples: as stored, they are what the image
// holds.
VKPDFXObject *VKPDFResolveImageInversion(VKPDFXObject *xobject);

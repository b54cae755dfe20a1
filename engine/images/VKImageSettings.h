#pragma once

// Limits of the image readers: how many pixels a file may declare before
// anything is decoded or allocated for it, and how large a linked file may
// be to be opened at all. Process-wide; a program may change them before it
// reads.

#include <cstdint>

// Width x height of one image (computed in 64 bits); default 2^27, the
// most the platform's decoders hold as RGBA.
int64_t VKImagePixelLimit();
void VKSetImagePixelLimit(int64_t pixels);

// Bytes of one linked or placed file; default 1 GiB.
int64_t VKLinkedFileSizeLimit();
void VKSetLinkedFileSizeLimit(int64_t bytes);

// Whether linked files are opened and probed at all; default on.
bool VKLinkProbingEnabled();
void VKSetLinkProbingEnabled(bool enabled);

// True when both sizes are at least 1 and their product stays within the
// pixel limit.
bool VKImagePixelsFit(int64_t width, int64_t height);

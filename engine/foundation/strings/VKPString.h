#pragma once

// Length-prefixed strings: a length byte (0 ... 255) followed by that many
// bytes, without a terminator.
//
// The readers of such fields (QuarkXPress names and index entries) read the
// text where it stands and leave the record unchanged, so they do not call
// these in-place forms; they serve a caller that owns a writable buffer.

// Copies the length byte and that many bytes.
void VKPStrCopy(unsigned char *destination, const unsigned char *source);
// Turns a length-prefixed string into a 0-terminated one in place: the bytes
// move down one place and a 0 follows them.
void VKPStrToCStr(unsigned char *text);
// Turns a 0-terminated string into a length-prefixed one in place: the bytes
// move up one place and the first byte becomes the length's low 8 bits.
void VKCStrToPStr(char *text);

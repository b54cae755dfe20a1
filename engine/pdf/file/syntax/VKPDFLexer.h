#pragma once

// The PDF lexer: bytes and tokens from the context's 4,096-byte window, which
// holds the next block of the file or of the current decoded stream. Tokens
// land in the context's token buffer, one unit per input byte. Comments are
// not removed: callers skip the line of a token that begins with "%".

#include <cstdint>
#include <initializer_list>

#include "engine/foundation/containers/VKObject.h"

class VKData;
class VKString;
struct VKPDFContext;

// The next byte; CR once the input or the current stream has ended.
uint8_t VKPDFNextChar(VKPDFContext *context);
// The next byte without taking it; -1 when nothing is left.
int32_t VKPDFPeekChar(VKPDFContext *context);
// Copies up to count bytes that VKPDFNextChar would give one by one, from
// the window as it stands, leaving its last byte (whose taking may refill
// the window) to VKPDFNextChar; the number copied, 0 when none can be.
int64_t VKPDFTakeWindowBytes(VKPDFContext *context, uint8_t *destination, int64_t count);
// Copies up to count (above 0) bytes as VKPDFNextChar gives them: what the
// window holds at once, else the one byte whose taking refills it; the
// number copied, 0 when the input is exhausted.
int64_t VKPDFReadWindowBytes(VKPDFContext *context, uint8_t *destination, int64_t count);
// True when no byte is left in the input or the current stream.
bool VKPDFInputExhausted(VKPDFContext *context);
// The byte loop of stream data readers: false, taking nothing, when the
// input is exhausted or reading has stopped (VKPDFReadStopped); otherwise
// the byte VKPDFNextChar gives.
bool VKPDFTakeDataByte(VKPDFContext *context, uint8_t *byte);
// Takes bytes up to and including the next CR, LF (CR LF as one) or NUL;
// CR, or 0 when it stopped at a NUL byte.
int32_t VKPDFSkipLine(VKPDFContext *context);
// After a "%" token: the rest of its line, unless the token ended the line.
void VKPDFSkipComment(VKPDFContext *context);
// Takes CR, LF and TAB, and spaces too when withSpaces is set.
void VKPDFSkipWhiteSpace(VKPDFContext *context, int32_t withSpaces);
// Takes spaces, only when the flag is set.
void VKPDFSkipSpaces(VKPDFContext *context, int32_t flag);
// Reads the next token (at most 1,024 bytes; the rest of a longer one is the
// next token).
void VKPDFNextToken(VKPDFContext *context);
// Skips the value after a key just read; a "%" token skips its line instead.
void VKPDFSkipValue(VKPDFContext *context);
// Skips one value: string, dictionary, array, reference, number or name.
void VKPDFSkipObjectValue(VKPDFContext *context);

// With "(" taken: the string's bytes into the token buffer, decrypted.
void VKPDFReadLiteralString(VKPDFContext *context);
// With "<" taken: the hex string's bytes, decrypted and converted to text.
void VKPDFReadHexString(VKPDFContext *context);
// With "<" taken: the hex string's bytes, neither decrypted nor converted.
void VKPDFScanHexString(VKPDFContext *context);
// A hex string operand whose groups of four digits make one 16-bit unit.
void VKPDFReadStringOperand(VKPDFContext *context);
// A string value as text: literal, hex, a name without its slash, or a
// string given by reference. inside: "(" is already taken; raw: keep line
// ends.
void VKPDFReadTextString(VKPDFContext *context, int32_t inside, int32_t raw);
// A literal or hex string value of any length into a new byte buffer stored
// in *slot (the buffer held there before is released).
void VKPDFReadStringData(VKPDFContext *context, VKData **slot);
// Replaces the string in *slot with the token, unless the token is empty.
void VKPDFTakeTokenString(VKPDFContext *context, VKRef<VKString> *slot);
// The first (up to) count units of the token into codes[0, count); the
// rest 0.
void VKPDFTokenToCodes(VKPDFContext *context, uint16_t *codes, int32_t count);

// 1 when reading must stop: cancelled (asking the progress portal), an error
// code set, or the current stream ended.
int32_t VKPDFAtEnd(VKPDFContext *context);
// The same test without asking the progress portal.
int32_t VKPDFReadStopped(VKPDFContext *context);

// Token tests.
bool VKPDFTokenIs(const VKPDFContext *context, const char *text);
bool VKPDFTokenIsAnyOf(const VKPDFContext *context, std::initializer_list<const char *> texts);
bool VKPDFTokenIsEmpty(const VKPDFContext *context);
bool VKPDFTokenIsNumber(const VKPDFContext *context);
// True when the token begins with "%".
bool VKPDFTokenIsComment(const VKPDFContext *context);
// The token as a real, truncated toward zero and clamped to int64.
int64_t VKPDFTokenToInt64(const VKPDFContext *context);

#pragma once

// Password tests of the standard security handler (ISO 32000-1 Algorithms 2
// to 7; revisions 5 and 6 with SHA-256 and the revision-6 hash). A matching
// test derives the file key into the record.

#include <cstdint>

struct VKPDFEncryption;

// Settles the key length of the file key: 40 bits for revision 2, 256 for
// revisions 5 and 6; for revisions 3 and 4 /Length when it is a multiple of 8
// from 40 to 128, else 128 with /AESV2, else 40. 0, or -9 for a /Length
// outside 40 ... 128.
// An absent /Length takes the length its method implies, as PDF defines it
// (40 bits for RC4); a /Length outside 40 ... 128 names no RC4 or AES-128
// key that could be made, so the file is refused with the encryption error
// rather than read with a key that decrypts nothing.
int32_t VKPDFResolveKeyLength(VKPDFEncryption *encryption);
// kVKPDFUserPassword when password (zero-terminated) is the user password,
// deriving the key when none is stored yet; else 0. Revision 6 and above:
// the flags of VKPDFCheckPasswordR6.
int32_t VKPDFCheckUserPassword(VKPDFEncryption *encryption, const char *password);
// kVKPDFOwnerPassword when password is the owner password (the key is
// derived through it); else 0. Revision 6 and above: as above.
int32_t VKPDFCheckOwnerPassword(VKPDFEncryption *encryption, const char *password);
// kVKPDFUserPassword and/or kVKPDFOwnerPassword; stores the key. An empty
// password that matches only the owner hash gives 0.
int32_t VKPDFCheckPasswordR6(VKPDFEncryption *encryption, const char *password);

#pragma once

// Reading PDF colour-space values into VKPDFColorSpace records: device and
// CIE names, Separation, DeviceN (with attributes and colourants), Indexed
// (with its lookup table), ICCBased (with its profile) and Pattern spaces.
// Readers never fail: a value that cannot be read leaves the record as it
// was; reading a second value into the same record adds to it.
//
// The readers taking a reference follow the callback form of
// VKPDFForEachReference: with a reference they visit the object and come
// back; with null they read at the current token.

#include <cstdint>

struct VKPDFContext;
struct VKPDFColorSpace;
struct VKPDFObjectRef;

// The colour-space value after the current token: a name, an array, a
// reference or a dictionary of /CS entries.
void VKPDFReadColorSpace(VKPDFContext *context, VKPDFColorSpace *space);
// The array form (just after its "["), or a referenced object holding an
// array, a name or a dictionary of colour-space attributes.
void VKPDFReadColorSpaceObject(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space);
// Classifies the device or CIE name at the current token. A Separation or
// DeviceN space keeps its family; the name's family goes to innerFamily.
void VKPDFReadColorSpaceFamily(VKPDFContext *context, VKPDFColorSpace *space);
// A device or CIE space given by its name (without slash): "DeviceRGB",
// "DeviceCMYK", "DeviceGray" and their short and calibrated forms; false,
// and the space unchanged, for any other name.
bool VKPDFColorSpaceFromName(const char *name, VKPDFColorSpace *space);
// A CalGray, CalRGB, CalCMYK or Lab dictionary.
void VKPDFReadCIEParameters(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space);
// A DeviceN attributes dictionary or a /Colorants dictionary: each known
// colourant gets the spot mark and its own colour space.
void VKPDFReadColorants(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space);
// An ICC profile stream: /N, /Alternate and the profile itself.
void VKPDFReadICCProfile(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space);
// An Indexed lookup stream.
void VKPDFReadIndexedLookup(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space);

// Callbacks for VKPDFForEachReference whose data is the VKPDFColorSpace.
void VKPDFReadColorSpaceObjectCallback(VKPDFContext *context, VKPDFObjectRef *ref, void *space);
void VKPDFReadColorantsCallback(VKPDFContext *context, VKPDFObjectRef *ref, void *space);

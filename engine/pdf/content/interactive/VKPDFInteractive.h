#pragma once

// Readers of a PDF's interactive parts: the annotations of each page, the
// actions and destinations they lead to, the named destinations of the name
// trees, the outline, the AcroForm's fields, and the appearance streams of
// annotations, drawn into the page's object list. Actions are recorded as
// data only: nothing is ever run, opened or fetched.

#include <cstdint>

#include "engine/pdf/content/interactive/VKPDFInteractiveRecords.h"

class VKData;
struct VKPDFContext;
struct VKPDFObjectRef;
struct VKPDFPage;

// ---- Annotations

// The import options that gate reading: true when any of them is on.
bool VKPDFAnyAnnotationOption(const VKPDFContext *context);
// The start values of a record: colorCount 3, opacity 1, borderWidth 1,
// structParent -1, isMap -1, everything else 0.
void VKPDFAnnotationInit(VKPDFAnnotation *annotation);
// A page's /Annots value, right after the key: references are appended to
// *refs; dictionaries written inline are read into the annotation list, or,
// with readInline 0 (the page tree, before the page is read), stand as one
// reference with object number 0 that VKPDFReadPageAnnotations reads from
// the page dictionary later.
void VKPDFReadAnnotsValue(VKPDFContext *context, VKData **refs, int32_t readInline = 1);
// One entry of a page's annotation reference list: a dictionary, or an
// array of references, read into the annotation list. Object number 0: the
// inline annotations of the page being read.
void VKPDFReadPageAnnotations(VKPDFContext *context, VKPDFObjectRef *ref);
// Reader callback: fills the VKPDFAnnotation at data from the object (null:
// the inline dictionary at the token).
void VKPDFReadAnnotation(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// Moves the record into the page's list unless one with the same object
// number (not 0) is there.
void VKPDFAddAnnotation(VKPDFContext *context, VKPDFAnnotation *annotation);
// The page's annotation list (null when none was made) and its release.
std::vector<VKPDFAnnotation> *VKPDFAnnotationList(VKPDFContext *context);
void VKPDFFreeAnnotationList(VKPDFContext *context);
// The first annotation of the list with that object number; null for 0.
VKPDFAnnotation *VKPDFFindAnnotation(VKPDFContext *context, int32_t objectNumber);
void VKPDFReadBorderStyle(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
void VKPDFReadAppearanceCharacteristics(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
void VKPDFReadBorderArray(VKPDFContext *context, VKPDFAnnotation *annotation);
// A file specification's file name (VKPDFReadFileSpec); the value
// follows the key just read.
std::u16string VKPDFReadFileSpecificationName(VKPDFContext *context);

// ---- Actions and destinations

// The destination value after the key just read: an array, a name or
// string, a reference, or a (name) reference pair of a name tree.
void VKPDFReadDestination(VKPDFContext *context, VKPDFDestination *destination);
// Reader callback: an action dictionary into the action fields of the
// VKPDFAnnotation at data.
void VKPDFReadAction(VKPDFContext *context, VKPDFObjectRef *ref, void *data);

// ---- Name trees and named destinations

// Reads a name tree node; it is also the /Dests reader (VKPDFReadDests).
void VKPDFReadNameTreeNode(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// Appends a destination that has a name, a page object or a page number.
void VKPDFAddDestination(VKPDFContext *context, const VKPDFDestination &destination);
void VKPDFReadNameDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// Reads the catalog's /Names given by reference.
void VKPDFReadPendingNames(VKPDFContext *context);
// 1 when the annotation's destination has a page after the call: a named
// destination of the same name or page object is copied in
// (VKPDFResolveNamedDestination).
int32_t VKPDFResolveAnnotationDestination(VKPDFContext *context, VKPDFAnnotation *annotation);
// The destination list (null when none was made).
const std::vector<VKPDFDestination> *VKPDFDestinationList(VKPDFContext *context);

// ---- Outlines

// Reads the outline, then the pending name dictionaries, when hyperlinks or
// bookmarks are imported.
void VKPDFReadOutlinesAndNames(VKPDFContext *context);
void VKPDFReadOutlines(VKPDFContext *context);
void VKPDFReadOutlineItem(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
void VKPDFStoreOutlineItem(VKPDFContext *context, const VKPDFOutlineItem &item);
void VKPDFReadLinkedOutlineItems(VKPDFContext *context);
// Numbers item and what its /First and /Next links reach, in pre-order.
void VKPDFNumberOutlineItems(VKPDFContext *context, VKPDFOutlineItem *parent,
                             VKPDFOutlineItem *item, int32_t depth);
VKPDFOutlineItem *VKPDFFindOutlineItem(VKPDFContext *context, int32_t objectNumber);
VKPDFOutlineItem *VKPDFOutlineParent(VKPDFContext *context, const VKPDFOutlineItem *item);
// 1 when the item got (or had) a page.
int32_t VKPDFResolveOutlineDestination(VKPDFContext *context, VKPDFOutlineItem *item);
// The stored outline items in storage order (null when none).
const std::vector<VKPDFOutlineItem> *VKPDFOutlineItems(VKPDFContext *context);

// ---- Interactive forms

// Reads the AcroForm references of the catalog when forms are imported.
void VKPDFReadAcroForms(VKPDFContext *context);
// One AcroForm dictionary (null: inline at the token).
void VKPDFReadAcroForm(VKPDFContext *context, VKPDFObjectRef *ref);
void VKPDFReadFormField(VKPDFContext *context, VKPDFObjectRef *ref);
// A /Fields value (of the form or of a form action): each reference names a
// field or an array of fields, each read with VKPDFReadFormField; the read
// position is restored.
void VKPDFReadFieldList(VKPDFContext *context);
void VKPDFAddFormField(VKPDFContext *context, VKPDFAnnotation *field);
int32_t VKPDFHasFormField(VKPDFContext *context, const VKPDFAnnotation *field);
// Copies the reference into the annotation and lets it inherit from the
// field whose /Kids name it.
void VKPDFInheritFieldValues(VKPDFContext *context, const VKPDFObjectRef *ref,
                             VKPDFAnnotation *annotation);
const VKPDFAnnotation *VKPDFFindParentField(VKPDFContext *context,
                                            const VKPDFAnnotation *annotation);
// The form fields read, in reading order, for the checks of the form
// reader (the conversion finds a widget's field through its parent).
const std::vector<VKPDFAnnotation> *VKPDFFormFields(VKPDFContext *context);
void VKPDFFreeFieldList(VKPDFContext *context);

// ---- Appearances

// Reader callback: /AP into the VKPDFAnnotation at data.
void VKPDFReadAppearanceDictionary(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// Reads the forms of the appearance states once.
void VKPDFPrepareAppearanceStates(VKPDFContext *context, VKPDFPage *page,
                                  VKPDFAnnotation *annotation);
// Draws the annotation's appearance states into the page's object list
// between a record of kind 32787 and one of kind 32788, around a frame of
// kind 8192. The page's content must have been read (its reading record
// kept). The appearance conversion (VKPDFConvertAnnotationAppearance).
void VKPDFDrawAnnotationAppearance(VKPDFContext *context, VKPDFPage *page,
                                   VKPDFAnnotation *annotation);
// Draws what the page's form fields, links, polygons and polylines show
// into the page's object list as page content, each between a record of
// kind 32787 and one of kind 32788, unless hidden (/F): the normal
// appearance, in the state /AS names; for a text or combo field whose
// appearance draws no text, its value with its default appearance; for a
// field, link or polygon without appearance, the box (/MK), border or lines
// a viewer draws in its colours. Called once the page's content and annotations are read.
void VKPDFDrawShownAnnotations(VKPDFContext *context, VKPDFPage *page);

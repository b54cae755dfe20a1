#pragma once

// The base of every facade object: the model object id it stands for, a type
// code, free notes text, and the title and used flag each kind answers for
// itself. Facades are reference-counted engine objects (VKObject); they
// borrow the engine document and never report errors: missing engine data
// gives a neutral answer (-1 for numbers and sizes, 0 or false for codes and
// flags, an empty optional or "" for texts, the zero rectangle for geometry).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKCGRect.h"

class VKPageItem;
struct VKDocumentDataRec;

// Type codes; 7 and 8 are not used.
enum DSObjectType : int32_t {
  DSObjectTypePage = 0,
  DSObjectTypeSpread = 1,
  DSObjectTypeImageBox = 2,
  DSObjectTypeFont = 3,
  DSObjectTypeColor = 4,
  DSObjectTypeStory = 5,
  DSObjectTypeTextBox = 6,
  DSObjectTypeDocument = 9,
  DSObjectTypePrintInfo = 10,
  DSObjectTypePDFInfo = 11,
  DSObjectTypeLine = 12,
  DSObjectTypeUnset = 13,
};

class DSObject : public VKObject {
 public:
  // Type 13 (unset), id 0, notes "".
  DSObject();
  // The same with the given model object id.
  explicit DSObject(uint32_t objectId);

  uint32_t objectId() const { return objectId_; }
  void setObjectId(uint32_t objectId) { objectId_ = objectId; }
  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  uint32_t getId() const { return objectId(); }
  int32_t getObjectType() const { return type(); }

  const std::string &notes() const { return notes_; }
  void setNotes(const std::string &notes) { notes_ = notes; }

  virtual std::optional<std::string> title() const = 0;
  virtual bool isUsed() const = 0;

  // Null in the base; the element facades answer their document and
  // neighbours.
  virtual DSObject *document() { return nullptr; }
  virtual DSObject *previousObject() { return nullptr; }
  virtual DSObject *nextObject() { return nullptr; }

  // The frame of a page item for the box facades: the zero rectangle when
  // either argument is null; for a master item (record flag bit 30) the
  // rectangle master-page drawing gave it on a document page, or the zero
  // rectangle when that was never set; otherwise its rectangle in
  // document-view coordinates.
  static VKCGRect frameFor(const VKPageItem *item, const VKDocumentDataRec *record);

 protected:
  ~DSObject() override = default;

 private:
  uint32_t objectId_ = 0;
  int32_t type_ = DSObjectTypeUnset;
  std::string notes_;
};

// The facades that stand for page items (image boxes, pages, text boxes,
// lines).
class DSBoxObject {
 public:
  virtual VKCGRect frame() const = 0;

 protected:
  ~DSBoxObject() = default;
};

// The facades that stand for files (image boxes, fonts).
class DSFileObject {
 public:
  virtual std::optional<std::string> fileName() const = 0;
  virtual bool fileExists() const = 0;
  virtual bool setURL(const std::string &url) = 0;

 protected:
  ~DSFileObject() = default;
};

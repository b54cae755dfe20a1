#pragma once

// The paragraph and character style facades: a style of the document by id,
// looked up in its style group at each call. They keep the unset type code.

#include <memory>

#include "bridge/facade/DSDocumentObject.h"

class VKStyle;

class DSStyleObject : public DSObject {
 public:
  std::optional<std::string> title() const override;
  bool isUsed() const override { return false; }
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }
  DSObject *parent() const { return nullptr; }

  // The style stored under the id in its group; null without one.
  VKStyle *vkStyleRec() const;
  // Its name; none when missing or empty.
  std::optional<std::string> name() const;

 protected:
  DSStyleObject(uint32_t id, DSDocumentObject *document, bool paragraph);
  ~DSStyleObject() override = default;

 private:
  std::shared_ptr<DSDocumentLink> link_;
  bool paragraph_ = false;
};

class DSParaStyleObject : public DSStyleObject {
 public:
  static VKRef<DSParaStyleObject> create(uint32_t id, DSDocumentObject *document) {
    return VKRef<DSParaStyleObject>::adopt(new DSParaStyleObject(id, document));
  }

 protected:
  DSParaStyleObject(uint32_t id, DSDocumentObject *document) : DSStyleObject(id, document, true) {}
  ~DSParaStyleObject() override = default;
};

class DSCharStyleObject : public DSStyleObject {
 public:
  static VKRef<DSCharStyleObject> create(uint32_t id, DSDocumentObject *document) {
    return VKRef<DSCharStyleObject>::adopt(new DSCharStyleObject(id, document));
  }

 protected:
  DSCharStyleObject(uint32_t id, DSDocumentObject *document) : DSStyleObject(id, document, false) {}
  ~DSCharStyleObject() override = default;
};

#pragma once

#include <QString>
#include <QVariant>

namespace corvandel {

// A record the component panel edits through an object list: the owner's own data classes
// answer these two requests by field name.
class TmoxDataObject {
 public:
  virtual ~TmoxDataObject() = default;
  virtual QVariant GetFieldValue(const QString& fieldName) const = 0;
  virtual void SetFieldValue(const QString& fieldName, const QVariant& value) = 0;
};

}  // namespace corvandel

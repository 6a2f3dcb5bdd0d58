#pragma once

#include "controls/MVV.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace corvandel {

class TmoxDataObject;

// An ordered list of data objects (not owned) that one dialog edits together: a field reads as
// one combined value, and a stored value goes to every object.
class TmoxObjectList {
 public:
  virtual ~TmoxObjectList() = default;

  void Add(TmoxDataObject* object) { FObjects.push_back(object); }
  void Clear() { FObjects.clear(); }
  int Count() const { return static_cast<int>(FObjects.size()); }
  TmoxDataObject* Items(int index) const { return FObjects.at(static_cast<std::size_t>(index)); }

  // The first object's value; with several objects Multi is set, and when a value differs Differ
  // is set and the value becomes an empty text. No objects give an empty text.
  virtual MVV GetFieldValue(const QString& fieldName) const;
  // Sets the field on every object in order; an empty text over differing values writes nothing,
  // so that a field left empty keeps each object's own value.
  virtual void SetFieldValue(const QString& fieldName, const QVariant& value);

 private:
  std::vector<TmoxDataObject*> FObjects;
};

}  // namespace corvandel

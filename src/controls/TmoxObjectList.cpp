/*
 * Combines one field across the listed data objects when reading and spreads a value to all of
 * them when writing. SetFieldValue reads through GetFieldValue first, so that an empty text can
 * leave differing values untouched.
 */
#include "controls/TmoxObjectList.h"

#include "controls/TmoxDataObject.h"

namespace corvandel {

MVV TmoxObjectList::GetFieldValue(const QString& fieldName) const {
  MVV result;
  result.Value = QString();
  if (FObjects.empty()) return result;
  result.Value = FObjects.front()->GetFieldValue(fieldName);
  // Multi is set only when a second object exists. Each later object is compared with the first
  // value, and the first mismatch clears the value and ends the loop.
  for (std::size_t i = 1; i < FObjects.size(); ++i) {
    result.Multi = true;
    if (FObjects[i]->GetFieldValue(fieldName) != result.Value) {
      result.Differ = true;
      result.Value = QString();
      break;
    }
  }
  return result;
}

void TmoxObjectList::SetFieldValue(const QString& fieldName, const QVariant& value) {
  const bool emptyText = value.typeId() == QMetaType::QString && value.toString().isEmpty();
  if (emptyText) {
    const MVV current = GetFieldValue(fieldName);
    // An empty text over a single object, or over objects that agree, is still written.
    if (current.Multi && current.Differ) return;
  }
  for (TmoxDataObject* object : FObjects)
    object->SetFieldValue(fieldName, value);
}

}  // namespace corvandel

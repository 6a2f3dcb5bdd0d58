#pragma once

#include <QVariant>

namespace corvandel {

// The combined value of one field over the objects of an object list.
struct MVV {
  // Several objects share the field.
  bool Multi = false;
  // Their values differ (the value is then an empty text).
  bool Differ = false;
  QVariant Value;
};

}  // namespace corvandel

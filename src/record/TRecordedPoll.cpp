/*
 * Maps each command kind to its event name, and to "command" for a value outside the enumerators.
 */
#include "record/TRecordedPoll.h"

namespace corvandel {

const char* CommandKindName(TCommandKind kind) {
  switch (kind) {
    case TCommandKind::Removal:
      return "removal";
    case TCommandKind::RunwayClosure:
      return "runway-closure";
    case TCommandKind::Message:
      return "message";
    case TCommandKind::Answer:
      return "answer";
  }
  return "command";
}

}  // namespace corvandel

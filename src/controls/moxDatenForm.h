#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace corvandel {

// The kind of record form the owner should open for "new" or "edit"; the lookup controls only
// pass it on.
enum moxDatenForm : std::uint8_t {
  dfNone = 0,
  dfBetreiber,
  dfAdresse,
  dfKontakt,
  dfBezirk,
  dfFilm,
  dfOrt,
  dfTheater,
  dfKonzern,
};

// The new/edit request of the lookup controls: the owner opens the form, and leaves the key of the
// new or edited record in id (or -1 / the old key when nothing was stored).
using TmoxNewEditEvent = std::function<void(QObject* sender, moxDatenForm newForm, std::int32_t& id,
                                            bool newFlag, const QString& caption)>;

}  // namespace corvandel

#pragma once

class QWidget;

namespace zel::gallery {

// The linked actors of an event: a filled block beside its loading, failed
// and unsupported states.
QWidget *linkedActorsPage();
// The actor picker searching a contacts form by a field's value, one result
// already linked; beside it the stream picker with one stream joined.
QWidget *actorPickersPage();

} // namespace zel::gallery

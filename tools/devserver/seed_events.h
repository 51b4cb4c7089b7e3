#pragma once

#include <QtGlobal>

class QString;

namespace zeldev {

class DevStore;

// Events of the event screen in "ws-acme": signing in sequential stages (the
// second signer waits), signing with an executor and seven files, a frozen
// event, one with 150 files and one with only a smart form. The description
// of every markup element is the markup tour's ("acme-markup-tour").
void seedEventScreenDemo(DevStore &store, const QString &filesDir, qint64 now);

} // namespace zeldev

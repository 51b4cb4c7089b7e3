#pragma once

#include <QByteArray>
#include <QString>

namespace zel {

// A globally unique, time-ordered identifier of 12 bytes (seconds since the
// epoch, machine, process, counter) in its 20-character base32hex text form.
QString newXid();
// The text form of 12 raw bytes (exposed for tests).
QString xidText(const QByteArray &raw);

} // namespace zel

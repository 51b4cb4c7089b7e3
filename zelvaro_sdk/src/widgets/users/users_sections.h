#pragma once

#include "models/zel_user.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace zel {

// The records of a people list under their first letter. Keys order by UTF-16
// code units (QString's own order): A to Z, then "_" (everything that is not
// one letter), then the letters beyond ASCII.
using UsersSections = QMap<QString, QList<ZelUser>>;

// The section of a nick: its first user-perceived character upper-cased
// without locale when that is exactly one letter, else "_".
QString usersSectionKey(const QString &nick);

// Groups the delivered records in their delivered order, leaving out the
// signed-in user, every type but "user" and "group", and the excluded ids.
UsersSections groupUsers(const QList<ZelUser> &users, std::optional<qint64> signedInUserId,
                         const QSet<qint64> &excludedIds);

// The sections' records in key order, one list.
QList<ZelUser> flattenSections(const UsersSections &sections);

} // namespace zel

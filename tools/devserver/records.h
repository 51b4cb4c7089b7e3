#pragma once

#include "dev_store.h"

#include <QSqlQuery>
#include <QStringList>

namespace zeldev {

// Builders of the records as the service sends them.
Json userRecord(DevStore &store, qint64 userId);
Json accessList(DevStore &store, const QString &actorId);
Json privsOf(DevStore &store, const QString &actorId, qint64 userId);
// Reads one actor row and embeds what the "with" list names, as seen by viewer.
Json actorRecord(DevStore &store, const QString &actorId, qint64 viewerId, const Json &with);
Json reactionRecord(DevStore &store, const QString &reactionId, const Json &with, int depth = 0);
Json attachmentRecord(QSqlQuery &row); // columns: id,title,type,size,bucket,file_name,created_at
Json attachmentById(DevStore &store, qint64 id);
QString attachmentColumns();
bool withHas(const Json &with, const char *name);
QList<qint64> actorUserIds(DevStore &store, const QString &actorId);

} // namespace zeldev

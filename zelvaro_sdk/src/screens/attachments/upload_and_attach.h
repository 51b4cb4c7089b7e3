#pragma once

#include "models/attachment.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace zel {

// Uploads a local file to the workspace and attaches it to the actor. Reports
// "attachment_upload" either way (on failure with the stage that failed,
// "upload" or "attach", and the server's reason, else "client"); the new
// attachment, or none. A file uploaded but not attached stays uploaded.
QCoro::Task<std::optional<Attachment>> uploadAndAttach(QString workspaceId, QString actorId,
                                                       QString filePath);

} // namespace zel

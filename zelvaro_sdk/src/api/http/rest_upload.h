#pragma once

#include "models/attachment.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

// File upload to the workspace's storage: the stored file's record.
class RestUpload
{
public:
    QCoro::Task<Attachment> uploadFile(QString accId, QString filePath);
};

} // namespace zel

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

namespace zel {

// File upload to the workspace's storage. The reply is the stored file's
// record as JSON until the attachment record reads it.
class RestUpload
{
public:
    QCoro::Task<nlohmann::ordered_json> uploadFile(QString accId, QString filePath);
};

} // namespace zel

/*
 * Sends a file as one multipart request and builds an Attachment from the JSON reply; an exception
 * reaches the awaiting caller.
 */
#include "api/http/rest_upload.h"

#include "api/http/api_client.h"

namespace zel {

QCoro::Task<Attachment> RestUpload::uploadFile(QString accId, QString filePath)
{
    auto task = ApiClient::instance().multipartRequest(std::move(accId), std::move(filePath));
    const nlohmann::ordered_json reply = co_await std::move(task);
    co_return Attachment::fromJson(reply);
}

} // namespace zel

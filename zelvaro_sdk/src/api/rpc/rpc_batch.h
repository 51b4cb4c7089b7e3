#pragma once

#include "api/rpc/api_config.h"
#include "models/zel_selected_workspace.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace zel {

// The reply of the start-up batch.
struct RpcBatchInit
{
    ApiConfig config;
    QList<SystemForm> systemForms;
};

// Loads one page (offset, limit) of system forms as JSON objects.
using SystemFormPageLoader = std::function<QCoro::Task<QList<Json>>(qint64 offset, qint64 limit)>;

// The forms given, completed page by page until forms titled "Events" and
// "Streams" are known (at most 10 pages of 100; a short page ends it). A form
// already known keeps its place and value.
QCoro::Task<QList<SystemForm>> fillSystemForms(QList<SystemForm> forms,
                                               SystemFormPageLoader loader);
// The same, but a failure keeps the given list: it is logged, and reported
// when the list lacks "Events".
QCoro::Task<QList<SystemForm>> completeSystemFormsVia(QList<SystemForm> forms,
                                                      SystemFormPageLoader loader);

// The one call that opens a workspace, and the completion of its system forms.
class RpcBatch
{
public:
    QCoro::Task<RpcBatchInit> init(QString accId);
    QCoro::Task<QList<SystemForm>> completeSystemForms(QString accId, QList<SystemForm> forms);
};

} // namespace zel

#pragma once

#include "models/json_read.h"
#include "models/zel_actor_ref.h"
#include "models/zel_form.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zel {

// Lenient readers of search replies: they never fail on shape.
QList<ZelActorRef> parseActorRefs(const Json &result);
QList<ZelForm> parseForms(const Json &result);
QList<ZelFormField> parseFormFields(const Json &result);
// {"$or": [{field: query}, …]} with the query trimmed.
Json buildFieldsQueryData(const QStringList &fields, const QString &query);

// Pages of 100 from offset 0 until a short page, at most 10 pages.
using PageLoader = std::function<QCoro::Task<QList<Json>>(qint64 offset, qint64 limit)>;
QCoro::Task<QList<Json>> fetchAllPages(PageLoader loader);

// The searches of the pickers and the AI console's history.
class RpcActorSearch
{
public:
    QCoro::Task<QList<ZelActorRef>> aiConversations(QString accId, qint64 formId, qint64 ownerId);
    QCoro::Task<QList<ZelActorRef>> listByForm(QString accId, qint64 formId);
    QCoro::Task<QList<ZelActorRef>> searchByTitle(QString accId, qint64 formId, qint64 offset,
                                                  QString query);
    QCoro::Task<QList<ZelActorRef>> searchByFields(QString accId, QStringList fields, qint64 formId,
                                                   qint64 offset, QString query);
    QCoro::Task<QList<ZelForm>> forms(QString accId);
    QCoro::Task<QList<ZelFormField>> formFields(QString accId, qint64 formId);
};

// The actor picker's searches, bound to one workspace.
class RpcActorPickerSource
{
public:
    explicit RpcActorPickerSource(QString accId)
        : m_accId(std::move(accId))
    {}
    const QString &accId() const { return m_accId; }

    QCoro::Task<QList<ZelForm>> forms();
    QCoro::Task<QList<ZelFormField>> formFields(qint64 formId);
    QCoro::Task<QList<ZelActorRef>> searchByFields(qint64 formId, QStringList fields, QString query,
                                                   qint64 offset);
    QCoro::Task<QList<ZelActorRef>> searchByTitle(qint64 formId, QString query, qint64 offset);

private:
    QString m_accId;
};

} // namespace zel

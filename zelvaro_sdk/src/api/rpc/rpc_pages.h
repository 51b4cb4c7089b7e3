#pragma once

#include "api/http/request_factory.h"
#include "api/http/url_path.h"
#include "models/json_read.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace zel {

class Clock;

// Where a page call comes from.
struct SmartFormContext
{
    std::optional<QString> appId;       // the script's actor
    std::optional<QString> actorId;     // the actor the form runs on
    std::optional<QString> rootActorId; // the event or chat that holds it

    // {"appId", "rootActorId", "actorId"}, absent values as null.
    Json toJson() const;
};

// The reply of "page/get" and "page/send". data keeps the server's key order
// and tells integers from doubles (7.0 stays 7.0): the form package reads both.
struct RpcPagesRes
{
    qint64 code = 0;
    Json data = Json::object();

    static RpcPagesRes fromJson(const Json &result);
};

// The reply of "page/config/get".
struct RpcPageConfig
{
    QString style;

    static RpcPageConfig fromJson(const Json &result);
};

// The reply of "application/get".
struct SmartFormScript
{
    QString id;
    QString accId;
    QString ref;
    QString title;
    bool sharedWithAnyone = false;

    // accId: the workspace of the call, for a reply without its own.
    static SmartFormScript fromJson(const Json &result, const QString &accId);
};

// The page name: the text before the first "?".
QString pageName(const QString &page);
// The page's own query parameters, then each entry of query with its value as
// text (null stays null), replacing one of the same name; an object of texts.
Json buildPageQuery(const QString &page, const Json &query);
// The entries of a page query whose value is present, each as text.
QueryItems stringQuery(const Json &query);
// The one header "vexmora-context": Base64 of the context's JSON text.
HttpHeaders pageContextHeaders(const SmartFormContext &context);

// Smart pages and scripts. Every operation falls back to its REST twin;
// scripts and page configurations are cached for 60 s process-wide.
class RpcPages
{
public:
    QCoro::Task<RpcPagesRes> pageGet(SmartFormContext context, QString page, Json query,
                                     QString ref, QString accId);
    QCoro::Task<RpcPagesRes> pageSend(SmartFormContext context, Json data, QString page, Json query,
                                      QString ref, QString accId);
    QCoro::Task<SmartFormScript> scriptGet(QString accId, QString actorId);
    QCoro::Task<RpcPageConfig> pageConfigGet(QString ref, QString accId);

    // The caches' clock, and empty caches (tests).
    static void resetCachesForTest(Clock *clock);
};

} // namespace zel

/*
 * Fetches smart pages, their configuration and scripts by preparing each request twice, as an RPC
 * call and as a REST call, and handing both to RestFallback. Page calls split the page text into a
 * name and a query, merge that query with the caller's and go uncached through pageCall. Scripts
 * and configurations go through the process-wide caches, which are given a loader that makes the
 * call. Both routes end in the same fromJson, so each REST lambda must return JSON shaped like the
 * RPC result.
 */
#include "api/rpc/rpc_pages.h"

#include "api/http/api_client.h"
#include "api/http/rest_fallback.h"
#include "api/rpc/rpc_call.h"
#include "utils/single_flight_cache.h"

#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace zel {

namespace {

const QString kEnv = QStringLiteral("production");

// The caches are held through unique_ptr so that resetCachesForTest can move-assign the whole
// struct, which destroys both old caches with their contents.
struct Caches
{
    std::unique_ptr<SingleFlightCache<QString, SmartFormScript>> scripts;
    std::unique_ptr<SingleFlightCache<QString, RpcPageConfig>> configs;

    explicit Caches(Clock *clock)
        : scripts(std::make_unique<SingleFlightCache<QString, SmartFormScript>>(clock))
        , configs(std::make_unique<SingleFlightCache<QString, RpcPageConfig>>(clock))
    {}
};

Caches &caches()
{
    // Created on first use and never deleted, so the caches stay valid even for code that runs
    // during static destruction.
    static auto *held = new Caches(&Clock::system());
    return *held;
}

Json textValue(const Json &value)
{
    // Null must survive as null: the RPC query carries it, and stringQuery later recognises it and
    // leaves the entry out of the REST query.
    if (value.is_null())
        return value;
    return js(jr::textOf(value));
}

QString pagePath(const QString &accId, const QString &ref, const QString &name)
{
    QString path = QLatin1String("/pages/") + encodePathSegment(accId) + u'/' +
                   encodePathSegment(ref) + u'/' + kEnv;
    // A null name leaves the last segment off, which is how pageConfigGet gets its path: "w1" and
    // "shop" give "/pages/w1/shop/production", and the name "form" adds "/form".
    if (!name.isNull())
        path += u'/' + encodePathSegments(name);
    return path;
}

Json pageParams(Json base, const QString &accId, const QString &ref, const QString &name,
                const Json &pageQuery, const SmartFormContext &context)
{
    // The fixed keys are written after the base, so a form field called "accId" or "query" is
    // replaced by the call's own value. A base that is not an object counts as empty.
    Json params = base.is_object() ? std::move(base) : Json::object();
    params["accId"] = js(accId);
    params["ref"] = js(ref);
    params["envTitle"] = js(kEnv);
    params["page"] = js(name);
    params["query"] = pageQuery;
    params["context"] = context.toJson();
    return params;
}

QCoro::Task<RpcPagesRes> pageCall(QString method, Json params, RestFallback::RestCall rest)
{
    RestFallback::RpcCall rpc = rpcCallFor(method, std::move(params));
    auto task = RestFallback::instance().call(method, std::move(rpc), std::move(rest));
    const Json result = co_await std::move(task);
    co_return RpcPagesRes::fromJson(result);
}

} // namespace

Json SmartFormContext::toJson() const
{
    auto value = [](const std::optional<QString> &v) { return v ? js(*v) : Json(); };
    return Json{
        {"appId", value(appId)}, {"rootActorId", value(rootActorId)}, {"actorId", value(actorId)}};
}

RpcPagesRes RpcPagesRes::fromJson(const Json &result)
{
    static constexpr const char *model = "RpcPagesRes";
    RpcPagesRes res;
    res.code = jr::strictInt(result, "code", 0, model);
    if (const Json *data = jr::strictObject(result, "data", model))
        res.data = *data;
    return res;
}

RpcPageConfig RpcPageConfig::fromJson(const Json &result)
{
    return RpcPageConfig{jr::strictText(result, "style", {}, "RpcPageConfig")};
}

SmartFormScript SmartFormScript::fromJson(const Json &result, const QString &accId)
{
    SmartFormScript script;
    script.id = jr::textForm(result, "id");
    script.accId = jr::textForm(result, "accId");
    if (script.accId.isEmpty())
        script.accId = accId;
    script.ref = jr::textForm(result, "ref");
    script.title = jr::textForm(result, "title");
    const Json *data = jr::find(result, "data");
    const Json *shared = data && data->is_object() ? jr::find(*data, "sharedWith") : nullptr;
    // Only the first entry counts: [{"value":"anyone"}] gives true, while an "anyone" in a later
    // entry does not. The emptiness test must come before front(), which is undefined on an empty
    // array.
    if (shared && shared->is_array() && !shared->empty() && shared->front().is_object()) {
        const Json *value = jr::find(shared->front(), "value");
        script.sharedWithAnyone = value && value->is_string() && *value == "anyone";
    }
    return script;
}

QString pageName(const QString &page)
{
    const qsizetype mark = page.indexOf(u'?');
    return mark < 0 ? page : page.left(mark);
}

Json buildPageQuery(const QString &page, const Json &query)
{
    // The page "list?tab=new&x=1" with the query {"x":2,"y":null} yields
    // {"tab":"new","x":"2","y":null}. The page's own parameters go in first and assignment
    // overwrites, so the caller's query wins, and of a name repeated in the page the last value
    // stays.
    Json out = Json::object();
    const qsizetype mark = page.indexOf(u'?');
    if (mark >= 0) {
        const QUrlQuery own(page.mid(mark + 1));
        for (const auto &[key, value] : own.queryItems(QUrl::FullyDecoded))
            out[key.toStdString()] = js(value);
    }
    if (query.is_object()) {
        for (const auto &[key, value] : query.items())
            out[key] = textValue(value);
    }
    return out;
}

QueryItems stringQuery(const Json &query)
{
    QueryItems items;
    if (!query.is_object())
        return items;
    for (const auto &[key, value] : query.items()) {
        // A null entry is dropped: {"tab":"new","y":null} gives the one item tab=new.
        if (!value.is_null())
            items.append({QString::fromStdString(key), jr::textOf(value)});
    }
    return items;
}

HttpHeaders pageContextHeaders(const SmartFormContext &context)
{
    // The JSON text may hold quotes or non-ASCII characters; its Base64 form is plain ASCII and
    // fits a header line.
    const QByteArray text = QByteArray::fromStdString(context.toJson().dump());
    return {{QByteArrayLiteral("vexmora-context"), text.toBase64()}};
}

QCoro::Task<RpcPagesRes> RpcPages::pageGet(SmartFormContext context, QString page, Json query,
                                           QString ref, QString accId)
{
    const QString name = pageName(page);
    const Json pageQuery = buildPageQuery(page, query);
    Json params = pageParams(Json::object(), accId, ref, name, pageQuery, context);
    // The lambda copies what it needs because pageGet is no coroutine: its parameters and locals
    // are gone once it returns, while the REST call may still be to come. The reply is returned
    // whole, since RpcPagesRes reads "code" beside "data".
    RestFallback::RestCall rest = [accId, ref, name, pageQuery, context]() -> QCoro::Task<Json> {
        auto task = ApiClient::instance().rest(QStringLiteral("GET"), pagePath(accId, ref, name),
                                               QStringLiteral("GET /pages"), std::nullopt,
                                               pageContextHeaders(context), stringQuery(pageQuery));
        Json reply = co_await std::move(task);
        co_return reply;
    };
    return pageCall(QStringLiteral("page/get"), std::move(params), std::move(rest));
}

QCoro::Task<RpcPagesRes> RpcPages::pageSend(SmartFormContext context, Json data, QString page,
                                            Json query, QString ref, QString accId)
{
    const QString name = pageName(page);
    const Json pageQuery = buildPageQuery(page, query);
    // Copied before data is moved into pageParams below. The REST body holds the form fields and
    // the page name; workspace, ref, context and query travel in the path, header and URL. For the
    // page "form?id=5" and data {"a":1} the body is {"a":1,"page":"form"}.
    Json body = data.is_object() ? data : Json::object();
    body["page"] = js(name);
    Json params = pageParams(std::move(data), accId, ref, name, pageQuery, context);
    RestFallback::RestCall rest = [accId, ref, name, pageQuery, context,
                                   body]() -> QCoro::Task<Json> {
        auto task = ApiClient::instance().rest(QStringLiteral("POST"), pagePath(accId, ref, name),
                                               QStringLiteral("POST /pages"), body,
                                               pageContextHeaders(context), stringQuery(pageQuery));
        Json reply = co_await std::move(task);
        co_return reply;
    };
    return pageCall(QStringLiteral("page/send"), std::move(params), std::move(rest));
}

QCoro::Task<SmartFormScript> RpcPages::scriptGet(QString accId, QString actorId)
{
    SingleFlightCache<QString, SmartFormScript>::Loader loader =
        [accId, actorId]() -> QCoro::Task<SmartFormScript> {
        const QString method = QStringLiteral("application/get");
        RestFallback::RpcCall rpc =
            rpcCallFor(method, Json{{"accId", js(accId)}, {"actorId", js(actorId)}});
        RestFallback::RestCall rest = [actorId]() -> QCoro::Task<Json> {
            auto task = ApiClient::instance().rest(
                QStringLiteral("GET"), QLatin1String("/applications/") + encodePathSegment(actorId),
                QStringLiteral("GET /applications"));
            const Json reply = co_await std::move(task);
            // Unlike the page calls, this reply passes through restData before it is parsed.
            co_return restData(reply);
        };
        auto task = RestFallback::instance().call(method, std::move(rpc), std::move(rest));
        const Json result = co_await std::move(task);
        co_return SmartFormScript::fromJson(result, accId);
    };
    // The workspace belongs in the key because the loader may write it into the script: actor "77"
    // has separate entries "w1/77" and "w2/77".
    auto task = caches().scripts->get(accId + u'/' + actorId, std::move(loader));
    co_return co_await std::move(task);
}

QCoro::Task<RpcPageConfig> RpcPages::pageConfigGet(QString ref, QString accId)
{
    SingleFlightCache<QString, RpcPageConfig>::Loader loader =
        [accId, ref]() -> QCoro::Task<RpcPageConfig> {
        const QString method = QStringLiteral("page/config/get");
        RestFallback::RpcCall rpc = rpcCallFor(
            method, Json{{"accId", js(accId)}, {"ref", js(ref)}, {"envTitle", js(kEnv)}});
        RestFallback::RestCall rest = [accId, ref]() -> QCoro::Task<Json> {
            auto task =
                ApiClient::instance().rest(QStringLiteral("GET"), pagePath(accId, ref, QString()),
                                           QStringLiteral("GET /pages/config"));
            const Json reply = co_await std::move(task);
            co_return restData(reply);
        };
        auto task = RestFallback::instance().call(method, std::move(rpc), std::move(rest));
        const Json result = co_await std::move(task);
        co_return RpcPageConfig::fromJson(result);
    };
    auto task = caches().configs->get(accId + u'/' + ref, std::move(loader));
    co_return co_await std::move(task);
}

void RpcPages::resetCachesForTest(Clock *clock)
{
    caches() = Caches(clock);
}

} // namespace zel

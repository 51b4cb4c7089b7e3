/*
 * Lists and searches actor references and reads forms, with parsers that drop unusable entries
 * instead of failing on them. Actor searches go through refsCall straight to RPC. forms and
 * formFields go through RestFallback: each gives it an RPC call and a REST twin whose reply is
 * reshaped to the RPC form, so one parser serves both. RpcActorPickerSource forwards to
 * RpcActorSearch with its stored account.
 */
#include "api/rpc/rpc_actor_search.h"

#include "api/http/api_client.h"
#include "api/http/rest_fallback.h"
#include "api/rpc/rpc_call.h"

namespace zel {

namespace {

QCoro::Task<QList<ZelActorRef>> refsCall(const char *method, Json params)
{
    auto task = rpcCall(QString::fromLatin1(method), std::move(params));
    const Json result = co_await std::move(task);
    co_return parseActorRefs(result);
}

} // namespace

// Skips entries whose id is empty, so each returned reference has one; the others keep the reply's
// order.
QList<ZelActorRef> parseActorRefs(const Json &result)
{
    QList<ZelActorRef> refs;
    const Json *list = jr::find(result, "list");
    for (const Json &item : jsonObjects(list ? *list : Json())) {
        ZelActorRef ref = ZelActorRef::fromJson(item);
        if (!ref.id.isEmpty())
            refs.append(std::move(ref));
    }
    return refs;
}

QList<ZelForm> parseForms(const Json &result)
{
    QList<ZelForm> forms;
    const Json *list = jr::find(result, "list");
    for (const Json &item : jsonObjects(list ? *list : Json())) {
        ZelForm form = ZelForm::fromJson(item);
        // Forms with id 0 are left out, so callers can count on a non-zero id.
        if (form.id != 0)
            forms.append(std::move(form));
    }
    return forms;
}

// Flattens sections and their content into one list in reply order; section borders are lost. A
// reply without a form object gives an empty list, and an item for which ZelFormField gives no
// value is skipped.
QList<ZelFormField> parseFormFields(const Json &result)
{
    QList<ZelFormField> fields;
    const Json *form = jr::find(result, "form");
    if (!form || !form->is_object())
        return fields;
    const Json *sections = jr::find(*form, "sections");
    for (const Json &section : jsonObjects(sections ? *sections : Json())) {
        const Json *content = jr::find(section, "content");
        for (const Json &item : jsonObjects(content ? *content : Json())) {
            if (auto field = ZelFormField::fromJson(item))
                fields.append(*field);
        }
    }
    return fields;
}

// The fields are alternatives: "name" and "phone" with the query " ann " give
// {"$or":[{"name":"ann"},{"phone":"ann"}]}. No fields would give an empty "$or", which
// searchByFields prevents.
Json buildFieldsQueryData(const QStringList &fields, const QString &query)
{
    Json anyOf = Json::array();
    const Json trimmed = js(query.trimmed());
    for (const QString &field : fields)
        anyOf.push_back(Json{{field.toStdString(), trimmed}});
    return Json{{"$or", anyOf}};
}

// Asks for up to 10 pages of 100, so a list is read up to 1000 items. 250 items take three calls,
// at offsets 0, 100 and 200; exactly 200 take three as well, since a short page is what ends the
// loop early. The loader is held by value, which keeps its captures alive while pages are awaited.
QCoro::Task<QList<Json>> fetchAllPages(PageLoader loader)
{
    QList<Json> all;
    for (int i = 0; i < 10; ++i) {
        auto task = loader(100 * i, 100);
        const QList<Json> page = co_await std::move(task);
        all.append(page);
        if (page.size() < 100)
            break;
    }
    co_return all;
}

// The double braces of queryData make the object {"aiConsole":true}; single ones would make an
// array. At most the 50 latest updated entries come back, with no way to page on.
QCoro::Task<QList<ZelActorRef>> RpcActorSearch::aiConversations(QString accId, qint64 formId,
                                                                qint64 ownerId)
{
    Json params{{"accId", js(accId)},
                {"formId", formId},
                {"ownerIds", Json::array({ownerId})},
                {"queryData", {{"aiConsole", true}}},
                {"limit", 50},
                {"offset", 0},
                {"orderBy", "updatedAt"},
                {"orderValue", "DESC"}};
    return refsCall("actor/filter/list", std::move(params));
}

// One page only: beyond 100 actors the least recently updated are left out.
QCoro::Task<QList<ZelActorRef>> RpcActorSearch::listByForm(QString accId, qint64 formId)
{
    Json params{{"accId", js(accId)}, {"formId", formId},       {"limit", 100},
                {"offset", 0},        {"orderBy", "updatedAt"}, {"orderValue", "DESC"}};
    return refsCall("actor/filter/list", std::move(params));
}

// Pages hold 30, so the next one needs offset raised by 30. The query goes out untrimmed, unlike
// in searchByFields.
QCoro::Task<QList<ZelActorRef>> RpcActorSearch::searchByTitle(QString accId, qint64 formId,
                                                              qint64 offset, QString query)
{
    Json params{{"accId", js(accId)},
                {"formId", formId},
                {"query", js(query)},
                {"limit", 30},
                {"offset", offset}};
    return refsCall("actor/search/list", std::move(params));
}

QCoro::Task<QList<ZelActorRef>> RpcActorSearch::searchByFields(QString accId, QStringList fields,
                                                               qint64 formId, qint64 offset,
                                                               QString query)
{
    // Without fields there is nothing to match, so no request is made. The early co_return makes
    // this a coroutine, which is why it awaits the task of refsCall instead of returning it.
    if (fields.isEmpty())
        co_return QList<ZelActorRef>{};
    Json params{{"accId", js(accId)},
                {"formId", formId},
                {"queryData", buildFieldsQueryData(fields, query)},
                {"limit", 30},
                {"offset", offset}};
    auto task = refsCall("actor/filter/list", std::move(params));
    co_return co_await std::move(task);
}

QCoro::Task<QList<ZelForm>> RpcActorSearch::forms(QString accId)
{
    // Captures accId by value, as the loader is moved into fetchAllPages and runs again for each
    // page.
    PageLoader loader = [accId](qint64 offset, qint64 limit) -> QCoro::Task<QList<Json>> {
        const QString method = QStringLiteral("form/list");
        RestFallback::RpcCall rpc =
            rpcCallFor(method, Json{{"accId", js(accId)}, {"limit", limit}, {"offset", offset}});
        RestFallback::RestCall rest = [accId, offset, limit]() -> QCoro::Task<Json> {
            auto task = ApiClient::instance().rest(
                QStringLiteral("GET"),
                QLatin1String("/forms/templates/") + encodePathSegment(accId),
                QStringLiteral("GET /forms/templates"), std::nullopt, {},
                {{QStringLiteral("limit"), QString::number(limit)},
                 {QStringLiteral("offset"), QString::number(offset)}});
            const Json reply = co_await std::move(task);
            // Puts the REST items under "list", where the RPC reply has them, so the code after
            // the call reads either.
            Json list = Json::array();
            for (const Json &item : restList(reply))
                list.push_back(item);
            co_return Json{{"list", list}};
        };
        auto task = RestFallback::instance().call(method, std::move(rpc), std::move(rest));
        const Json result = co_await std::move(task);
        const Json *list = jr::find(result, "list");
        co_return jsonObjects(list ? *list : Json());
    };
    auto task = fetchAllPages(std::move(loader));
    const QList<Json> items = co_await std::move(task);
    // The joined pages are wrapped in "list" again because parseForms takes a whole reply.
    Json list = Json::array();
    for (const Json &item : items)
        list.push_back(item);
    co_return parseForms(Json{{"list", list}});
}

QCoro::Task<QList<ZelFormField>> RpcActorSearch::formFields(QString accId, qint64 formId)
{
    const QString method = QStringLiteral("form/get");
    RestFallback::RpcCall rpc = rpcCallFor(method, Json{{"accId", js(accId)}, {"formId", formId}});
    // The REST path holds the form's id alone, a number that needs no encoding; accId goes only
    // into the RPC parameters.
    RestFallback::RestCall rest = [formId]() -> QCoro::Task<Json> {
        auto task = ApiClient::instance().rest(QStringLiteral("GET"),
                                               QLatin1String("/forms/") + QString::number(formId),
                                               QStringLiteral("GET /forms"));
        const Json reply = co_await std::move(task);
        // parseFormFields looks under "form", so the REST data is wrapped in that key.
        co_return Json{{"form", restData(reply)}};
    };
    auto task = RestFallback::instance().call(method, std::move(rpc), std::move(rest));
    const Json result = co_await std::move(task);
    co_return parseFormFields(result);
}

QCoro::Task<QList<ZelForm>> RpcActorPickerSource::forms()
{
    RpcActorSearch search;
    auto task = search.forms(m_accId);
    co_return co_await std::move(task);
}

QCoro::Task<QList<ZelFormField>> RpcActorPickerSource::formFields(qint64 formId)
{
    RpcActorSearch search;
    auto task = search.formFields(m_accId, formId);
    co_return co_await std::move(task);
}

QCoro::Task<QList<ZelActorRef>> RpcActorPickerSource::searchByFields(qint64 formId,
                                                                     QStringList fields,
                                                                     QString query, qint64 offset)
{
    RpcActorSearch search;
    // formId and offset are both qint64 and stand in other places than in this method's own
    // signature, so a mix-up would still compile.
    auto task = search.searchByFields(m_accId, std::move(fields), formId, offset, std::move(query));
    co_return co_await std::move(task);
}

QCoro::Task<QList<ZelActorRef>> RpcActorPickerSource::searchByTitle(qint64 formId, QString query,
                                                                    qint64 offset)
{
    RpcActorSearch search;
    // Here offset comes before the query, the reverse of this method's own order.
    auto task = search.searchByTitle(m_accId, formId, offset, std::move(query));
    co_return co_await std::move(task);
}

} // namespace zel

/*
 * Opens a workspace with one batch call, then pages through a REST endpoint for system forms that
 * the batch list lacks. init sends two methods together and reads their answers by position.
 * completeSystemForms builds a page loader and gives it to completeSystemFormsVia, which runs
 * fillSystemForms and returns the given list if that throws. The paging knows its source only
 * through the loader, so any other source of pages can be passed in.
 */
#include "api/rpc/rpc_batch.h"

#include "api/api_reports.h"
#include "api/http/api_client.h"
#include "utils/logger.h"

namespace zel {

namespace {

constexpr qint64 kPageSize = 100;
constexpr int kMaxPages = 10;

// The comparison is exact and case-sensitive: a form titled "events" does not count as "Events".
bool hasTitle(const QList<SystemForm> &forms, QLatin1String title)
{
    return std::any_of(forms.begin(), forms.end(),
                       [&](const SystemForm &f) { return f.title == title; });
}

// Returns a reference into list, so list must outlive the use of the result. An entry that is
// missing or has no object under "result" throws ModelTypeError.
const Json &itemResult(const Json &list, std::size_t index)
{
    static constexpr const char *model = "RpcBatchInit";
    if (!list.is_array() || list.size() <= index || !list[index].is_object())
        throw ModelTypeError(QString::fromLatin1(model), QStringLiteral("list"),
                             QStringLiteral("Map"), QStringLiteral("Null"));
    const Json *result = jr::find(list[index], "result");
    if (!result || !result->is_object())
        throw ModelTypeError(QString::fromLatin1(model), QStringLiteral("result"),
                             QStringLiteral("Map"),
                             result ? jr::typeName(*result) : QStringLiteral("Null"));
    return *result;
}

} // namespace

QCoro::Task<RpcBatchInit> RpcBatch::init(QString accId)
{
    // The order is part of the contract: init reads entry 0 as the config and entry 1 as the
    // forms. Moving or inserting a method here means changing those indexes too.
    const Json params{
        {"list", Json::array({Json{{"method", "config/get"}, {"params", Json::object()}},
                              Json{{"method", "form/system/list"},
                                   {"params", Json{{"accId", accId.toStdString()}}}}})}};
    auto task = ApiClient::instance().jsonRPC(QStringLiteral("batch"), params);
    const Json result = co_await std::move(task);
    // Comes before the entries are read, because itemResult can report an absent result only as a
    // format error.
    ApiClient::instance().checkBatchError(result);
    const Json &list = result["list"];
    RpcBatchInit init;
    init.config = ApiConfig::fromJson(itemResult(list, 0));
    const Json &forms = itemResult(list, 1);
    const Json *formList = jr::find(forms, "list");
    if (!formList || !formList->is_array())
        throw ModelTypeError(QStringLiteral("RpcBatchInit"), QStringLiteral("list"),
                             QStringLiteral("List"),
                             formList ? jr::typeName(*formList) : QStringLiteral("Null"));
    for (const Json &form : *formList) {
        if (!form.is_object())
            throw ModelTypeError(QStringLiteral("RpcBatchInit"), QStringLiteral("list"),
                                 QStringLiteral("Map"), jr::typeName(form));
        init.systemForms.append(SystemForm::fromJson(form));
    }
    co_return init;
}

QCoro::Task<QList<SystemForm>> fillSystemForms(QList<SystemForm> forms, SystemFormPageLoader loader)
{
    QList<SystemForm> ordered;
    // Maps a form id to its index in ordered, so duplicates are found without a search and the
    // list keeps its order.
    QHash<qint64, qsizetype> position;
    for (const SystemForm &form : forms) {
        const auto it = position.constFind(form.id);
        if (it != position.constEnd()) {
            // Within the given list a later duplicate replaces the value but keeps the first
            // place: ids 5, 7, 5 give two forms, the second 5 followed by 7. A fetched duplicate
            // is skipped instead.
            ordered[*it] = form;
        } else {
            position.insert(form.id, ordered.size());
            ordered.append(form);
        }
    }
    for (int page = 0; page < kMaxPages; ++page) {
        // Checked before each load, so a list that already holds both titles costs no request.
        if (hasTitle(ordered, QLatin1String("Events")) &&
            hasTitle(ordered, QLatin1String("Streams")))
            break;
        // Page 0 asks for offset 0 and page 3 for offset 300; the last possible request is page 9
        // at offset 900.
        auto task = loader(kPageSize * page, kPageSize);
        const QList<Json> items = co_await std::move(task);
        for (const Json &item : items) {
            const SystemForm form = SystemForm::fromJson(item);
            if (position.contains(form.id))
                continue;
            position.insert(form.id, ordered.size());
            ordered.append(form);
        }
        // Counts the items as received, before duplicates are dropped: 100 items of which 40 are
        // known still make a full page, while 99 end the loop.
        if (items.size() < kPageSize)
            break;
    }
    co_return ordered;
}

QCoro::Task<QList<SystemForm>> completeSystemFormsVia(QList<SystemForm> forms,
                                                      SystemFormPageLoader loader)
{
    std::exception_ptr error;
    try {
        // forms is copied and not moved, because the untouched list is what a failure returns.
        // Pages loaded before the failure are lost with the inner task.
        auto task = fillSystemForms(forms, std::move(loader));
        QList<SystemForm> filled = co_await std::move(task);
        co_return filled;
    } catch (...) {
        // Kept beyond the catch block because the log line and the report below both use it.
        error = std::current_exception();
    }
    slog().warning(QStringLiteral("system forms: paging failed, keeping the batch list"),
                   errorText(error));
    // A list that lacks only "Streams" gets the log line but no report.
    if (!hasTitle(forms, QLatin1String("Events")))
        ApiReports::current().systemFormsPagingFailed(error, qint64(forms.size()));
    co_return forms;
}

QCoro::Task<QList<SystemForm>> RpcBatch::completeSystemForms(QString accId, QList<SystemForm> forms)
{
    // The lambda is a coroutine whose captures live in the closure, not in the coroutine frame.
    // The closure must therefore outlive each page task; fillSystemForms ensures this by holding
    // the loader as its own parameter while it awaits.
    SystemFormPageLoader loader = [accId](qint64 offset, qint64 limit) -> QCoro::Task<QList<Json>> {
        // Inside the loader: a refused identifier is a paging failure like any other.
        const QString path = QLatin1String("/forms/templates/") + encodePathSegment(accId);
        auto task = ApiClient::instance().rest(
            QStringLiteral("GET"), path, QStringLiteral("GET /forms/templates"), std::nullopt, {},
            {{QStringLiteral("formTypes"), QStringLiteral("system")},
             {QStringLiteral("filter"), QStringLiteral("id,ref,title,type,picture")},
             {QStringLiteral("limit"), QString::number(limit)},
             {QStringLiteral("offset"), QString::number(offset)}});
        const Json reply = co_await std::move(task);
        co_return restList(reply);
    };
    auto task = completeSystemFormsVia(std::move(forms), std::move(loader));
    QList<SystemForm> result = co_await std::move(task);
    co_return result;
}

} // namespace zel

/*
 * Sorts a page reply into what the host should act on. parse() reads the query and notifications
 * first, then settles on one outcome in a fixed order: an inline page, "nextPage" as an address or
 * page id, or the changes. changesView() and isEmpty() only inspect that result.
 */
#include "core/smart_page_response.h"

namespace pxu {

bool SmartPageResponse::changesView() const
{
    if (page || pageId)
        return true;
    return !changes.empty();
}

bool SmartPageResponse::isEmpty() const
{
    // The query is not counted: a reply that carries only a query is empty.
    return !changesView() && !nextPage && notifications.isEmpty();
}

QStringList notificationTexts(const Json &value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    for (const Json &item : value) {
        QString text;
        if (item.is_object()) {
            for (const char *key : {"title", "message", "text"}) {
                const Json *v = member(item, key);
                if (v && !v->is_null()) {
                    text = textForm(*v).trimmed();
                    // Stops at the first key that is not null, even if its text trims to nothing;
                    // the item is then dropped without trying the next key.
                    break;
                }
            }
        } else if (item.is_string()) {
            text = QString::fromStdString(item.get<std::string>()).trimmed();
        } else {
            continue;
        }
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

SmartPageResponse SmartPageResponse::parse(qint64 code, const Json &data)
{
    SmartPageResponse r;
    if (const Json *q = member(data, "query"); q && q->is_object())
        r.query = *q;
    if (const Json *n = member(data, "notifications"))
        r.notifications = notificationTexts(*n);
    const Json *page = member(data, "page");
    // With any other code an inline page is ignored and the reply is read on from "nextPage".
    if (page && page->is_object() && (code == 205 || code == 0)) {
        const QString id = readTextForm(data, "pageId");
        if (!id.isEmpty())
            r.pageId = id;
        r.page = *page;
        return r;
    }
    const QString next = readTextForm(data, "nextPage");
    if (next.startsWith(QLatin1String("https://")) || next.startsWith(QLatin1String("http://"))) {
        const QUrl url(next, QUrl::StrictMode);
        // An address that fails strict parsing is dropped: it is not taken for a page id, and the
        // changes are not read either.
        if (url.isValid())
            r.nextPage = url;
        return r;
    }
    if (!next.isEmpty()) {
        r.pageId = next;
        return r;
    }
    if (const Json *c = member(data, "changes"); c && c->is_array())
        r.changes = *c;
    return r;
}

} // namespace pxu

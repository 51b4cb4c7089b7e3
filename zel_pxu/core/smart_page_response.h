#pragma once

#include "core/pxu_json.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace pxu {

// What a host reads from a page reply ({code, data}): another page, an
// address to open, changes to merge, notifications and the next query.
struct SmartPageResponse
{
    QStringList notifications;
    std::optional<QUrl> nextPage;
    std::optional<QString> pageId;
    std::optional<Json> page;
    Json changes = Json::array();
    std::optional<Json> query;

    // A page or page id, else non-empty changes.
    bool changesView() const;
    // No changes view, no next page and no notifications.
    bool isEmpty() const;

    static SmartPageResponse parse(qint64 code, const Json &data);
};

// The texts of a "notifications" value: a map gives its "title", "message" or
// "text" (the first present), a text itself, each trimmed; other elements and
// empty results are dropped; a value that is not a list gives none.
QStringList notificationTexts(const Json &value);

} // namespace pxu

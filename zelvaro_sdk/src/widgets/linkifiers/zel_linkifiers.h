#pragma once

#include <QList>
#include <QString>

namespace zel {

// One piece of a linkified text: plain text, or a link with a target.
struct LinkElement
{
    enum class Kind { text, email, user, event, url, web };

    Kind kind = Kind::text;
    QString text;   // what is shown
    QString target; // user id, actor reference or address; empty for text

    bool isLink() const { return kind != Kind::text; }
    bool operator==(const LinkElement &) const = default;
    // "UserElement: '42' (Ann)" for user, event and url elements; for logs.
    QString describe() const;
};

using LinkElements = QList<LinkElement>;

// The five linkifiers, in the order the chain runs them. Each splits only the
// plain-text elements of its input; links pass through unchanged.
LinkElements linkifyEmails(const LinkElements &in);
LinkElements linkifyUsers(const LinkElements &in);        // ZelUserLink
LinkElements linkifyEvents(const LinkElements &in);       // ZelEventLink
LinkElements linkifyUrls(const LinkElements &in);         // ZelUrlLink
LinkElements linkifyWebAddresses(const LinkElements &in); // ZelAutoLinkLinkifier

// The whole chain over one text; an empty text gives no elements.
LinkElements linkifyText(const QString &text);

} // namespace zel

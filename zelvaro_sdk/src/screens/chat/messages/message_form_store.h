#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace zel {

// The smart-form panels of one chat view's messages, kept for the life of
// that view. The chat's list builds a row again when its message or its older
// neighbour changes and when it comes back into the cache extent; the new row
// gets the message's panel back (the page reached, its schema and query, what
// was typed) instead of a new panel that loads the script at its first page.
class MessageFormStore
{
public:
    MessageFormStore();
    ~MessageFormStore();
    MessageFormStore(const MessageFormStore &) = delete;
    MessageFormStore &operator=(const MessageFormStore &) = delete;

    // A holder for the row of the message: it shows the message's kept panel,
    // or the one make() builds the first time (or after the message's script
    // changed). When the row goes the panel stays here.
    QWidget *holderFor(const QString &messageId, const QString &appId,
                       const std::function<QWidget *()> &make);
    // The kept panel of a message; nullptr when there is none.
    QWidget *panel(const QString &messageId, const QString &appId) const;

private:
    // The hidden parent of panels whose row is gone.
    std::unique_ptr<QWidget> m_shelf;
    QHash<QString, QPointer<QWidget>> m_panels;
};

} // namespace zel

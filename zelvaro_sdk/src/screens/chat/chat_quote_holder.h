#pragma once

#include <QObject>
#include <QString>

namespace zel {

// A text a chat's host hands to the chat's composer as a quote: the host
// writes it, the chat takes it (and empties it). Owned by the host.
class ChatQuoteHolder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        Q_EMIT changed();
    }
    void clear() { setText(QString()); }

Q_SIGNALS:
    void changed();

private:
    QString m_text;
};

} // namespace zel

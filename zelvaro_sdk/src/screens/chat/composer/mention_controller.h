#pragma once

#include "mention_text.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QTextDocument;

namespace zel {

// Keeps the mentions of a text document in step with its edits. Each mention
// is a range of the text with its label and member; an edit that touches a
// mention's range turns it back into plain text, edits before it move it.
// Formatting never changes the text, so highlighting a mention keeps it.
class MentionController : public QObject
{
    Q_OBJECT
public:
    static constexpr QChar kTrigger = u'@';

    explicit MentionController(QTextDocument *document, QObject *parent = nullptr);

    QTextDocument *document() const { return m_document; }
    QString text() const { return m_text; }
    const QList<Mention> &mentions() const { return m_mentions; }
    MentionText value() const { return {m_text, m_mentions}; }
    // The text with the mentions in their stored form, not trimmed.
    QString serialized() const { return value().serialize(); }

    // The mention query the caret stands in ("@" and what follows it up to the
    // caret), or none: the "@" starts the text or follows a blank, and no blank
    // or mention lies between it and the caret.
    std::optional<QString> queryAt(int caret) const;
    // The mention whose range holds the position (start < position < end,
    // or at its end when `atEnd`), or none.
    std::optional<Mention> mentionEndingAt(int position) const;
    std::optional<Mention> mentionStartingAt(int position) const;

    // Replaces the query before the caret by the member's label and one blank;
    // returns the caret position after the blank, or -1 when the caret is not
    // in a query.
    int addMention(int caret, const AccessUser &user);
    // Removes the first mention, its text with it.
    void removeFirst();
    // Empties the text and the mentions.
    void clear();
    // Loads a stored text: its mention tags become mentions.
    void setTextWithMentions(const QString &stored, const QList<AccessUser> &access);
    // Sets a text with its mentions as they are.
    void setValue(const MentionText &value);

Q_SIGNALS:
    // The text or the mentions changed.
    void changed();

private:
    void sync(int position, int removed, int added);

    QPointer<QTextDocument> m_document;
    QString m_text;
    QList<Mention> m_mentions;
    bool m_replacing = false;
};

} // namespace zel

/*
 * Follows a QTextDocument by comparing its plain text with the copy in m_text after each reported
 * change, then keeps, moves or drops mention ranges by where the edit fell. The controller's own
 * edits take the same path through sync. addMention and setValue raise m_replacing so that sync
 * stays silent, put the mentions right afterwards and emit changed() once themselves.
 */
#include "mention_controller.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace zel {

MentionController::MentionController(QTextDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_text(document->toPlainText())
{
    // The reported stretch tells an edit before a mention from one inside it
    // where the text alone cannot ("@" typed before "@Ann").
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { sync(position, removed, added); });
}

void MentionController::sync(int position, int removed, int added)
{
    if (!m_document)
        return;
    const QString now = m_document->toPlainText();
    if (now == m_text)
        return; // formatting only
    const int oldLen = int(m_text.size());
    const int newLen = int(now.size());
    // The edit lies inside the reported stretch (the document may count its
    // closing paragraph too, hence the clamps); inside it, the changed part
    // is what lies between the common head and tail.
    int from = std::clamp(position, 0, std::min(oldLen, newLen));
    int oldTo = std::clamp(position + removed, from, oldLen);
    int newTo = std::clamp(position + added, from, newLen);
    if (oldLen - oldTo != newLen - newTo) {
        from = 0; // the stretch does not fit the texts: compare them whole
        oldTo = oldLen;
        newTo = newLen;
    }
    int head = from;
    while (head < oldTo && head < newTo && m_text[head] == now[head])
        ++head;
    // The tail stops at head so that no character is counted twice: "aa" against "aaa", compared
    // whole, gives head 2 and tail 0, an insertion at the end.
    int tail = 0;
    while (oldTo - 1 - tail >= head && newTo - 1 - tail >= head &&
           m_text[oldTo - 1 - tail] == now[newTo - 1 - tail])
        ++tail;
    // Adds the text behind the stretch, so that tail counts from the end of the whole text and
    // oldEnd is an index into the old text.
    tail += oldLen - oldTo;
    const int oldEnd = oldLen - tail;
    const int delta = newLen - oldLen;

    QList<Mention> kept;
    kept.reserve(m_mentions.size());
    for (Mention m : m_mentions) {
        // Both tests include the border, so typing right before or right after a mention leaves it
        // whole. For "@" typed before "@Ann" at 0, head and oldEnd are 0 and delta is 1: the
        // mention moves to 1.
        if (m.end() <= head) {
            kept.append(m);
        } else if (m.start >= oldEnd) {
            m.start += delta;
            kept.append(m);
        }
        // otherwise the edit touched the mention: it is plain text now
    }
    m_text = now;
    m_mentions = kept;
    if (!m_replacing)
        Q_EMIT changed();
}

std::optional<QString> MentionController::queryAt(int caret) const
{
    if (caret < 0 || caret > m_text.size())
        return std::nullopt;
    // A caret right before a mention may still end a query; one inside it or at its end may not,
    // so a finished mention does not count as a new query.
    for (const Mention &m : m_mentions)
        if (caret > m.start && caret <= m.end())
            return std::nullopt;
    for (int i = caret - 1; i >= 0; --i) {
        const QChar c = m_text[i];
        if (c.isSpace())
            return std::nullopt;
        for (const Mention &m : m_mentions)
            if (i >= m.start && i < m.end())
                return std::nullopt;
        // An "@" inside a word does not start a query and the walk goes on: "a@b" gives none,
        // while "@a@b" gives all four characters.
        if (c == kTrigger && (i == 0 || m_text[i - 1].isSpace()))
            return m_text.mid(i, caret - i);
    }
    return std::nullopt;
}

std::optional<Mention> MentionController::mentionEndingAt(int position) const
{
    for (const Mention &m : m_mentions)
        if (m.end() == position)
            return m;
    return std::nullopt;
}

std::optional<Mention> MentionController::mentionStartingAt(int position) const
{
    for (const Mention &m : m_mentions)
        if (m.start == position)
            return m;
    return std::nullopt;
}

int MentionController::addMention(int caret, const AccessUser &user)
{
    const auto query = queryAt(caret);
    if (!query || !m_document)
        return -1;
    const int start = caret - int(query->size());
    Mention m;
    m.start = start;
    m.label = kTrigger + user.name;
    m.length = int(m.label.size());
    m.user = user;

    m_replacing = true;
    QTextCursor cursor(m_document);
    cursor.setPosition(start);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    // sync runs inside this call and moves the later mentions, so the new one is added only
    // afterwards. With "hi @an" and caret 6 the text becomes "hi @Ann ", the mention covers 3 to 7
    // and 8 is returned.
    cursor.insertText(m.label + u' ');
    m_replacing = false;

    m_mentions.append(m);
    // The new mention may stand before older ones, and MentionText::serialize() skips a mention
    // that is out of text order.
    std::sort(m_mentions.begin(), m_mentions.end(),
              [](const Mention &a, const Mention &b) { return a.start < b.start; });
    Q_EMIT changed();
    return m.end() + 1;
}

void MentionController::removeFirst()
{
    if (m_mentions.isEmpty() || !m_document)
        return;
    const Mention first = m_mentions.first();
    QTextCursor cursor(m_document);
    cursor.setPosition(first.start);
    cursor.setPosition(first.end(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText(); // the edit drops the mention
}

void MentionController::clear()
{
    while (!m_mentions.isEmpty()) {
        const int before = int(m_mentions.size());
        removeFirst();
        // removeFirst() does nothing once the document is gone; dropping the entry here makes sure
        // the loop ends.
        if (m_mentions.size() >= before)
            m_mentions.removeFirst();
    }
    if (m_document && !m_document->isEmpty())
        m_document->setPlainText(QString());
    m_text.clear();
    Q_EMIT changed();
}

void MentionController::setValue(const MentionText &value)
{
    m_replacing = true;
    m_mentions.clear();
    if (m_document)
        m_document->setPlainText(value.text);
    // Read back because the document may not return the text exactly as given. The ranges fit only
    // an identical text; otherwise the labels stay as plain text.
    m_text = m_document ? m_document->toPlainText() : value.text;
    m_replacing = false;
    if (m_text == value.text)
        m_mentions = value.mentions;
    Q_EMIT changed();
}

void MentionController::setTextWithMentions(const QString &stored, const QList<AccessUser> &access)
{
    setValue(MentionText::load(stored, access));
}

} // namespace zel

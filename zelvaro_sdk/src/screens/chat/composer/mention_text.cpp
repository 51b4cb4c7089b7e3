/*
 * Converts between the composer's text with mention ranges and the stored text with user tags.
 * Both directions walk the source once, with `at` marking the end of what is already copied, and
 * copy the text between mentions unchanged.
 */
#include "mention_text.h"

#include <QRegularExpression>

namespace zel {

namespace {
const QRegularExpression &mentionTagPattern()
{
    // Group 1 is the id and group 2 the name, which ends at the first closing tag and may span
    // lines. The pattern is compiled once, on first use.
    static const QRegularExpression re(
        QStringLiteral(R"(\[user=(\d+)(?:\s[^\]]*)?\](.*?)\[/user\])"),
        QRegularExpression::DotMatchesEverythingOption);
    return re;
}
} // namespace

QString MentionText::storageForm(const AccessUser &user)
{
    QString name = user.name;
    name.remove(u'[');
    name.remove(u']');
    return QStringLiteral("[user=") + QString::number(user.userId) + u']' + name +
           QStringLiteral("[/user]");
}

QString MentionText::serialize() const
{
    QString out;
    out.reserve(text.size() + mentions.size() * 24);
    int at = 0;
    for (const Mention &m : mentions) {
        if (m.start < at || m.end() > text.size())
            continue; // never overlapping in a sound model; skip rather than corrupt
        out += QStringView(text).mid(at, m.start - at);
        // The name comes from the member, not from the label, so a tag loaded with an older name
        // is stored with the one in the access list. "hi @Ann!" with user 7 at 3 to 7 becomes "hi
        // [user=7]Ann[/user]!".
        out += storageForm(m.user);
        at = m.end();
    }
    out += QStringView(text).mid(at);
    return out;
}

MentionText MentionText::load(const QString &stored, const QList<AccessUser> &access)
{
    MentionText out;
    out.text.reserve(stored.size());
    int at = 0;
    auto it = mentionTagPattern().globalMatch(stored);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out.text += QStringView(stored).mid(at, match.capturedStart() - at);
        at = match.capturedEnd();

        const QString name = match.captured(2);
        bool ok = false;
        // An id too large for 64 bits leaves ok false, which also keeps it from matching any
        // member below.
        const qint64 id = match.captured(1).toLongLong(&ok);
        AccessUser user;
        const auto known = std::find_if(access.begin(), access.end(),
                                        [&](const AccessUser &a) { return ok && a.userId == id; });
        if (known != access.end()) {
            user = *known;
        } else {
            user.userId = ok ? id : -1;
            user.saId = -1;
            user.name = name;
            user.userType.clear();
            user.privs = {};
        }
        Mention m;
        // Taken before the label is appended, so it is an index into the new text, not into the
        // stored one.
        m.start = int(out.text.size());
        m.label = u'@' + name;
        m.length = int(m.label.size());
        m.user = user;
        out.text += m.label;
        out.mentions.append(m);
    }
    out.text += QStringView(stored).mid(at);
    return out;
}

} // namespace zel

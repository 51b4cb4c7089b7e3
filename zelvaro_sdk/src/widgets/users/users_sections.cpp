/*
 * Sorts user records into sections by the first character of their nick and joins the sections
 * back into one list. groupUsers() filters the records and asks usersSectionKey() for each
 * remaining one's section; flattenSections() then follows the map's key order, so its result can
 * differ from the delivered order.
 */
#include "widgets/users/users_sections.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace zel {

QString usersSectionKey(const QString &nick)
{
    static const QString other = QStringLiteral("_");
    if (nick.isEmpty())
        return other;
    // ASCII first character not followed by a combining character (the
    // cluster is that one character): no boundary search needed.
    const char16_t first = nick.at(0).unicode();
    if (first < 0x80 && (nick.size() == 1 || nick.at(1).unicode() < 0x300)) {
        if (first >= 'a' && first <= 'z')
            return QString(QChar(first - 'a' + 'A'));
        if (first >= 'A' && first <= 'Z')
            return QString(QChar(first));
        return other;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, nick);
    const qsizetype end = finder.toNextBoundary();
    // Upper-casing can lengthen the text: "ß" becomes "SS", which is no longer one letter and goes
    // to "_". A precomposed "é" gives "É", but "e" with a separate combining accent stays two code
    // points and also goes to "_".
    const QString upper = nick.left(end > 0 ? end : 1).toUpper();
    static const QRegularExpression oneLetter(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\p{L}]")),
        QRegularExpression::UseUnicodePropertiesOption);
    return oneLetter.match(upper).hasMatch() ? upper : other;
}

UsersSections groupUsers(const QList<ZelUser> &users, std::optional<qint64> signedInUserId,
                         const QSet<qint64> &excludedIds)
{
    UsersSections sections;
    for (const ZelUser &user : users) {
        // With no signed-in user, nobody is left out on this ground.
        if (signedInUserId && user.id == *signedInUserId)
            continue;
        if (user.type != QLatin1String("user") && user.type != QLatin1String("group"))
            continue;
        if (excludedIds.contains(user.id))
            continue;
        // The section is created by its first record, so no section is ever empty.
        sections[usersSectionKey(user.nick)].append(user);
    }
    return sections;
}

QList<ZelUser> flattenSections(const UsersSections &sections)
{
    QList<ZelUser> out;
    for (const QList<ZelUser> &list : sections)
        out.append(list);
    return out;
}

} // namespace zel

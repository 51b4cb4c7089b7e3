#include "widgets/linkifiers/zel_linkifiers.h"

#include <QRegularExpression>

#include <functional>
#include <limits>
#include <optional>

namespace zel {

namespace {

// What one match of a linkifier gives: the link (when it has a target and a
// text) and the characters cut off its end, which follow it as plain text.
struct Found
{
    std::optional<LinkElement> link;
    QString cut;
};
using Mapper = std::function<Found(const QRegularExpressionMatch &)>;

void appendPlain(LinkElements &out, const QString &text)
{
    if (!text.isEmpty())
        out.append(LinkElement{LinkElement::Kind::text, text, {}});
}

// Splits every plain element at the leftmost matches of the pattern, one after
// another (the same as matching "^(.*?)" + pattern at the element's start and
// splitting its rest again, without retrying the lazy group at every position).
LinkElements split(const LinkElements &in, const QRegularExpression &re, const Mapper &map)
{
    LinkElements out;
    for (const LinkElement &element : in) {
        if (element.isLink()) {
            out.append(element);
            continue;
        }
        const QString &text = element.text;
        qsizetype pos = 0;
        QRegularExpressionMatchIterator it = re.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            appendPlain(out, text.mid(pos, m.capturedStart(0) - pos));
            const Found found = map(m);
            if (found.link && !found.link->target.isEmpty() && !found.link->text.isEmpty())
                out.append(*found.link);
            appendPlain(out, found.cut);
            pos = m.capturedEnd(0);
        }
        appendPlain(out, text.mid(pos));
    }
    return out;
}

// The next place of a fixed text at or after a position. Asked in rising
// order, it reads each character of the text once over all the questions:
// a tag scanner stays linear however many openings lack their closing tag.
class NextOf
{
public:
    NextOf(const QString &text, QLatin1String needle)
        : m_text(text)
        , m_needle(needle)
    {}

    qsizetype at(qsizetype from)
    {
        if (from < m_from || (m_found >= 0 && from > m_found)) {
            m_from = from;
            m_found = m_text.indexOf(m_needle, from);
        }
        return m_found;
    }

private:
    const QString &m_text;
    QLatin1String m_needle;
    qsizetype m_from = std::numeric_limits<qsizetype>::max();
    qsizetype m_found = -1;
};

// One tag found by a scanner: where it starts and ends in its text, and its link.
struct TagMatch
{
    qsizetype start = 0;
    qsizetype end = 0;
    LinkElement link;
};
using TagScanner = std::function<QList<TagMatch>(const QString &)>;

// Splits every plain element at the tags its scanner finds, as split() does
// for a pattern.
LinkElements splitTags(const LinkElements &in, const TagScanner &scan)
{
    LinkElements out;
    for (const LinkElement &element : in) {
        if (element.isLink()) {
            out.append(element);
            continue;
        }
        const QString &text = element.text;
        qsizetype pos = 0;
        for (const TagMatch &m : scan(text)) {
            appendPlain(out, text.mid(pos, m.start - pos));
            if (!m.link.target.isEmpty() && !m.link.text.isEmpty())
                out.append(m.link);
            pos = m.end;
        }
        appendPlain(out, text.mid(pos));
    }
    return out;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isIdCharacter(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           c == QLatin1Char('-');
}

constexpr auto kDotAll = QRegularExpression::DotMatchesEverythingOption;
constexpr auto kNoCase = QRegularExpression::CaseInsensitiveOption;

// JavaScript's \s: ASCII controls, blank and the Unicode spaces.
const QString kSpace = QStringLiteral("\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}"
                                      "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

} // namespace

QString LinkElement::describe() const
{
    const char *name = kind == Kind::user    ? "UserElement"
                       : kind == Kind::event ? "EventElement"
                       : kind == Kind::url   ? "UrlElement"
                       : kind == Kind::email ? "EmailElement"
                       : kind == Kind::web   ? "UrlElement"
                                             : "TextElement";
    return QLatin1String(name) + QLatin1String(": '") + target + QLatin1String("' (") + text +
           QLatin1Char(')');
}

LinkElements linkifyEmails(const LinkElements &in)
{
    // A local part never starts inside a run of local-part characters unless
    // "mailto:" begins it or the rest of the text begins there (\G, where the
    // previous match ended): the leftmost match is the same, and each run is
    // scanned once instead of once per position.
    static const QRegularExpression re(
        QStringLiteral(
            "(?:(mailto:)|\\G|(?<![A-Z0-9._%+-]))[A-Z0-9._%+-]++@[A-Z0-9.-]+\\.[A-Z][A-Z]+"),
        kNoCase | kDotAll);
    return split(in, re, [](const QRegularExpressionMatch &m) {
        // The scheme matched in any case ("MAILTO:") and is left out of the address.
        const QString address = m.captured(0).mid(m.capturedLength(1));
        return Found{
            LinkElement{LinkElement::Kind::email, address, QLatin1String("mailto:") + address}, {}};
    });
}

LinkElements linkifyUsers(const LinkElements &in)
{
    // "[user=" digits, an optional " " and anything but "]", "]", the text,
    // "[/user]"; the text ends at the first closing tag.
    return splitTags(in, [](const QString &text) {
        QList<TagMatch> found;
        NextOf open(text, QLatin1String("[user="));
        NextOf close(text, QLatin1String("[/user]"));
        NextOf bracket(text, QLatin1String("]"));
        for (qsizetype pos = 0;;) {
            const qsizetype start = open.at(pos);
            if (start < 0)
                break;
            pos = start + 1;
            const qsizetype idStart = start + 6;
            qsizetype idEnd = idStart;
            while (idEnd < text.size() && isAsciiDigit(text.at(idEnd)))
                ++idEnd;
            if (idEnd == idStart || idEnd == text.size())
                continue;
            qsizetype head = -1;
            if (text.at(idEnd) == QLatin1Char(']'))
                head = idEnd;
            else if (text.at(idEnd) == QLatin1Char(' '))
                head = bracket.at(idEnd + 1);
            else
                continue;
            // No "]" or no closing tag from here on: no later opening can match either.
            if (head < 0)
                break;
            const qsizetype closing = close.at(head + 1);
            if (closing < 0)
                break;
            found.append(
                {start, closing + 7,
                 LinkElement{LinkElement::Kind::user, text.mid(head + 1, closing - head - 1),
                             text.mid(idStart, idEnd - idStart)}});
            pos = closing + 7;
        }
        return found;
    });
}

LinkElements linkifyEvents(const LinkElements &in)
{
    // "[event=" or "[actor=", an id of [a-z0-9-], "]", the text, and the
    // closing tag of the same name.
    return splitTags(in, [](const QString &text) {
        QList<TagMatch> found;
        struct Name
        {
            NextOf open;
            NextOf close;
            bool done = false;
        };
        Name names[] = {
            {NextOf(text, QLatin1String("[event=")), NextOf(text, QLatin1String("[/event]"))},
            {NextOf(text, QLatin1String("[actor=")), NextOf(text, QLatin1String("[/actor]"))}};
        for (qsizetype pos = 0;;) {
            Name *name = nullptr;
            qsizetype start = -1;
            for (Name &candidate : names) {
                const qsizetype at = candidate.done ? -1 : candidate.open.at(pos);
                if (at >= 0 && (start < 0 || at < start)) {
                    start = at;
                    name = &candidate;
                }
            }
            if (!name)
                break;
            pos = start + 1;
            const qsizetype idStart = start + 7;
            qsizetype idEnd = idStart;
            while (idEnd < text.size() && isIdCharacter(text.at(idEnd)))
                ++idEnd;
            if (idEnd == idStart || idEnd == text.size() || text.at(idEnd) != QLatin1Char(']'))
                continue;
            const qsizetype closing = name->close.at(idEnd + 1);
            if (closing < 0) {
                // Every later opening of this name ends its id further on.
                name->done = true;
                continue;
            }
            found.append(
                {start, closing + 8,
                 LinkElement{LinkElement::Kind::event, text.mid(idEnd + 1, closing - idEnd - 1),
                             text.mid(idStart, idEnd - idStart)}});
            pos = closing + 8;
        }
        return found;
    });
}

LinkElements linkifyUrls(const LinkElements &in)
{
    // "[url=", the address up to the first "]", the text, "[/url]".
    return splitTags(in, [](const QString &text) {
        QList<TagMatch> found;
        NextOf open(text, QLatin1String("[url="));
        NextOf close(text, QLatin1String("[/url]"));
        NextOf bracket(text, QLatin1String("]"));
        for (qsizetype pos = 0;;) {
            const qsizetype start = open.at(pos);
            if (start < 0)
                break;
            const qsizetype head = bracket.at(start + 5);
            const qsizetype closing = head < 0 ? -1 : close.at(head + 1);
            // A later opening has the same first "]" or a later one.
            if (closing < 0)
                break;
            found.append(
                {start, closing + 6,
                 LinkElement{LinkElement::Kind::url, text.mid(head + 1, closing - head - 1),
                             text.mid(start + 5, head - start - 5)}});
            pos = closing + 6;
        }
        return found;
    });
}

LinkElements linkifyWebAddresses(const LinkElements &in)
{
    static const QRegularExpression re(
        QStringLiteral("(?:https?:\\/\\/|www\\.)[^") + kSpace +
            QStringLiteral("/$.?#].[\\/\\\\\\%:\\?=&#@;A-Za-z0-9()+\\*_.,'~-]*"),
        kNoCase | kDotAll);
    return split(in, re, [](const QRegularExpressionMatch &m) {
        QString address = m.captured(0);
        QString cut;
        if (address.endsWith(QLatin1Char('.'))) {
            cut.prepend(address.right(1));
            address.chop(1);
        }
        if (address.contains(QLatin1Char(')')) &&
            address.count(QLatin1Char('(')) != address.count(QLatin1Char(')'))) {
            const qsizetype last = address.lastIndexOf(QLatin1Char(')'));
            cut.prepend(address.mid(last));
            address.truncate(last);
        }
        if (address.endsWith(QLatin1Char(','))) {
            cut.prepend(address.right(1));
            address.chop(1);
        }
        const bool hasScheme = address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                               address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        const QString target = hasScheme ? address : QLatin1String("http://") + address;
        QString shown = address;
        static const QRegularExpression scheme(QStringLiteral("https?://"));
        const QRegularExpressionMatch s = scheme.match(shown);
        if (s.hasMatch())
            shown.remove(s.capturedStart(0), s.capturedLength(0));
        return Found{LinkElement{LinkElement::Kind::web, shown, target}, cut};
    });
}

LinkElements linkifyText(const QString &text)
{
    if (text.isEmpty())
        return {};
    LinkElements elements{LinkElement{LinkElement::Kind::text, text, {}}};
    elements = linkifyEmails(elements);
    elements = linkifyUsers(elements);
    elements = linkifyEvents(elements);
    elements = linkifyUrls(elements);
    elements = linkifyWebAddresses(elements);
    return elements;
}

} // namespace zel

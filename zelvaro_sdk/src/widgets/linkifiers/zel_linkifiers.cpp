#include "widgets/linkifiers/zel_linkifiers.h"

#include <QRegularExpression>

#include <functional>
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
        QString address = m.captured(0);
        if (address.startsWith(QLatin1String("mailto:")))
            address = address.mid(7);
        return Found{
            LinkElement{LinkElement::Kind::email, address, QLatin1String("mailto:") + address}, {}};
    });
}

LinkElements linkifyUsers(const LinkElements &in)
{
    static const QRegularExpression re(
        QStringLiteral("\\[user=([0-9]+)(?: [^\\]]*)?\\](.*?)\\[\\/user\\]"), kDotAll);
    return split(in, re, [](const QRegularExpressionMatch &m) {
        return Found{LinkElement{LinkElement::Kind::user, m.captured(2), m.captured(1)}, {}};
    });
}

LinkElements linkifyEvents(const LinkElements &in)
{
    static const QRegularExpression re(
        QStringLiteral("\\[(event|actor)=([a-z0-9-]+)\\](.*?)\\[/\\1\\]"), kDotAll);
    return split(in, re, [](const QRegularExpressionMatch &m) {
        return Found{LinkElement{LinkElement::Kind::event, m.captured(3), m.captured(2)}, {}};
    });
}

LinkElements linkifyUrls(const LinkElements &in)
{
    static const QRegularExpression re(QStringLiteral("\\[url=(.*?)\\](.*?)\\[/url\\]"), kDotAll);
    return split(in, re, [](const QRegularExpressionMatch &m) {
        return Found{LinkElement{LinkElement::Kind::url, m.captured(2), m.captured(1)}, {}};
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

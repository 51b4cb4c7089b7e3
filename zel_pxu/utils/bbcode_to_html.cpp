/*
 * Turns BBCode into HTML through a fixed chain of text replacements, each pass working on the
 * result of the one before. Plain tags are swapped directly, while most tags with a value go
 * through a shared match-and-rewrite helper. Text kept from between tags is copied as it stands,
 * so other tags inside it are still there for later passes.
 */
#include "utils/bbcode_to_html.h"

#include "core/pxu_json.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace pxu {

namespace {
// Copies the gap before each match, then what fn returns for it, and finally the tail after the
// last match. Matches are searched in the untouched input, so a replacement is not scanned again
// within the same pass.
QString replaceEach(const QString &text, const QRegularExpression &re,
                    const std::function<QString(const QRegularExpressionMatch &)> &fn)
{
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += fn(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

const QRegularExpression::PatternOptions kDotAll = QRegularExpression::DotMatchesEverythingOption;
} // namespace

// Works in one pass, so the ampersand of an entity just written is not escaped again, but one
// already in the input is: &lt; becomes &amp;lt;. Single quotes pass through, so the result
// belongs between double quotes.
QString escapeAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString bbCodeToHtml(const QString &input)
{
    // The lazy (.*?) ends at the first closing tag, so two [size] pairs in one text stay two
    // matches. Without a closer the pattern finds nothing and the opening tag stays as text.
    static const QRegularExpression size(QStringLiteral(R"(\[size=([^\]]+)\](.*?)\[/size\])"),
                                         kDotAll);
    static const QRegularExpression actor(QStringLiteral(R"(\[actor=[^]]*])"));
    static const QRegularExpression img(QStringLiteral(R"(\[img=([^\]]+)\](.*?)\[/img\])"),
                                        kDotAll);
    static const QRegularExpression color(QStringLiteral(R"(\[color=([^\]]+)\](.*?)\[/color\])"),
                                          kDotAll);
    static const QRegularExpression url(QStringLiteral(R"(\[url=([^\]]+)\](.*?)\[/url\])"),
                                        kDotAll);
    static const QRegularExpression iurl(QStringLiteral(R"(\[iurl=([^\]]+)\](.*?)\[/iurl\])"),
                                         kDotAll);

    QString text = input;
    text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    text.replace(QStringLiteral("[br]"), QStringLiteral("<br/>"));
    text.replace(QStringLiteral("[b]"), QStringLiteral("<b>"));
    text.replace(QStringLiteral("[/b]"), QStringLiteral("</b>"));

    text = replaceEach(text, size, [](const QRegularExpressionMatch &m) -> QString {
        bool ok = false;
        const double v = m.captured(1).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return m.captured(2);
        return QStringLiteral("<span style=\"font-size:") + escapeAttribute(doubleText(v)) +
               QStringLiteral("px\">") + m.captured(2) + QStringLiteral("</span>");
    });

    text.remove(QStringLiteral("[/actor]"));
    text.replace(actor, QStringLiteral("</b>"));

    text = replaceEach(text, img, [](const QRegularExpressionMatch &m) -> QString {
        return QStringLiteral("<img src=\"") + escapeAttribute(m.captured(1)) +
               QStringLiteral("\" style=\"display:block\"/>");
    });
    text = replaceEach(text, color, [](const QRegularExpressionMatch &m) -> QString {
        return QStringLiteral("<span style=\"color:") + escapeAttribute(m.captured(1)) +
               QStringLiteral("\">") + m.captured(2) + QStringLiteral("</span>");
    });
    text = replaceEach(text, url, [](const QRegularExpressionMatch &m) -> QString {
        return QStringLiteral("<a href=\"") + escapeAttribute(m.captured(1)) +
               QStringLiteral("\" style=\"text-decoration:none; color:inherit;\">") +
               m.captured(2) + QStringLiteral("</a>");
    });
    // The url pass leaves these tags alone, as its pattern wants the bracket right before url. The
    // prefix keeps the two kinds of link apart: [iurl=a] gets the address iurl:a.
    text = replaceEach(text, iurl, [](const QRegularExpressionMatch &m) -> QString {
        return QStringLiteral("<a href=\"iurl:") + escapeAttribute(m.captured(1)) +
               QStringLiteral("\" style=\"text-decoration:none; color:inherit;\">") +
               m.captured(2) + QStringLiteral("</a>");
    });
    return text;
}

} // namespace pxu

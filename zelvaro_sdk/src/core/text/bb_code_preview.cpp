#include "core/text/bb_code_preview.h"

#include <QStringList>
#include <QStringView>

namespace zel {

namespace {

bool isTagNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('*');
}

bool isTagNameChar(QChar c)
{
    return isTagNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('_') || c == QLatin1Char('-');
}

// The length of the tag that starts at `from` (a '['), or 0 when none does.
qsizetype tagLength(const QString &text, qsizetype from)
{
    qsizetype i = from + 1;
    if (i < text.size() && text[i] == QLatin1Char('/'))
        ++i;
    if (i >= text.size() || !isTagNameStart(text[i]))
        return 0;
    while (i < text.size() && isTagNameChar(text[i]))
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('=') || text[i] == QLatin1Char(' '))) {
        // An argument runs to the closing bracket on the same line.
        while (i < text.size() && text[i] != QLatin1Char(']') && text[i] != QLatin1Char('[') &&
               text[i] != QLatin1Char('\n'))
            ++i;
    }
    if (i >= text.size() || text[i] != QLatin1Char(']'))
        return 0;
    return i + 1 - from;
}

// Inline tags sit inside a word ("[b]x[/b]y" reads "xy"); every other tag
// breaks the text the way a line or a list item does.
bool isInlineTag(QStringView tag)
{
    static const QStringList inlineTags{
        QStringLiteral("b"),      QStringLiteral("i"),    QStringLiteral("u"),
        QStringLiteral("s"),      QStringLiteral("url"),  QStringLiteral("color"),
        QStringLiteral("size"),   QStringLiteral("font"), QStringLiteral("sup"),
        QStringLiteral("sub"),    QStringLiteral("user"), QStringLiteral("actor"),
        QStringLiteral("mention")};
    qsizetype start = tag.startsWith(QLatin1String("[/")) ? 2 : 1;
    qsizetype end = start;
    while (end < tag.size() && isTagNameChar(tag[end]))
        ++end;
    const QStringView name = tag.mid(start, end - start);
    for (const QString &known : inlineTags) {
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString bbCodeToPreview(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == QLatin1Char('[')) {
            if (const qsizetype length = tagLength(text, i)) {
                if (!isInlineTag(QStringView(text).mid(i, length)))
                    plain.append(QLatin1Char(' '));
                i += length;
                continue;
            }
        }
        plain.append(text[i]);
        ++i;
    }
    return plain.simplified();
}

} // namespace zel

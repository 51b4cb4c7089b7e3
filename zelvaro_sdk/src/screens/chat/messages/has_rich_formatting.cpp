#include "has_rich_formatting.h"

#include <QRegularExpression>

namespace zel {

bool hasRichFormatting(const QString &text)
{
    if (!text.contains(QLatin1Char('[')))
        return false;
    static const QRegularExpression formatting(
        QStringLiteral(
            "\\[(b|i|u|s|h[1-6]|ul|ol|code|icode|md|blockquote|color|bg|size|hr|span|"
            "img|imgSrc|smarttag|file|chat|graph|graphLayer|application)(?:[=\\s][^\\]]*)?"
            "\\]"),
        QRegularExpression::CaseInsensitiveOption);
    auto it = formatting.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).toLower();
        if (name == QLatin1String("hr"))
            return true;
        const QString closing = QLatin1String("[/") + name + QLatin1Char(']');
        if (text.indexOf(closing, m.capturedEnd(), Qt::CaseInsensitive) >= 0)
            return true;
    }
    return false;
}

} // namespace zel

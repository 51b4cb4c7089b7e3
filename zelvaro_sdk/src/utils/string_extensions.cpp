/*
 * Shapes text for display: cuts it between whole characters, scales byte counts by 1024 and
 * escapes tooltips.
 */
#include "utils/string_extensions.h"

#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <cmath>

namespace zel {

QString truncate(const QString &text, int n)
{
    // Text of at most n UTF-16 units cannot hold more than n graphemes, so the boundary walk is
    // skipped.
    if (n <= 0 || n >= text.size())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int graphemes = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++graphemes;
        if (graphemes == n)
            cut = finder.position();
    }
    // The walk runs to the end to get the full count: a text of exactly n graphemes comes back
    // without dots.
    if (n >= graphemes || cut < 0)
        return text;
    return text.left(cut) + QLatin1String("...");
}

QString fileSize(qint64 bytes)
{
    constexpr qint64 K = 1024;
    if (bytes < K)
        return QString::number(bytes) + QLatin1String(" B");
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB"};
    qint64 unit = K;
    int index = 0;
    // 1536 bytes stop at KB; 1536 % 1024 is not 0, so the result is "1.50 KB".
    while (index < 4 && bytes >= unit * K) {
        unit *= K;
        ++index;
    }
    const bool exact = bytes % unit == 0 && (index < 4 || bytes < unit * K);
    const double value = double(bytes) / double(unit);
    QString number;
    if (exact) {
        number = QString::number(bytes / unit);
    } else {
        // Halves round upward.
        const double rounded = std::floor(value * 100 + 0.5) / 100;
        number = QString::number(rounded, 'f', 2);
    }
    return number + u' ' + QLatin1String(units[index]);
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace zel

/*
 * Turns version text into numeric parts plus an optional label, then orders, hashes and prints the
 * result. Text that misses the pattern gives none, so a parsed version has one to four parts.
 * Equality goes through compareTo, so hash must ignore the same trailing zeros that compareTo
 * treats as equal.
 */
#include "screens/settings/app_version.h"

#include <QHash>
#include <QRegularExpression>

namespace zel {

std::optional<AppVersion> AppVersion::tryParse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // A part has at most six digits, so toInt cannot overflow.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^v?(\d{1,6}(?:\.\d{1,6}){0,3})(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$)"));
    const QRegularExpressionMatch m = pattern.match(text->trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    AppVersion v;
    const QStringList parts = m.captured(1).split(QLatin1Char('.'));
    for (const QString &part : parts)
        v.m_parts.append(part.toInt());
    if (m.lastCapturedIndex() >= 2 && !m.captured(2).isEmpty())
        v.m_label = m.captured(2);
    return v;
}

int AppVersion::compareTo(const AppVersion &other) const
{
    // The shorter list is padded with zeros: 1.2 against 1.2.1 ties twice, then 0 < 1 gives -1.
    const qsizetype n = std::max(m_parts.size(), other.m_parts.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int a = i < m_parts.size() ? m_parts[i] : 0;
        const int b = i < other.m_parts.size() ? other.m_parts[i] : 0;
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_label == other.m_label)
        return 0;
    // With equal parts the unlabelled side is higher: 1.0.49 sorts after 1.0.49-rc1.
    if (!m_label)
        return 1;
    if (!other.m_label)
        return -1;
    // Labels compare as text, not as numbers: rc10 sorts before rc2.
    const int c = QString::compare(*m_label, *other.m_label, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

size_t AppVersion::hash() const
{
    // Trailing zero parts do not count, so 1.2 and 1.2.0 hash alike.
    qsizetype n = m_parts.size();
    while (n > 1 && m_parts[n - 1] == 0)
        --n;
    size_t seed = 0;
    for (qsizetype i = 0; i < n; ++i)
        seed = qHashMulti(seed, m_parts[i]);
    return qHashMulti(seed, m_label.value_or(QString()), m_label.has_value());
}

QString AppVersion::toString() const
{
    QStringList parts;
    for (int p : m_parts)
        parts << QString::number(p);
    QString text = parts.join(QLatin1Char('.'));
    if (m_label)
        text += QLatin1Char('-') + *m_label;
    return text;
}

} // namespace zel

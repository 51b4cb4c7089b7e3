/*
 * Validates a full phone number and filters what the number field accepts. The constructor decides
 * once whether the pattern is usable, and check relies on that flag.
 */
#include "core/pxu_phone_check.h"

#include <QDebug>

namespace pxu {

PxuPhoneCheck::PxuPhoneCheck(const QString &pattern)
    : m_pattern(pattern)
{
    if (pattern.isEmpty())
        return;
    // The length is tested before the pattern is set, so an overlong one is never compiled.
    if (pattern.size() > kMaxPatternLength) {
        qDebug().noquote()
            << QStringLiteral("[PXU][phone] pattern of %1 characters not used").arg(pattern.size());
        return;
    }
    m_re.setPattern(pattern);
    if (!m_re.isValid()) {
        qDebug().noquote() << QStringLiteral("[PXU][phone] invalid pattern not used: ") +
                                  m_re.errorString();
        return;
    }
    m_re.optimize();
    m_usable = true;
}

std::optional<QString> PxuPhoneCheck::check(const QString &fullNumber, bool required,
                                            const QString &errorMsg) const
{
    if (required && fullNumber.trimmed().isEmpty())
        return QStringLiteral("Required");
    // A match anywhere is enough: [0-9]{3} accepts +1234567 unless the pattern has anchors.
    if (m_usable && !fullNumber.isEmpty() && !m_re.match(fullNumber).hasMatch())
        return errorMsg.isEmpty() ? QStringLiteral("Invalid phone number") : errorMsg;
    return std::nullopt;
}

QString phoneNumberFilter(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (out.size() == 15)
            break;
        // The range takes ASCII digits only; QChar::isDigit would also let other scripts' digits
        // through.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    return out;
}

} // namespace pxu

#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace pxu {

// The phone component's own check: a required rule on the full number
// (country code followed by the number) and an optional pattern from the
// schema, searched anywhere in it.
//
// The pattern and the number both come from the server, so the pattern runs
// on PCRE2, whose match limit ends a runaway backtracking match at once (it
// then reads as no match). A pattern that does not compile, or one longer
// than kMaxPatternLength, counts as no pattern.
class PxuPhoneCheck
{
public:
    explicit PxuPhoneCheck(const QString &pattern = {});

    // The pattern the check was made with, and whether it is used.
    const QString &pattern() const { return m_pattern; }
    bool patternUsed() const { return m_usable; }

    // None when the full number passes; else "Required", the error message
    // or "Invalid phone number".
    std::optional<QString> check(const QString &fullNumber, bool required,
                                 const QString &errorMsg) const;

    static constexpr int kMaxPatternLength = 1000;

private:
    QString m_pattern;
    QRegularExpression m_re;
    bool m_usable = false;
};

// The number field keeps digits only, at most 15 of them.
QString phoneNumberFilter(const QString &text);

} // namespace pxu

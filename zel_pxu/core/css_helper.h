#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pxu {

// One simple selector of a compound or descendant selector.
struct CssSimpleSelector
{
    enum class Kind { element, cls, id, other };
    Kind kind = Kind::other;
    QString name;
};

// A selector: its simple selectors in order, combinators dropped.
using CssSelector = QList<CssSimpleSelector>;

struct CssDeclaration
{
    QString property;
    // The terms of the expression, in order ("none", "1px", "!important" is dropped).
    QStringList terms;
};

struct CssRuleSet
{
    QList<CssSelector> selectors; // the selector group
    QList<CssDeclaration> declarations;
};

// The most errors a parsed style sheet records.
constexpr qsizetype kMaxCssErrors = 100;

// A parsed style sheet: its rule sets in order, with what could not be read
// (the first kMaxCssErrors such places).
struct CssStyleSheet
{
    QList<CssRuleSet> rules;
    QStringList errors;
};

// A small tolerant parser: rule sets, selector groups, class selectors in
// compound and descendant selectors. Comments and @-rules are skipped; what it
// cannot read it records as an error and skips. It never throws.
CssStyleSheet parseCss(const QString &text);

// Style-class lookup over one parsed style sheet.
class CssHelper
{
public:
    CssHelper() = default;
    explicit CssHelper(CssStyleSheet sheet)
        : m_sheet(std::move(sheet))
    {}
    static CssHelper fromText(const QString &text) { return CssHelper(parseCss(text)); }

    // A rule for the class sets display to none or visibility to hidden.
    bool isHidden(const QString &styleClass) const;
    // Any selector of the group holds a class selector of exactly this name.
    static bool hasClass(const QList<CssSelector> &group, const QString &name);
    // The first term's text, none when there is no term.
    static std::optional<QString> extractValue(const CssDeclaration &declaration);

    const CssStyleSheet &sheet() const { return m_sheet; }

private:
    CssStyleSheet m_sheet;
};

} // namespace pxu

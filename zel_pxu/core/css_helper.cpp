/*
 * Parses style sheet text into rule sets and tells from them whether a class is hidden. parseCss
 * strips the comments, then walks the text with one index: it cuts out a block, gives the part
 * before it to parseSelector and the inside to parseDeclarations, which has splitTerms divide the
 * values. What can't be read is noted in the sheet's errors, and a bad rule doesn't cost the good
 * ones around it. CssHelper keeps the finished sheet, and isHidden scans it with hasClass and
 * extractValue.
 */
#include "core/css_helper.h"

namespace pxu {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
           c.unicode() >= 0x80;
}

// Removes comments; an unterminated comment ends the text.
QString stripComments(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('*')) {
            // The search starts two characters on, so the star that opens the comment can't also
            // close it.
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 2;
            // A space stands in for the comment, so the names on its two sides don't grow
            // together.
            out += QLatin1Char(' ');
            continue;
        }
        out += text[i];
        ++i;
    }
    return out;
}

// The index just after the block that opens at text[open] == '{' (or the end).
qsizetype skipBlock(const QString &text, qsizetype open)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        // Braces inside a quoted string don't count, so content:"}" doesn't end the block early. A
        // backslash skips the next character, which keeps an escaped quote from closing the
        // string.
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}') && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// Reads one selector into a flat list: "div.a > .b" gives element div, class a, class b. Empty
// text and bare combinators fail. On failure the list may still hold the part read so far, so the
// caller must look at *ok first.
CssSelector parseSelector(const QString &text, bool *ok)
{
    CssSelector out;
    *ok = true;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto readName = [&](qsizetype from) {
        qsizetype j = from;
        while (j < n && isNameChar(text[j]))
            ++j;
        return j;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace() || c == QLatin1Char('>') || c == QLatin1Char('+') ||
            c == QLatin1Char('~')) {
            ++i;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('#')) {
            const qsizetype end = readName(i + 1);
            // readName gives back its start when no name follows, so a lone "." or "#" fails here
            // and no class gets an empty name.
            if (end == i + 1) {
                *ok = false;
                return out;
            }
            out.append(
                {c == QLatin1Char('.') ? CssSimpleSelector::Kind::cls : CssSimpleSelector::Kind::id,
                 text.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == QLatin1Char('*') || isNameChar(c)) {
            const qsizetype end = c == QLatin1Char('*') ? i + 1 : readName(i);
            out.append({CssSimpleSelector::Kind::element, text.mid(i, end - i)});
            i = end;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('(')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char(')');
            const qsizetype end = text.indexOf(close, i);
            if (end < 0) {
                *ok = false;
                return out;
            }
            out.append({CssSimpleSelector::Kind::other, text.mid(i, end - i + 1)});
            i = end + 1;
        } else if (c == QLatin1Char(':')) {
            qsizetype j = i + 1;
            if (j < n && text[j] == QLatin1Char(':'))
                ++j;
            const qsizetype end = readName(j);
            out.append({CssSimpleSelector::Kind::other, text.mid(i, end - i)});
            i = end;
        } else {
            *ok = false;
            return out;
        }
    }
    *ok = !out.isEmpty();
    return out;
}

// Splits at blanks and commas outside quotes and parentheses: "1px solid rgb(0, 0, 0)" gives three
// terms, the last one whole. Runs of separators give no empty terms.
QStringList splitTerms(const QString &value)
{
    QStringList terms;
    QString cur;
    // Never goes below 0: a stray ")" would otherwise make it negative and stop the splitting of
    // the terms after it.
    int paren = 0;
    QChar quote;
    auto flush = [&] {
        if (!cur.isEmpty())
            terms << cur;
        cur.clear();
    };
    for (QChar c : value) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char('('))
            ++paren, cur += c;
        else if (c == QLatin1Char(')'))
            paren = std::max(0, paren - 1), cur += c;
        else if (paren == 0 && (c.isSpace() || c == QLatin1Char(',')))
            flush();
        else
            cur += c;
    }
    flush();
    // This runs before the quotes come off, so a quoted "!important" is told apart and stays as a
    // term.
    terms.removeIf([](const QString &t) {
        return t.compare(QLatin1String("!important"), Qt::CaseInsensitive) == 0;
    });
    for (QString &t : terms) {
        if (t.size() >= 2 && (t.front() == QLatin1Char('"') || t.front() == QLatin1Char('\'')) &&
            t.back() == t.front())
            t = t.mid(1, t.size() - 2);
    }
    return terms;
}

// Records one error, up to kMaxCssErrors: a sheet of junk gives a few lines, not one per character.
void noteError(QStringList &errors, const QString &error)
{
    if (errors.size() < kMaxCssErrors)
        errors << error;
}

// A bad declaration is noted and left out while the rest of the block stays. A property without a
// value, such as "color:", is kept with an empty term list, which extractValue answers with none.
QList<CssDeclaration> parseDeclarations(const QString &body, QStringList &errors)
{
    QList<CssDeclaration> out;
    for (const QString &part : body.split(QLatin1Char(';'))) {
        if (part.trimmed().isEmpty())
            continue;
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            noteError(errors, QStringLiteral("declaration without a property: ") + part.trimmed());
            continue;
        }
        const QString property = part.left(colon).trimmed();
        bool valid = !property.isEmpty();
        for (QChar c : property)
            valid = valid && isNameChar(c);
        if (!valid) {
            noteError(errors, QStringLiteral("bad property: ") + property);
            continue;
        }
        out.append({property, splitTerms(part.mid(colon + 1).trimmed())});
    }
    return out;
}
} // namespace

CssStyleSheet parseCss(const QString &input)
{
    CssStyleSheet sheet;
    const QString text = stripComments(input);
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The next "{" and "}" at or after i, found once and reused while i has
    // not passed them (i only grows): one pass over the text, however many
    // stray "}" come before a block. -1 when there is none left, -2 unknown.
    qsizetype nextOpen = -2;
    qsizetype nextClose = -2;
    // The start value -2 lies before every index, so the first call searches. A -1 is final: i
    // never moves back, so a character not found once can't turn up later.
    const auto next = [&text](QChar c, qsizetype &cached, qsizetype from) {
        if (cached == -1 || cached >= from)
            return cached;
        cached = text.indexOf(c, from);
        return cached;
    };
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        if (text[i] == QLatin1Char('@')) {
            // An @-rule ends at its ";" or with its block.
            qsizetype j = i;
            // A block goes with all the rules nested in it, so those inside @media don't reach the
            // sheet. With neither character left, j is n and i becomes n + 1, which ends the outer
            // loop.
            while (j < n && text[j] != QLatin1Char(';') && text[j] != QLatin1Char('{'))
                ++j;
            i = j < n && text[j] == QLatin1Char('{') ? skipBlock(text, j) : j + 1;
            continue;
        }
        const qsizetype open = next(QLatin1Char('{'), nextOpen, i);
        if (open < 0) {
            noteError(sheet.errors,
                      QStringLiteral("text without a block: ") + text.mid(i).trimmed());
            break;
        }
        // Stepping just past a stray "}" keeps it out of the next selector, so "} .a{}" gives one
        // error and still the rule for .a.
        const qsizetype stray = next(QLatin1Char('}'), nextClose, i);
        if (stray >= 0 && stray < open) {
            noteError(sheet.errors, QStringLiteral("unexpected }"));
            i = stray + 1;
            continue;
        }
        const qsizetype end = skipBlock(text, open);
        const QString prelude = text.mid(i, open - i);
        // A block left open at the end of the text has no brace to cut off: ".a{display:none" has
        // the body "display:none" and still makes a rule.
        const qsizetype bodyEnd =
            end <= n && end > open && text[end - 1] == QLatin1Char('}') ? end - 1 : end;
        const QString body = text.mid(open + 1, bodyEnd - open - 1);
        // Set before the checks below, as their continue would otherwise meet the same block again
        // without end.
        i = end;
        if (body.contains(QLatin1Char('{'))) {
            noteError(sheet.errors, QStringLiteral("nested block skipped"));
            continue;
        }
        CssRuleSet rule;
        bool allOk = true;
        for (const QString &sel : prelude.split(QLatin1Char(','))) {
            bool ok = false;
            const CssSelector s = parseSelector(sel.trimmed(), &ok);
            if (!ok) {
                allOk = false;
                break;
            }
            rule.selectors.append(s);
        }
        if (!allOk) {
            // A selector group with one bad selector is dropped whole, as in CSS.
            noteError(sheet.errors, QStringLiteral("bad selector: ") + prelude.trimmed());
            continue;
        }
        rule.declarations = parseDeclarations(body, sheet.errors);
        sheet.rules.append(rule);
    }
    return sheet;
}

bool CssHelper::hasClass(const QList<CssSelector> &group, const QString &name)
{
    for (const CssSelector &selector : group)
        for (const CssSimpleSelector &simple : selector)
            if (simple.kind == CssSimpleSelector::Kind::cls && simple.name == name)
                return true;
    return false;
}

std::optional<QString> CssHelper::extractValue(const CssDeclaration &declaration)
{
    if (declaration.terms.isEmpty())
        return std::nullopt;
    return declaration.terms.first();
}

// The first hiding declaration ends the scan, so rule order and specificity play no part: a later
// display:block for the class doesn't undo it. As splitTerms drops "!important", "none !important"
// hides too.
bool CssHelper::isHidden(const QString &styleClass) const
{
    if (styleClass.isEmpty())
        return false;
    for (const CssRuleSet &rule : m_sheet.rules) {
        if (!hasClass(rule.selectors, styleClass))
            continue;
        for (const CssDeclaration &d : rule.declarations) {
            const std::optional<QString> value = extractValue(d);
            if (!value)
                continue;
            if ((d.property == QLatin1String("display") && *value == QLatin1String("none")) ||
                (d.property == QLatin1String("visibility") && *value == QLatin1String("hidden")))
                return true;
        }
    }
    return false;
}

} // namespace pxu

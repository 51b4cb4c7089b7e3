#pragma once

#include "core/pxu_json.h"

#include <QDate>
#include <QString>

#include <optional>

namespace pxu {

// What the edit component does with its text, per kind, without a widget.
class PxuEditModel
{
public:
    enum class Kind {
        text,
        intNumber,
        floatNumber,
        email,
        password,
        phone,
        multiline,
        date,
        unsupported
    };

    // The kind named by "type", compared exactly (letter case counts).
    static Kind kindOf(const QString &type);

    // The text after an edit, with the kind's filter applied to the whole text:
    // "int" keeps digits, "float" keeps its longest leading part of the shape
    // digits, one point, digits, "phone" keeps digits, "+", "-", blanks and
    // parentheses. Other kinds keep the text.
    static QString filter(Kind kind, const QString &text);

    // The value written at save: a 64-bit whole number or null for "int", a
    // double or null for "float", the text for every other kind.
    static Json valueOf(Kind kind, const QString &text);

    // The height of a multi-line field in lines: at least 3, at most
    // maxLines (5 when absent); maxLines below 3 counts as 3, above 50 as 50.
    static int maxLinesOf(std::optional<int> maxLines);

    // The date a picker opens on: the text read as an ISO 8601 date (a date
    // with a time also reads), else today.
    static QDate startDate(const QString &text, const QDate &today);
    // "YYYY-MM-DD", the year padded to 4 digits.
    static QString dateText(const QDate &date);

    static inline const QDate kFirstDate{1900, 1, 1};
    static inline const QDate kLastDate{2100, 1, 1};
};

} // namespace pxu

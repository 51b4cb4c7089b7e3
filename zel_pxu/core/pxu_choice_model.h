#pragma once

#include "core/pxu_input_props.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pxu {

// Start selections, box texts and search of select, multiselect and radio.
class PxuChoiceModel
{
public:
    // The options whose visibility is not "hidden", in order.
    static QList<PxuOption> visibleOptions(const QList<PxuOption> &options);

    // select: the first visible option whose value or title equals value;
    // its value, none when no visible option qualifies.
    static std::optional<QString> selectStart(const QList<PxuOption> &options,
                                              const QString &value);
    // multiselect: the values that some visible option carries, in the
    // list's order, each once.
    static QStringList multiSelectStart(const QList<PxuOption> &options, const QStringList &values);
    // radio: the first option (any visibility) whose value equals value.
    static std::optional<QString> radioStart(const QList<PxuOption> &options, const QString &value);

    // select's box: the title of the first option (any visibility) with the value.
    static QString selectText(const QList<PxuOption> &options, const std::optional<QString> &value);
    // multiselect's box: the titles of the chosen options in option order, ", ".
    static QString multiSelectText(const QList<PxuOption> &options, const QStringList &values);

    // The options whose title holds the query (trimmed, any letter case).
    static QList<PxuOption> search(const QList<PxuOption> &options, const QString &query);

    // A working set: adds at the end when ticked, removes when unticked.
    static QStringList toggled(const QStringList &set, const QString &value);
};

} // namespace pxu

/*
 * Maps a schema item's class name to the reader that builds its property record. kindOf gets the
 * name from the item, and readProps picks the reader by exact, case-sensitive comparison. The name
 * list and the chain of comparisons are separate, so a new kind has to be added to both.
 */
#include "core/pxu_kinds.h"

#include "core/pxu_input_props.h"

namespace pxu {

const QStringList &pxuKinds()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid until
    // the program's static objects are destroyed.
    static const QStringList kinds{
        QStringLiteral("page"),    QStringLiteral("form"),   QStringLiteral("section"),
        QStringLiteral("table"),   QStringLiteral("label"),  QStringLiteral("edit"),
        QStringLiteral("phone"),   QStringLiteral("button"), QStringLiteral("radio"),
        QStringLiteral("check"),   QStringLiteral("toogle"), QStringLiteral("image"),
        QStringLiteral("divider"), QStringLiteral("select"), QStringLiteral("multiselect"),
        QStringLiteral("slider"),  QStringLiteral("copy")};
    return kinds;
}

std::shared_ptr<PropsBase> readProps(const QString &kind, const Json &map)
{
    if (kind == QLatin1String("page"))
        return readPageProps(map);
    if (kind == QLatin1String("form"))
        return readFormProps(map);
    if (kind == QLatin1String("section"))
        return readSectionProps(map);
    if (kind == QLatin1String("label"))
        return readLabelProps(map);
    if (kind == QLatin1String("button"))
        return readButtonProps(map);
    if (kind == QLatin1String("image"))
        return readImageProps(map);
    if (kind == QLatin1String("divider"))
        return readDividerProps(map);
    if (kind == QLatin1String("copy"))
        return readCopyProps(map);
    if (kind == QLatin1String("table"))
        return readTableProps(map);
    if (kind == QLatin1String("edit"))
        return readEditProps(map);
    if (kind == QLatin1String("phone"))
        return readPhoneProps(map);
    if (kind == QLatin1String("radio"))
        return readRadioProps(map);
    // Both names share one reader, so the name is passed along to tell the two apart.
    if (kind == QLatin1String("check") || kind == QLatin1String("toogle"))
        return readCheckProps(kind, map);
    if (kind == QLatin1String("select"))
        return readSelectProps(map);
    if (kind == QLatin1String("multiselect"))
        return readMultiSelectProps(map);
    if (kind == QLatin1String("slider"))
        return readSliderProps(map);
    // The name kindOf gives an item without a class also ends here, so callers must test for
    // nullptr before using the record.
    return nullptr;
}

QString kindOf(const Json &item)
{
    // member would treat a non-map as having no class, so without this test a number or a list
    // would pass as an undefined component.
    if (!item.is_object())
        throw PxuTypeError(QStringLiteral("type '%1' is not a subtype of type "
                                          "'Map<String, dynamic>' of 'item'")
                               .arg(typeName(item)));
    return readText(item, "class", "component", QString::fromLatin1(kUndefinedComponent));
}

} // namespace pxu

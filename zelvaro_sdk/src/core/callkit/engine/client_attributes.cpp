/*
 * Builds the attributes a client announces in a call. The client word and form are present in
 * every result, while version and region are added only when usable. A territory code first passes
 * through a table of withdrawn codes and then a shape check, so an unusable code removes the
 * attribute instead of sending a bad value.
 */
#include "core/callkit/engine/client_attributes.h"

#include "utils/platform.h"

#include <QLocale>
#include <QRegularExpression>

namespace zel {

RoomAttributes ClientAttributes::build(const QString &appVersion, const QString &territoryCode)
{
    RoomAttributes attributes;
    attributes.insert(QStringLiteral("zel.client"), clientOf());
    // Every platform this client is built for is a desktop.
    attributes.insert(QStringLiteral("zel.form"), QStringLiteral("desktop"));
    if (!appVersion.isEmpty())
        attributes.insert(QStringLiteral("zel.app"), appVersion);
    if (const auto region = regionOf(territoryCode))
        attributes.insert(QStringLiteral("zel.region"), *region);
    return attributes;
}

QString ClientAttributes::clientOf()
{
    return platformWord();
}

std::optional<QString> ClientAttributes::regionOf(const QString &territoryCode)
{
    static const QHash<QString, QString> legacy{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    // Codes outside the table pass through unchanged: "ZR" becomes "CD", "FR" stays "FR", and "fr"
    // or "419" then fails the check below and gives none.
    const QString code = legacy.value(territoryCode, territoryCode);
    static const QRegularExpression twoCapitals(QStringLiteral("^[A-Z]{2}$"));
    if (!twoCapitals.match(code).hasMatch())
        return std::nullopt;
    return code;
}

QString ClientAttributes::systemTerritory()
{
    const QLocale locale = QLocale::system();
    // The empty result fails regionOf's check, so passing it to build leaves the region out.
    if (locale.territory() == QLocale::AnyTerritory)
        return {};
    return QLocale::territoryToCode(locale.territory());
}

} // namespace zel

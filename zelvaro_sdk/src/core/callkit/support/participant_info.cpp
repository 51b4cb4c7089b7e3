/*
 * Turns a participant's kind and attribute texts into values to show. of() is the entry point: the
 * kind settles the device for SIP and agent participants, and deviceOf() reads the attributes for
 * the others. Version and region are checked separately, so an unusable attribute costs only its
 * own field. flagOf() stands apart and works from a region code alone.
 */
#include "core/callkit/support/participant_info.h"

#include <QRegularExpression>

namespace zel {

namespace {

// Keeps a missing key (no value) apart from a key that is set to an empty text.
std::optional<QString> attribute(const RoomAttributes &attributes, const char *key)
{
    const auto it = attributes.constFind(QLatin1String(key));
    if (it == attributes.constEnd())
        return std::nullopt;
    return *it;
}

// How far the regional indicator symbols lie above the capital Latin letters.
constexpr char32_t kRegionalIndicatorOffset = 127397;

} // namespace

QString participantDeviceName(ParticipantDevice device)
{
    // Without a default case, compilers can warn when a new device is not handled here; unknown
    // values leave the switch and share the last return.
    switch (device) {
    case ParticipantDevice::iphone:
        return QStringLiteral("iphone");
    case ParticipantDevice::ipad:
        return QStringLiteral("ipad");
    case ParticipantDevice::androidPhone:
        return QStringLiteral("androidPhone");
    case ParticipantDevice::androidTablet:
        return QStringLiteral("androidTablet");
    case ParticipantDevice::mac:
        return QStringLiteral("mac");
    case ParticipantDevice::windows:
        return QStringLiteral("windows");
    case ParticipantDevice::linuxDesktop:
        return QStringLiteral("linux");
    case ParticipantDevice::web:
        return QStringLiteral("web");
    case ParticipantDevice::phone:
        return QStringLiteral("phone");
    case ParticipantDevice::agent:
        return QStringLiteral("agent");
    case ParticipantDevice::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

ParticipantInfo ParticipantInfo::of(const RoomAttributes &attributes, ParticipantKind kind)
{
    ParticipantInfo info;
    if (kind == ParticipantKind::Sip)
        info.device = ParticipantDevice::phone;
    else if (kind == ParticipantKind::Agent)
        info.device = ParticipantDevice::agent;
    else
        info.device =
            deviceOf(attribute(attributes, "zel.client"), attribute(attributes, "zel.form"));

    if (auto app = attribute(attributes, "zel.app"); app && !app->isEmpty())
        info.appVersion = *app;

    // Codes such as "de" or "DEU" leave the region unset; nothing is upper-cased here, unlike in
    // flagOf().
    static const QRegularExpression twoCapitals(QStringLiteral("^[A-Z]{2}$"));
    if (auto region = attribute(attributes, "zel.region");
        region && twoCapitals.match(*region).hasMatch())
        info.region = *region;
    return info;
}

ParticipantDevice ParticipantInfo::deviceOf(const std::optional<QString> &client,
                                            const std::optional<QString> &form)
{
    if (!client)
        return ParticipantDevice::unknown;
    // The form matters only for the two mobile systems: "ios" with "tablet" is an iPad, "ios"
    // without a form is an iPhone, and "windows" with "tablet" stays windows.
    const bool tablet = form && *form == QLatin1String("tablet");
    const QString &word = *client;
    if (word == QLatin1String("ios"))
        return tablet ? ParticipantDevice::ipad : ParticipantDevice::iphone;
    if (word == QLatin1String("android"))
        return tablet ? ParticipantDevice::androidTablet : ParticipantDevice::androidPhone;
    if (word == QLatin1String("macos"))
        return ParticipantDevice::mac;
    if (word == QLatin1String("windows"))
        return ParticipantDevice::windows;
    if (word == QLatin1String("linux"))
        return ParticipantDevice::linuxDesktop;
    if (word == QLatin1String("web"))
        return ParticipantDevice::web;
    return ParticipantDevice::unknown;
}

QString ParticipantInfo::flagOf(const QString &region)
{
    QString flag;
    // Upper-casing comes first because the offset fits only A to Z. "D" is 68, and 68 + 127397 =
    // 127465, which is U+1F1E9. Each symbol takes two QChars, so "DE" gives a text of size 4; an
    // empty region gives an empty flag.
    for (const uint c : region.toUpper().toUcs4()) {
        const char32_t shifted = char32_t(c) + kRegionalIndicatorOffset;
        flag += QString::fromUcs4(&shifted, 1);
    }
    return flag;
}

} // namespace zel

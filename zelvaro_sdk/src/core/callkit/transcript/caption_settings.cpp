/*
 * Holds the caption choices in memory, reads them from one JSON string in QSettings and writes the
 * whole object back on each update. Because update saves every field and not just the given ones,
 * load has to come first, or defaults replace the stored choices. Reading is lenient: absent keys
 * keep or fall back to a default, and out-of-range values are brought back to permitted ones.
 * Whether captions show now is separate state, set from the on-join choice by startCall and
 * flipped by toggleVisible.
 */
#include "core/callkit/transcript/caption_settings.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/storage/storage.h"
#include "utils/bounded_json.h"

#include <QSettings>

#include <cmath>

namespace zel {

namespace {

using Json = nlohmann::ordered_json;

// A value of the wrong type ends the reading of the stored object.
struct WrongType
{
};

// An absent or null key answers none, so the caller keeps its value; any other type throws and
// ends apply.
std::optional<bool> boolAt(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        throw WrongType();
    return it->get<bool>();
}

// Whole and fractional numbers both pass, so a caller that needs an integer has to cut the
// fraction itself.
std::optional<double> numberAt(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw WrongType();
    return it->get<double>();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString positionText(CaptionPosition position)
{
    return position == CaptionPosition::top ? QStringLiteral("top") : QStringLiteral("bottom");
}

} // namespace

CaptionSettings &CaptionSettings::instance()
{
    // Allocated once and never deleted, so no destructor runs at exit while other static objects
    // may still use it.
    static CaptionSettings *settings = new CaptionSettings;
    return *settings;
}

CaptionSettings::CaptionSettings(QSettings *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{}

QSettings *CaptionSettings::prefs()
{
    // Fetched on first use and not in the constructor, so creating a settings object does not
    // touch Storage yet.
    if (!m_prefs)
        m_prefs = &Storage::settings();
    return m_prefs;
}

std::optional<int> CaptionSettings::scaleIndex(double scale)
{
    // The tolerance accepts a value with a small rounding difference; a scale between the steps,
    // such as 1.2, answers none.
    for (int i = 0; i < int(std::size(kScales)); ++i)
        if (std::abs(kScales[i] - scale) < 1e-9)
            return i;
    return std::nullopt;
}

QString CaptionSettings::scaleText(double scale)
{
    // Fifteen digits hide the binary rounding: 1.15 stays "1.15", where seventeen would print
    // 1.1499999999999999. A whole number comes out as "1" and gets its ".0" below.
    QString text = QString::number(scale, 'g', 15);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QCoro::Task<> CaptionSettings::load()
{
    if (m_loaded)
        co_return;
    // Set before reading, so a preference that is missing or unusable also counts as loaded and is
    // not read again.
    m_loaded = true;
    const QString text = prefs()->value(QLatin1String(kPreference)).toString();
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        const Json json = parseJsonBounded(std::string_view(utf8.constData(), utf8.size()));
        // Anything but an object is ignored, and the defaults stay.
        if (json.is_object())
            apply(json);
    }
    Q_EMIT changed();
}

void CaptionSettings::apply(const Json &json)
{
    // The order of the keys matters when one has the wrong type: with "onJoin" false and "solid"
    // 1, onJoin is taken, then the throw leaves solid, position, lines and scale as they were.
    try {
        if (const auto v = boolAt(json, "onJoin"))
            m_onJoin = *v;
        if (const auto v = boolAt(json, "showMine"))
            m_showMine = *v;
        if (const auto v = boolAt(json, "chatPopups"))
            m_chatPopups = *v;
        if (const auto v = boolAt(json, "solid"))
            m_solidBackground = *v;
        // Position does not throw: a missing key, another type or an unknown word all give bottom.
        const auto position = json.find("position");
        m_position =
            position != json.end() && position->is_string() && position->get<std::string>() == "top"
                ? CaptionPosition::top
                : CaptionPosition::bottom;
        const auto lines = numberAt(json, "lines");
        // The fraction is cut before the limits apply: 2.9 gives 2, 0 gives 1 and 7 gives 3.
        m_lines = qBound(1, lines ? int(std::trunc(*lines)) : m_lines, 3);
        const double scale = numberAt(json, "scale").value_or(m_scale);
        m_scale = scaleIndex(scale) ? scale : 1.0;
    } catch (const WrongType &) {
        // The keys read so far keep what they set.
    }
}

Json CaptionSettings::toJson() const
{
    // The keys must stay the same as those apply reads, or a saved choice is lost on the next
    // load.
    return Json{{"onJoin", m_onJoin},
                {"showMine", m_showMine},
                {"chatPopups", m_chatPopups},
                {"solid", m_solidBackground},
                {"position", positionText(m_position).toStdString()},
                {"lines", m_lines},
                {"scale", m_scale}};
}

// Applies the given values, with one analytics event for each that differs from the current one.
// Listeners are told and the object is saved even when nothing differed.
void CaptionSettings::update(const Update &values)
{
    auto track = [](const QString &setting, const QString &value) {
        ZelAnalytics::instance().track(ZelEvents::captionSettingChanged(setting, value));
    };
    if (values.onJoin && *values.onJoin != m_onJoin) {
        m_onJoin = *values.onJoin;
        track(QStringLiteral("on_join"), boolText(m_onJoin));
    }
    if (values.showMine && *values.showMine != m_showMine) {
        m_showMine = *values.showMine;
        track(QStringLiteral("show_mine"), boolText(m_showMine));
    }
    if (values.chatPopups && *values.chatPopups != m_chatPopups) {
        m_chatPopups = *values.chatPopups;
        track(QStringLiteral("chat_popups"), boolText(m_chatPopups));
    }
    if (values.solidBackground && *values.solidBackground != m_solidBackground) {
        m_solidBackground = *values.solidBackground;
        track(QStringLiteral("background"),
              m_solidBackground ? QStringLiteral("solid") : QStringLiteral("light"));
    }
    if (values.position && *values.position != m_position) {
        m_position = *values.position;
        track(QStringLiteral("position"), positionText(m_position));
    }
    if (values.lines) {
        // Limited before the comparison, so asking for 9 while 3 is set sends no event.
        const int lines = qBound(1, *values.lines, 3);
        if (lines != m_lines) {
            m_lines = lines;
            track(QStringLiteral("lines"), QString::number(lines));
        }
    }
    if (values.scale) {
        // An unlisted scale is ignored. The listed number is stored instead of the given one, so a
        // rounding difference does not count as a change.
        if (const auto index = scaleIndex(*values.scale); index && kScales[*index] != m_scale) {
            m_scale = kScales[*index];
            track(QStringLiteral("scale"), scaleText(m_scale));
        }
    }
    Q_EMIT changed();
    save();
}

void CaptionSettings::save()
{
    if (QSettings *store = prefs())
        store->setValue(QLatin1String(kPreference), QString::fromStdString(toJson().dump()));
}

void CaptionSettings::toggleVisible()
{
    m_visible = !m_visible;
    ZelAnalytics::instance().track(ZelEvents::captionsToggled(m_visible));
    Q_EMIT changed();
}

void CaptionSettings::startCall()
{
    // Overrides whatever toggleVisible left from an earlier call.
    m_visible = m_onJoin;
    Q_EMIT changed();
}

} // namespace zel

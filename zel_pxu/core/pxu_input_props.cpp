/*
 * Turns the JSON map of a form component into a typed props object and picks a field's hint line.
 * Each component reader makes the object, has PropsBase::read fill the shared part and then takes
 * its own keys. Numbers go through their text form into readDecimal or readWhole, which give none
 * for what they can't read, so that the caller can keep a default. A bad entry in readOptions
 * throws instead, and then no props object comes out.
 */
#include "core/pxu_input_props.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace pxu {

namespace {
void readMessages(InputMessages &m, const Json &map)
{
    m.error = readTrue(map, "error");
    m.errorMsg = readTextForm(map, "errorMsg");
    m.helpMsg = readTextForm(map, "helpMsg");
}

PxuOption readOption(const Json &entry)
{
    PxuOption o;
    o.title = readTextForm(entry, "title");
    o.value = readTextForm(entry, "value");
    o.visibility = readTextForm(entry, "visibility", QStringLiteral("visible"));
    return o;
}

// Falls back when the key is absent, null or holds no number, such as "abc". The texts "Infinity"
// and "NaN" do read, so the result isn't sure to be finite.
double decimalOr(const Json &map, const char *key, double fallback)
{
    const Json *v = member(map, key);
    if (!v || v->is_null())
        return fallback;
    return readDecimal(textForm(*v)).value_or(fallback);
}
} // namespace

// Reads the whole text or nothing: blanks around it are dropped, but "12px" gives none. The result
// may be infinite or NaN, which is why valueOf tests isfinite before it writes JSON.
std::optional<double> readDecimal(const QString &text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("Infinity") || t == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (t == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    if (t == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    static const QRegularExpression shape(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // The length is tested first, so an overlong text is turned down without running the pattern.
    if (t.size() > 400 || !shape.match(t).hasMatch())
        return std::nullopt;
    // from_chars takes no leading plus, so it is cut off. Lower case lets the search for "e-"
    // below find "1E-999" too.
    const std::string s = (t.startsWith(QLatin1Char('+')) ? t.mid(1) : t).toLower().toStdString();
    double out = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars sets no value in this case, so sign and size are taken from the text: "1e999"
    // gives infinity, "-1e-999" gives -0.0.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as a decimal reader does.
        const bool tiny = s.find("e-") != std::string::npos;
        const bool negative = s.front() == '-';
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return out;
}

// "+42" gives 42 and "4.0" gives none. A number beyond 64 bits, such as 9223372036854775808, gives
// none as well, since from_chars reports it and doesn't wrap.
std::optional<qint64> readWhole(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression shape(QStringLiteral("^[+-]?\\d+$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    const std::string s = (t.startsWith(QLatin1Char('+')) ? t.mid(1) : t).toStdString();
    qint64 out = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return out;
}

// One entry that is no map gives up the whole list with an exception, whose text names the
// component by kind. readPhoneProps is laxer and skips such entries.
QList<PxuOption> readOptions(const Json &map, const char *kind)
{
    const Json list = readList(map, "options", kind);
    QList<PxuOption> out;
    for (const Json &entry : list) {
        if (!entry.is_object())
            throw PxuTypeError(QStringLiteral("type '%1' is not a subtype of type "
                                              "'Map<String, dynamic>' of 'options' in %2")
                                   .arg(typeName(entry), QLatin1String(kind)));
        out.append(readOption(entry));
    }
    return out;
}

std::shared_ptr<EditProps> readEditProps(const Json &map)
{
    auto p = std::make_shared<EditProps>();
    PropsBase::read(*p, QStringLiteral("edit"), map);
    p->value = readTextForm(map, "value");
    p->title = readTextForm(map, "title");
    p->type = readTextForm(map, "type", QStringLiteral("text"));
    readMessages(*p, map);
    const Json *lines = member(map, "maxLines");
    // A text that is no whole number leaves maxLines as it was. The clamp makes the cast to int
    // fit: 5000000000 becomes 1000000, which maxLinesOf would bring down to 50.
    if (lines && !lines->is_null())
        if (const auto n = readWhole(textForm(*lines)))
            p->maxLines = int(std::clamp<qint64>(*n, -1000000, 1000000));
    return p;
}

std::shared_ptr<PhoneProps> readPhoneProps(const Json &map)
{
    auto p = std::make_shared<PhoneProps>();
    PropsBase::read(*p, QStringLiteral("phone"), map);
    if (const Json *v = member(map, "value"); v && v->is_object()) {
        p->countryCode = readTextForm(*v, "countryCode");
        p->number = readTextForm(*v, "number");
    }
    p->title = readTextForm(map, "title");
    readMessages(*p, map);
    p->pattern = readTextForm(map, "regexp");
    // Entries that are no map or lack "title" or "value" are skipped.
    if (const Json *options = member(map, "options"); options && options->is_array())
        for (const Json &entry : *options)
            if (entry.is_object() && entry.contains("title") && entry.contains("value"))
                p->options.append(readTextForm(entry, "value"));
    return p;
}

std::shared_ptr<SelectProps> readSelectProps(const Json &map)
{
    auto p = std::make_shared<SelectProps>();
    PropsBase::read(*p, QStringLiteral("select"), map);
    p->title = readTextForm(map, "title");
    p->value = readTextForm(map, "value");
    readMessages(*p, map);
    p->options = readOptions(map, "select");
    return p;
}

std::shared_ptr<MultiSelectProps> readMultiSelectProps(const Json &map)
{
    auto p = std::make_shared<MultiSelectProps>();
    PropsBase::read(*p, QStringLiteral("multiselect"), map);
    p->title = readTextForm(map, "title");
    // A list gives one chosen value per entry, in order; a plain text gives a single one, so "a"
    // becomes ["a"]. An empty text, a number or null chooses nothing. get_ref throws on another
    // type, so is_string is asked first.
    if (const Json *v = member(map, "value")) {
        if (v->is_array()) {
            for (const Json &entry : *v)
                p->value.append(textForm(entry));
        } else if (v->is_string() && !v->get_ref<const std::string &>().empty()) {
            p->value.append(textForm(*v));
        }
    }
    readMessages(*p, map);
    p->options = readOptions(map, "multiselect");
    return p;
}

std::shared_ptr<RadioProps> readRadioProps(const Json &map)
{
    auto p = std::make_shared<RadioProps>();
    PropsBase::read(*p, QStringLiteral("radio"), map);
    p->title = readTextForm(map, "title");
    p->value = readTextForm(map, "value");
    readMessages(*p, map);
    p->options = readOptions(map, "radio");
    return p;
}

std::shared_ptr<CheckProps> readCheckProps(const QString &kind, const Json &map)
{
    auto p = std::make_shared<CheckProps>();
    PropsBase::read(*p, kind, map);
    p->title = readTextForm(map, "title");
    p->value = readTrue(map, "value");
    readMessages(*p, map);
    return p;
}

std::shared_ptr<SliderProps> readSliderProps(const Json &map)
{
    auto p = std::make_shared<SliderProps>();
    PropsBase::read(*p, QStringLiteral("slider"), map);
    p->title = readTextForm(map, "title");
    p->value = decimalOr(map, "value", 0);
    // The range sits in the nested "extra" map, while value and submitOnChange are read from the
    // outer one. Keys that "extra" lacks give a range of 0 to 100 in steps of 1.
    const Json extra = readMap(map, "extra", "slider");
    p->min = decimalOr(extra, "min", 0);
    p->max = decimalOr(extra, "max", 100);
    p->step = decimalOr(extra, "step", 1);
    p->measure = readTextForm(extra, "measure");
    p->dots = readTrue(extra, "dots");
    p->submitOnChange = readTrue(map, "submitOnChange");
    return p;
}

std::shared_ptr<TableProps> readTableProps(const Json &map)
{
    auto p = std::make_shared<TableProps>();
    PropsBase::read(*p, QStringLiteral("table"), map);
    // The raw lists are copied, so the props don't depend on map afterwards. A head or body that
    // is no list is left at its default.
    if (const Json *head = member(map, "head"); head && head->is_array())
        p->head = *head;
    if (const Json *body = member(map, "body"); body && body->is_array())
        p->body = *body;
    return p;
}

} // namespace pxu

namespace pxu {

// The order is a ranking: checkError beats the map's own error, which beats the help text. With
// error set and errorMsg empty there is no line at all, as the help text needs error unset. The
// second field is true for an error and false for help.
std::optional<PxuHint> hintLine(const std::optional<QString> &checkError, const InputMessages &m)
{
    if (checkError)
        return PxuHint{*checkError, true};
    if (m.error && !m.errorMsg.isEmpty())
        return PxuHint{m.errorMsg, true};
    if (!m.error && !m.helpMsg.isEmpty())
        return PxuHint{m.helpMsg, false};
    return std::nullopt;
}

} // namespace pxu

#pragma once

#include "core/pxu_props.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pxu {

// One option of a select, multiselect or radio.
struct PxuOption
{
    QString title;
    QString value;
    QString visibility = QStringLiteral("visible"); // only "hidden" and "disabled" act

    bool hidden() const { return visibility == QLatin1String("hidden"); }
    bool disabled() const { return visibility == QLatin1String("disabled"); }
    bool operator==(const PxuOption &) const = default;
};

// The error and help lines every input reads.
struct InputMessages
{
    bool error = false; // the JSON value true only
    QString errorMsg;
    QString helpMsg;
};

struct EditProps : PropsBase, InputMessages
{
    QString value;
    QString title;
    QString type = QStringLiteral("text");
    std::optional<int> maxLines; // as read; the view clamps it
};

struct PhoneProps : PropsBase, InputMessages
{
    QString countryCode;
    QString number;
    QString title;
    QString pattern;     // "regexp"
    QStringList options; // the option values; titles are never shown
};

struct SelectProps : PropsBase, InputMessages
{
    QString title;
    QString value;
    QList<PxuOption> options;
};

struct MultiSelectProps : PropsBase, InputMessages
{
    QString title;
    QStringList value;
    QList<PxuOption> options;
};

struct RadioProps : PropsBase, InputMessages
{
    QString title;
    QString value;
    QList<PxuOption> options;
};

// "check" and "toogle" read the same keys.
struct CheckProps : PropsBase, InputMessages
{
    QString title;
    bool value = false; // the JSON value true only
};

struct SliderProps : PropsBase
{
    QString title;
    double value = 0;
    double min = 0;
    double max = 100;
    double step = 1;
    QString measure;
    bool dots = false;
    bool submitOnChange = false;
};

struct TableProps : PropsBase
{
    Json head = Json::array(); // a wrong type is tolerated: empty
    Json body = Json::array();
};

// A decimal read from a text: surrounding blanks ignored; digits with an
// optional sign, point and exponent, or "Infinity", "-Infinity", "NaN".
std::optional<double> readDecimal(const QString &text);
// A whole number read from a text (64 bits, optional sign, blanks ignored);
// none when it does not read or overflows.
std::optional<qint64> readWhole(const QString &text);

// The options of select, multiselect and radio: absent or null gives none;
// anything but a list of maps fails.
QList<PxuOption> readOptions(const Json &map, const char *kind);

std::shared_ptr<EditProps> readEditProps(const Json &map);
std::shared_ptr<PhoneProps> readPhoneProps(const Json &map);
std::shared_ptr<SelectProps> readSelectProps(const Json &map);
std::shared_ptr<MultiSelectProps> readMultiSelectProps(const Json &map);
std::shared_ptr<RadioProps> readRadioProps(const Json &map);
std::shared_ptr<CheckProps> readCheckProps(const QString &kind, const Json &map);
std::shared_ptr<SliderProps> readSliderProps(const Json &map);
std::shared_ptr<TableProps> readTableProps(const Json &map);

} // namespace pxu

namespace pxu {

// The line under an input: the check's message when the last submit's check
// failed; else the error message when the error flag is set and the message
// is not empty; else, without the error flag, the help message; else none.
// The bool is true for the error style.
struct PxuHint
{
    QString text;
    bool error = false;
    bool operator==(const PxuHint &) const = default;
};
std::optional<PxuHint> hintLine(const std::optional<QString> &checkError, const InputMessages &m);

} // namespace pxu

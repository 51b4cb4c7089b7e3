#pragma once

#include "core/pxu_json.h"

#include <QString>

#include <memory>
#include <optional>

namespace pxu {

// The keys every component has. Each kind's record extends it with its own.
struct PropsBase
{
    virtual ~PropsBase() = default;

    QString kind;                                   // the registry key that read the record
    QString id;                                     // "id"; "" when absent
    std::optional<QString> label;                   // "label"; none when absent or empty
    QString styleClass;                             // "styleClass"; "" when absent
    bool required = false;                          // "required" is the boolean true
    bool disabled = false;                          // "disabled" is the boolean true
    QString visibility = QStringLiteral("visible"); // "visible", "disabled" or "hidden"

    // "visible" or "disabled": the value "disabled" locks nothing by itself.
    bool isVisible() const { return visibility != QLatin1String("hidden"); }

    // Reads the common keys into base; raises PxuTypeError on a wrong type.
    static void read(PropsBase &base, const QString &kind, const Json &map);
};

struct PageProps : PropsBase
{
    QString language = QStringLiteral("en");
    Json forms = Json::array();
};

struct FormProps : PropsBase
{
    Json sections = Json::array();
};

struct SectionProps : PropsBase
{
    Json header = Json::array();
    Json content = Json::array();
};

struct LabelProps : PropsBase
{
    QString value;
};

struct ButtonProps : PropsBase
{
    QString title;
    QString type;
    Json extra = Json::object();
    QString icon; // the text form of extra "icon"
};

struct ImageProps : PropsBase
{
    QString value;
    bool scaleDown = true; // shrink to fit, never enlarge
};

struct DividerProps : PropsBase
{
};

struct CopyProps : PropsBase
{
    QString title;
    QString value;
    Json extra = Json::object();
    QString notificationText = QStringLiteral("Copied");
};

// Readers of each kind's record; each raises PxuTypeError on a wrong type.
std::shared_ptr<PageProps> readPageProps(const Json &map);
std::shared_ptr<FormProps> readFormProps(const Json &map);
std::shared_ptr<SectionProps> readSectionProps(const Json &map);
std::shared_ptr<LabelProps> readLabelProps(const Json &map);
std::shared_ptr<ButtonProps> readButtonProps(const Json &map);
std::shared_ptr<ImageProps> readImageProps(const Json &map);
std::shared_ptr<DividerProps> readDividerProps(const Json &map);
std::shared_ptr<CopyProps> readCopyProps(const Json &map);
// The common keys alone, for kinds whose own keys are not read yet.
std::shared_ptr<PropsBase> readBaseProps(const QString &kind, const Json &map);

} // namespace pxu

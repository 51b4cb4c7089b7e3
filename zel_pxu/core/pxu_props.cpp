/*
 * Builds the property records of the container and display kinds from their JSON maps. Each reader
 * makes a record, has PropsBase::read fill the common keys, and then reads its own. The common
 * step comes first because it rejects anything that is not a map, which the later key lookups
 * would take for a map without keys. A type error leaves the reader as an exception, so no
 * half-filled record is returned.
 */
#include "core/pxu_props.h"

namespace pxu {

void PropsBase::read(PropsBase &base, const QString &kind, const Json &map)
{
    if (!map.is_object())
        throw PxuTypeError(QStringLiteral("type '%1' is not a subtype of type "
                                          "'Map<String, dynamic>' of '%2'")
                               .arg(typeName(map), kind));
    // Holds the UTF-8 bytes for the whole function, because the readers take a plain char pointer
    // to them.
    const QByteArray k = kind.toUtf8();
    base.kind = kind;
    base.id = readText(map, "id", k.constData());
    const QString label = readText(map, "label", k.constData());
    if (!label.isEmpty())
        base.label = label;
    base.styleClass = readText(map, "styleClass", k.constData());
    base.required = readTrue(map, "required");
    base.disabled = readTrue(map, "disabled");
    // More lenient than the keys above: a wrong type or an unknown word raises nothing and leaves
    // the visibility already in base.
    const Json *vis = member(map, "visibility");
    if (vis && vis->is_string()) {
        const QString v = QString::fromStdString(vis->get<std::string>());
        if (v == QLatin1String("visible") || v == QLatin1String("disabled") ||
            v == QLatin1String("hidden"))
            base.visibility = v;
    }
    // "type" must be a text when present; kinds that use it read it again.
    readText(map, "type", k.constData(), QStringLiteral("undefined_type"));
}

std::shared_ptr<PropsBase> readBaseProps(const QString &kind, const Json &map)
{
    auto p = std::make_shared<PropsBase>();
    PropsBase::read(*p, kind, map);
    return p;
}

std::shared_ptr<PageProps> readPageProps(const Json &map)
{
    auto p = std::make_shared<PageProps>();
    PropsBase::read(*p, QStringLiteral("page"), map);
    p->language = readText(map, "language", "page", QStringLiteral("en"));
    // Only the list itself is checked here. Its entries are copied as they are, so a malformed
    // form does not fail the page's own read.
    p->forms = readList(map, "forms", "page");
    return p;
}

std::shared_ptr<FormProps> readFormProps(const Json &map)
{
    auto p = std::make_shared<FormProps>();
    PropsBase::read(*p, QStringLiteral("form"), map);
    readText(map, "type", "form");
    p->sections = readList(map, "sections", "form");
    return p;
}

std::shared_ptr<SectionProps> readSectionProps(const Json &map)
{
    auto p = std::make_shared<SectionProps>();
    PropsBase::read(*p, QStringLiteral("section"), map);
    p->header = readList(map, "header", "section");
    p->content = readList(map, "content", "section");
    return p;
}

std::shared_ptr<LabelProps> readLabelProps(const Json &map)
{
    auto p = std::make_shared<LabelProps>();
    PropsBase::read(*p, QStringLiteral("label"), map);
    // Takes any JSON type, so the number 7.0 becomes the text 7.0 and null becomes an empty text.
    p->value = readTextForm(map, "value");
    return p;
}

std::shared_ptr<ButtonProps> readButtonProps(const Json &map)
{
    auto p = std::make_shared<ButtonProps>();
    PropsBase::read(*p, QStringLiteral("button"), map);
    p->title = readTextForm(map, "title");
    // The common step has already refused a type that is not a text, so this sees a text, null or
    // nothing.
    p->type = readTextForm(map, "type");
    p->extra = readMap(map, "extra", "button");
    // extra is a map by now, empty when the key was absent or null, so the lookup needs no test of
    // its own.
    p->icon = readTextForm(p->extra, "icon");
    return p;
}

std::shared_ptr<ImageProps> readImageProps(const Json &map)
{
    auto p = std::make_shared<ImageProps>();
    PropsBase::read(*p, QStringLiteral("image"), map);
    p->value = readTextForm(map, "value");
    return p;
}

std::shared_ptr<DividerProps> readDividerProps(const Json &map)
{
    auto p = std::make_shared<DividerProps>();
    PropsBase::read(*p, QStringLiteral("divider"), map);
    return p;
}

std::shared_ptr<CopyProps> readCopyProps(const Json &map)
{
    auto p = std::make_shared<CopyProps>();
    PropsBase::read(*p, QStringLiteral("copy"), map);
    p->title = readTextForm(map, "title");
    p->value = readTextForm(map, "value");
    p->extra = readMap(map, "extra", "copy");
    // Unlike title and value, this must be a text when present: a number here raises PxuTypeError
    // and fails the whole record.
    p->notificationText = readText(p->extra, "notificationText", "copy", QStringLiteral("Copied"));
    return p;
}

} // namespace pxu

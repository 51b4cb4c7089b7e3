#pragma once

#include "core/pxu_props.h"

#include <QStringList>

#include <memory>

namespace pxu {

// The 17 component kinds of a page schema, in registry order. "toogle" is
// spelled so in the schema.
const QStringList &pxuKinds();

// The kind assumed for an item without "class"; it is in no registry.
inline constexpr const char *kUndefinedComponent = "undefind_component";

// Reads the property record of a kind; nullptr for a kind that is not
// registered. Raises PxuTypeError on a key of the wrong type.
std::shared_ptr<PropsBase> readProps(const QString &kind, const Json &map);

// The kind named by an item's "class": "undefind_component" when absent or
// null; raises PxuTypeError when it is not a text.
QString kindOf(const Json &item);

} // namespace pxu

#pragma once

#include <QString>

namespace pxu {

// The package's own BBCode converter for labels and table text: line breaks,
// [br], [b], [size], [actor], [img], [color], [url] and [iurl]. Values that
// land in HTML attributes are attribute-escaped; other text stays as it is,
// and other tags stay in the text.
QString bbCodeToHtml(const QString &text);

// "&", "<", ">" and the double quote escaped for an attribute value.
QString escapeAttribute(const QString &value);

} // namespace pxu

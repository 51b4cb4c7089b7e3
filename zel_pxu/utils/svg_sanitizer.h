#pragma once

#include <QByteArray>

namespace pxu {

// An SVG document with every reference that could read something removed:
// attributes naming an address ("href", "xlink:href", "src") unless it is a
// "data:" address or a reference inside the document ("#id"), "url(...)"
// values other than those two, <image> elements without a "data:" source,
// processing instructions, the document type and its entities. Empty when
// the input is not well-formed XML.
QByteArray sanitizeSvg(const QByteArray &svg);

} // namespace pxu

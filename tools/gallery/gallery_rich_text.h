#pragma once

class QWidget;

namespace zel::gallery {

// Rendered message markup: a description with every element of the dialect,
// and the same text in the compact form of a chat message.
QWidget *richTextPage();

} // namespace zel::gallery

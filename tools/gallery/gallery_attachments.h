#pragma once

class QWidget;

namespace zel::gallery {

// The tiles of message files by kind and size, and an actor's file rows.
QWidget *attachmentsPage();
// The media viewer's chrome over a file without a preview, and its text reader.
QWidget *mediaViewerPage();

} // namespace zel::gallery

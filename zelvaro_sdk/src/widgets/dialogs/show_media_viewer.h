#pragma once

#include "models/attachment.h"

#include <QList>

class QWidget;

namespace zel {

// Shows attachments full-screen over the window of the context, starting at
// one of them. Until the media viewer exists this is a plain page listing the
// attachment titles; Escape or its close button removes it.
void showMediaViewer(QWidget *context, QList<Attachment> attachments, int initialIndex = 0);

} // namespace zel

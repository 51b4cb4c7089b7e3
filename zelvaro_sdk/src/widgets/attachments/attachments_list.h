#pragma once

#include "models/attachment.h"
#include "zel_widget.h"

#include <QList>

namespace zel {

class AttachmentPreview;

// The files of one message as a grid of 96-px tiles in the list's order,
// wrapped into as many rows as the width needs. A tap on a tile opens the
// media viewer over all of them at that tile.
class AttachmentsList : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kTileSize = 96;

    explicit AttachmentsList(QList<Attachment> attachments, QWidget *parent = nullptr);

    const QList<Attachment> &attachments() const { return m_attachments; }
    QList<AttachmentPreview *> tiles() const { return m_tiles; }
    // Where tile i reads its file from: the local path while it is being sent.
    static QString addressOf(const Attachment &attachment);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    QList<Attachment> m_attachments;
    QList<AttachmentPreview *> m_tiles;
};

} // namespace zel

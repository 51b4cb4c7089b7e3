/*
 * Builds one preview tile per attachment in a flow layout and opens the media viewer when a tile
 * is clicked. Tiles are made in list order, so a tile's index is also the viewer's starting page.
 * The list is not changed after construction, which keeps the captured indexes valid.
 */
#include "widgets/attachments/attachments_list.h"

#include "utils/string_extensions.h"
#include "widgets/attachments/attachment_preview.h"
#include "widgets/dialogs/show_media_viewer.h"
#include "zel_flow_layout.h"

#include <QEvent>
#include <QMouseEvent>

namespace zel {

namespace {
// Runs an action on a left click released inside the watched tile.
class TileTap : public QObject
{
public:
    TileTap(QWidget *tile, std::function<void()> action)
        : QObject(tile)
        , m_action(std::move(action))
    {
        // The filter is a child of the tile it watches, so both are destroyed together.
        tile->installEventFilter(this);
        tile->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            // Another button clears the flag and passes through. The second press of a
            // double-click has its own event type, so a double-click runs the action once.
            m_down = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return m_down;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_down) {
            // Cleared before the action runs, so that events delivered while it opens a window
            // find no press pending.
            m_down = false;
            const auto *me = static_cast<QMouseEvent *>(event);
            if (w->rect().contains(me->position().toPoint()))
                m_action();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
    bool m_down = false;
};
} // namespace

AttachmentsList::AttachmentsList(QList<Attachment> attachments, QWidget *parent)
    : ZelWidget(parent)
    , m_attachments(std::move(attachments))
{
    setObjectName(QStringLiteral("AttachmentsList"));
    auto *flow = new ZelFlowLayout(this, 4, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < m_attachments.size(); ++i) {
        const Attachment &a = m_attachments.at(i);
        auto *tile = new AttachmentPreview(addressOf(a), a.type, kTileSize, {}, true, this);
        tile->setToolTip(plainToolTip(a.title)); // another user's text, never markup
        new TileTap(tile, [this, i] { showMediaViewer(this, m_attachments, i); });
        flow->addWidget(tile);
        m_tiles << tile;
    }
}

QString AttachmentsList::addressOf(const Attachment &attachment)
{
    return attachment.path.isEmpty() ? attachment.url() : attachment.path;
}

bool AttachmentsList::hasHeightForWidth() const
{
    return true;
}

int AttachmentsList::heightForWidth(int width) const
{
    // Relies on the flow layout installed by the constructor.
    return layout()->heightForWidth(width);
}

} // namespace zel

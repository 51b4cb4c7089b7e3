/*
 * Keeps one circular image in step with the selected workspace. The constructor runs refresh once
 * and then on each change signal; refresh gets the address from addressFor and creates, updates or
 * removes the image, resizing the widget to match.
 */
#include "zel_avatar.h"

#include "api/rpc/api_config.h"
#include "providers/zel.h"
#include "zel_image.h"

#include <QHBoxLayout>

#include <stdexcept>

namespace zel {

namespace {
QHBoxLayout *bareLayout(QWidget *w)
{
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}
} // namespace

ZelAvatar::ZelAvatar(qint64 saId, double size, QWidget *parent)
    : ZelWidget(parent)
    , m_saId(saId)
    , m_size(size)
{
    // The layout must exist before refresh, which adds the image to it.
    bareLayout(this);
    refresh();
    connect(&zelNotifier(), &Zel::changed, this, &ZelAvatar::refresh);
}

QString ZelAvatar::addressFor(qint64 saId)
{
    const std::optional<ZelSelectedWorkspace> &workspace = zelNotifier().state().workspace;
    if (!workspace || !workspace->config)
        return QString();
    return workspace->config->avatar(saId);
}

QSize ZelAvatar::sizeHint() const
{
    return m_image ? QSize(qRound(m_size), qRound(m_size)) : QSize(0, 0);
}

void ZelAvatar::refresh()
{
    const QString address = addressFor(m_saId);
    if (address.isEmpty()) {
        // The pointer is reset because sizeHint and the next refresh test it; a later address then
        // creates a new image.
        delete m_image;
        m_image = nullptr;
        setFixedSize(0, 0);
        return;
    }
    setFixedSize(qRound(m_size), qRound(m_size));
    if (m_image) {
        m_image->setAddress(address);
        return;
    }
    m_image = new ZelImage(address, ZelBoxFit::contain, m_size, m_size);
    m_image->setClipCircle(true);
    layout()->addWidget(m_image);
}

} // namespace zel

#pragma once

#include "widgets/images/zel_image_cache.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>

class QPainter;
class QWidget;

namespace zel {

// The author's avatar at the start of a message group, painted by its row
// (a row is cheap to build; no widget per avatar): the user's avatar address
// in the selected workspace, loaded through the image cache at the painted
// size when it is first painted, held while the row lives, drawn in a circle.
// Nothing is drawn while it loads or without a workspace; a muted circle when
// it cannot be loaded.
class MessageAvatar : public QObject
{
    Q_OBJECT
public:
    MessageAvatar(qint64 saId, int size, QWidget *row);

    qint64 saId() const { return m_saId; }
    QString address() const { return m_address; }
    bool isLoaded() const { return !m_image.isNull(); }
    bool hasFailed() const { return m_failed; }

    // Paints into a box of the row; the first call starts the load.
    void paint(QPainter &painter, const QRect &box, const QColor &placeholder);

private:
    void start(double pixelRatio);
    QCoro::Task<> loadInto(ZelImageCache::Key key);
    void finish(const ZelImageCache::Key &key, const ZelImageLoad &result);

    qint64 m_saId;
    int m_size;
    QPointer<QWidget> m_row;
    QString m_address;
    bool m_started = false;
    bool m_failed = false;
    QImage m_image;
    ZelImageHold m_hold;
    QRect m_box;
};

} // namespace zel

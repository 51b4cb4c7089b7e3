#pragma once

#include "zel_widget.h"

namespace zel {

class ZelImage;

// A user's avatar from the workspace's avatar address, in a circle. Nothing
// (an empty box) while no workspace is selected; follows the session.
class ZelAvatar : public ZelWidget
{
    Q_OBJECT
public:
    ZelAvatar(qint64 saId, double size, QWidget *parent = nullptr);

    // The avatar address of a user in the selected workspace; empty without one.
    static QString addressFor(qint64 saId);

    qint64 saId() const { return m_saId; }
    ZelImage *image() const { return m_image; }
    QSize sizeHint() const override;

private:
    void refresh();

    qint64 m_saId;
    double m_size;
    ZelImage *m_image = nullptr;
};

} // namespace zel

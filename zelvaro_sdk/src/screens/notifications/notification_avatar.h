#pragma once

#include "zel_widget.h"

namespace zel {

class ZelImage;

// A round avatar of a notification's owner: the name's letter on its palette
// colour, with the picture laid over it when the address is a web address.
class NotificationAvatar : public ZelWidget
{
    Q_OBJECT
public:
    NotificationAvatar(QString name, QString avatarUrl, int size = 40, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    QString letter() const;
    ZelImage *image() const { return m_image; }
    // The circle's fill and the letter's colour in the current theme.
    QColor background() const;
    QColor letterColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_size;
    ZelImage *m_image = nullptr;
};

} // namespace zel

#pragma once

#include "kit_toast.h"

#include <QPointer>
#include <QWidget>

namespace zel {

// A small card at the top of the window while the server cannot be reached
// ("No connection to the server"); it goes when the realtime socket is back.
// It lets every click through to the page under it.
class ConnectionNotice : public QObject
{
    Q_OBJECT
public:
    // Shown over `host`, which it follows in size.
    explicit ConnectionNotice(QWidget *host);

    // The card while shown, else null.
    KitToast *card() const { return m_card; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void place();

    QWidget *m_host;
    QPointer<KitToast> m_card;
};

} // namespace zel

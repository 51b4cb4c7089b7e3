#pragma once

#include "models/zel_notification_entry.h"
#include "zel_widget.h"

#include <QDateTime>
#include <QTextLayout>

#include <functional>

namespace zel {

class NotificationAvatar;

// One notification: the owner's avatar; "name action title" in up to three
// lines (name and title bold while unread); the excerpt in up to two; the time;
// a dot while unread. The whole row is one button. A row can be handed a newer
// version of its entry; its height is kept per width until a text changes.
class NotificationRow : public ZelWidget
{
    Q_OBJECT
public:
    using TapHandler = std::function<void(const ZelNotificationEntry &)>;

    NotificationRow(ZelNotificationEntry entry, QDateTime now, TapHandler onTap,
                    QWidget *parent = nullptr);

    // Shows the entry as of the time; does nothing when neither the entry nor
    // the shown time text changes.
    void setEntry(const ZelNotificationEntry &entry, const QDateTime &now);
    // How many times the row laid its texts out to find its height.
    int heightLayouts() const { return m_heightLayouts; }

    const ZelNotificationEntry &entry() const { return m_entry; }
    QString headline() const { return m_headline; }
    QString excerpt() const { return m_excerpt; }
    QString timeText() const { return m_time; }
    NotificationAvatar *avatar() const { return m_avatar; }
    QWidget *unreadDot() const { return m_dot; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, 64}; }

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Block
    {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        QFont font;
        QColor color;
        int maxLines = 1;
        // Text from outside (an excerpt) reads in its own direction; the
        // client's own composed lines in the row's.
        bool ownDirection = false;
    };
    QList<Block> blocks() const;
    int textWidth(int width) const;
    void forgetHeight() { m_hfwWidth = -1; }
    void updateAccessibleName();
    void placeChildren();

    ZelNotificationEntry m_entry;
    QDateTime m_now;
    NotificationAvatar *m_avatar;
    QWidget *m_dot;
    QString m_name;
    QString m_headline;
    QString m_excerpt;
    QString m_time;
    QList<QTextLayout::FormatRange> m_headlineFormats;
    TapHandler m_onTap;
    mutable int m_hfwWidth = -1;
    mutable int m_hfwHeight = 0;
    mutable int m_heightLayouts = 0;
};

} // namespace zel

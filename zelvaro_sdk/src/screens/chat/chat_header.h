#pragma once

#include "models/zel_actor.h"
#include "zel_widget.h"

#include <QAbstractButton>

#include <functional>
#include <memory>

class QLabel;

namespace zel {

class ZelGlass;
class ZelIcon;

// A 44 × 44 tap target whose whole area reacts, centring a filled circle with
// the icon; the label is its tooltip and accessible name.
class RoundAction : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 44;
    static constexpr int kCircle = 36;

    RoundAction(QString asset, QString label, std::function<void()> onTap,
                QWidget *parent = nullptr);
    QString asset() const { return m_asset; }
    QString label() const { return toolTip(); }
    void setLabel(const QString &label);
    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_asset;
    ZelIcon *m_icon;
    bool m_hover = false;
};

// The frosted title bar of a chat: back, the chat's avatar, title and member
// count (a tap opens the chat's information), call and video meeting. Each
// action is reported before it runs. It follows the actor's changes in place.
class ChatHeader : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 44;

    ChatHeader(std::shared_ptr<ZelActor> actor, std::function<void()> onBack,
               std::function<void()> onInfo, std::function<void()> onCall,
               std::function<void()> onMeeting, QWidget *parent = nullptr);
    ~ChatHeader() override;

    QAbstractButton *backButton() const { return m_back; }
    QAbstractButton *infoArea() const { return m_info; }
    QLabel *titleLabel() const { return m_title; }
    // The title as drawn: cut with an ellipsis when the label is too narrow.
    QString shownTitle() const;
    // Hidden in a one-to-one chat or without access entries.
    QLabel *subtitleLabel() const { return m_subtitle; }
    bool showsMembers() const;
    RoundAction *callButton() const { return m_call; }
    RoundAction *videoButton() const { return m_video; }

protected:
    void retranslate() override;
    void applyTheme() override;

private:
    static std::function<void()> tracked(const char *control, std::function<void()> action);

    std::shared_ptr<ZelActor> m_actor;
    quint64 m_listener = 0;
    ZelGlass *m_glass;
    QAbstractButton *m_back;
    QAbstractButton *m_info;
    QLabel *m_title;
    QLabel *m_subtitle;
    RoundAction *m_call;
    RoundAction *m_video;
};

} // namespace zel

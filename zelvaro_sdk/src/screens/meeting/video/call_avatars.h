#pragma once

#include "widgets/zel_widget.h"

#include <QImage>
#include <QPointer>

#include <functional>

namespace zel {

class Participant;

// A round avatar of the participant's initials: the name's hue at 32 % over
// the dark ground, the initials in white.
class CallInitialsAvatar : public ZelWidget
{
    Q_OBJECT
public:
    CallInitialsAvatar(QString name, double size, QWidget *parent = nullptr);
    QString name() const { return m_name; }
    double avatarSize() const { return m_size; }
    QColor fill() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void applyTheme() override;

private:
    QString m_name;
    double m_size;
    QImage m_painted;
    QColor m_paintedFill;
};

// Centres an avatar sized for the box: 0.36 of its shorter side, 28 to 72.
class CallAvatarPlaceholder : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(double size)>;
    explicit CallAvatarPlaceholder(Builder builder, QWidget *parent = nullptr);

    static double avatarSizeFor(const QSize &box);
    QWidget *avatar() const { return m_avatar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Builder m_builder;
    QPointer<QWidget> m_avatar;
    double m_size = -1;
};

// A tile without video: the participant's picture ("userAvatar") or its
// initials, centred with a margin of 20.
class NoVideoTrackWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMargin = 20;
    explicit NoVideoTrackWidget(Participant *participant, QWidget *parent = nullptr);
    CallAvatarPlaceholder *placeholder() const { return m_placeholder; }
    // The picture's address, empty for initials.
    QString avatarAddress() const { return m_address; }

private:
    QString m_address;
    CallAvatarPlaceholder *m_placeholder;
};

} // namespace zel

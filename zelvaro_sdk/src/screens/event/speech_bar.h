#pragma once

#include "zel_widget.h"

#include <QPointer>

class QLabel;
class QMenu;
class QToolButton;

namespace zel {

class DescriptionSpeaker;
class ZelIcon;

// The player strip under the event details while the description is read
// aloud: position, progress and length, then speed, previous, play or pause,
// next and stop. It draws the speaker's state and calls its operations; while
// the speaker is not active it shows nothing.
class SpeechBar : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr double kSpeeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

    explicit SpeechBar(DescriptionSpeaker *speaker, QWidget *parent = nullptr);

    // Whole minutes, ":", and the seconds as two digits ("1:05").
    static QString fmt(qint64 ms);
    // The speed factor's shortest decimal with at least one fraction digit and "x".
    static QString speedText(double speed);

    QLabel *positionLabel() const { return m_position; }
    QLabel *totalLabel() const { return m_total; }
    QToolButton *speedButton() const { return m_speed; }
    // The speed menu, made on first use.
    QMenu *speedMenu();
    QWidget *button(const QString &key) const;

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QWidget *iconButton(const QString &key, const char *icon, std::function<void()> action);

    QPointer<DescriptionSpeaker> m_speaker;
    QLabel *m_position;
    QLabel *m_total;
    QWidget *m_progress;
    QToolButton *m_speed;
    QMenu *m_menu = nullptr;
    ZelIcon *m_toggleIcon = nullptr;
    QWidget *m_toggle = nullptr;
};

} // namespace zel

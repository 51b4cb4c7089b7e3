#pragma once

#include "zel_widget.h"

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QStackedLayout;
class QVideoWidget;

namespace zel {

class MediaStream;

// A video or audio file in a player: the picture filling the page (keeping
// 30 px free at the top for the gallery's buttons) above a small row of
// controls (play or pause, position, time). The player reads the file as it
// arrives through a media stream over the session's request (the player itself
// cannot carry the session), so playback starts before the end has arrived and
// a file of any size plays in bounded memory; the position slider jumps where
// the server answers byte ranges. A refused request or a download that breaks
// off shows the no-preview page.
class VideoPlayerWidget : public ZelWidget
{
    Q_OBJECT
public:
    enum class State { loading, shown, noPreview };

    VideoPlayerWidget(QString url, QString title, QWidget *parent = nullptr);
    ~VideoPlayerWidget() override;

    State state() const { return m_state; }
    QMediaPlayer *player() const { return m_player; }
    QVideoWidget *videoWidget() const { return m_video; }
    QPushButton *playButton() const { return m_play; }
    MediaStream *stream() const { return m_stream; }

Q_SIGNALS:
    void stateChanged(VideoPlayerWidget::State state);

private:
    void showPlayer();
    void showNoPreview();
    void setState(State state);
    void syncControls();

    QString m_url;
    QString m_title;
    State m_state = State::loading;
    QStackedLayout *m_stack;
    MediaStream *m_stream = nullptr;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoWidget *m_video = nullptr;
    QPushButton *m_play = nullptr;
    QSlider *m_position = nullptr;
    QLabel *m_time = nullptr;
};

} // namespace zel

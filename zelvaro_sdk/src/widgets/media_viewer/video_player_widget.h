#pragma once

#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QStackedLayout;
class QTemporaryFile;
class QVideoWidget;

namespace zel {

// A video or audio file in a player: the picture filling the page (keeping
// 30 px free at the top for the gallery's buttons) above a small row of
// controls (play or pause, position, time). The file is fetched first through
// the request factory (the player itself cannot carry the session) into a
// private temporary file, at most the media cap; a failed fetch shows the
// no-preview page.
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

Q_SIGNALS:
    void stateChanged(VideoPlayerWidget::State state);

private:
    static QCoro::Task<> load(QPointer<VideoPlayerWidget> self, QString url);
    void show(QByteArray bytes);
    void showNoPreview();
    void setState(State state);
    void syncControls();

    QString m_url;
    QString m_title;
    State m_state = State::loading;
    QStackedLayout *m_stack;
    std::unique_ptr<QTemporaryFile> m_file;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoWidget *m_video = nullptr;
    QPushButton *m_play = nullptr;
    QSlider *m_position = nullptr;
    QLabel *m_time = nullptr;
};

} // namespace zel

/*
 * Plays a media stream in a page with a play button, a position slider and a time label. The
 * constructor opens the stream behind a loading page; the stream's started signal builds the
 * player and its controls, and its failed signal switches to the no-preview page. From then on the
 * player's signals lead to syncControls(), which sets the controls from the player's state, while
 * the controls act on the player and leave their own look to that path. The player reads from the
 * stream, so it has to be destroyed first.
 */
#include "widgets/media_viewer/video_player_widget.h"

#include "widgets/media_viewer/media_stream.h"
#include "widgets/media_viewer/no_preview.h"
#include "widgets/media_viewer/preview_download.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QStackedLayout>
#include <QStyle>
#include <QTime>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace zel {

namespace {
// Negative times count as 0. 65000 ms gives "1:05", and from 3600000 ms on the hours are shown, so
// 3725000 ms gives "1:02:05".
QString clock(qint64 ms)
{
    return QTime(0, 0)
        .addMSecs(int(std::max<qint64>(0, ms)))
        .toString(ms >= 3600000 ? QStringLiteral("h:mm:ss") : QStringLiteral("m:ss"));
}
} // namespace

VideoPlayerWidget::VideoPlayerWidget(QString url, QString title, QWidget *parent)
    : ZelWidget(parent)
    , m_url(std::move(url))
    , m_title(std::move(title))
{
    setObjectName(QStringLiteral("VideoPlayerWidget"));
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(new PreviewLoading(this));
    m_stream = new MediaStream(QUrl(m_url), this);
    connect(m_stream, &MediaStream::started, this, &VideoPlayerWidget::showPlayer);
    // A failure may come before the stream has started, when there is no player yet.
    connect(m_stream, &MediaStream::failed, this, [this] {
        // A download that breaks off ends the player's file where it broke;
        // the page says there is nothing to show rather than stop mid-way.
        if (m_player)
            m_player->stop();
        showNoPreview();
    });
}

VideoPlayerWidget::~VideoPlayerWidget()
{
    // The player goes before the stream it reads from.
    if (m_player)
        m_player->stop();
    // Both are children of this widget and the stream was added first, so the parent's own
    // clean-up could remove it while the player still has it as its source.
    delete m_player;
    m_player = nullptr;
}

void VideoPlayerWidget::showPlayer()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 30 + 44, 0, 8);
    m_video = new QVideoWidget(page);
    m_video->setObjectName(QStringLiteral("videoPicture"));
    column->addWidget(m_video, 1);
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(16, 0, 16, 0);
    m_play = new QPushButton(page);
    m_play->setObjectName(QStringLiteral("videoPlay"));
    m_play->setFixedSize(40, 32);
    m_position = new QSlider(Qt::Horizontal, page);
    m_position->setObjectName(QStringLiteral("videoPosition"));
    m_time = new QLabel(page);
    m_time->setTextFormat(Qt::PlainText);
    m_time->setStyleSheet(QStringLiteral("color: white"));
    controls->addWidget(m_play);
    controls->addWidget(m_position, 1);
    controls->addWidget(m_time);
    column->addLayout(controls);

    m_player = new QMediaPlayer(this);
    // A QMediaPlayer plays without sound until it is given an audio output.
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_video);
    // The icon is not touched here; it follows from playbackStateChanged through syncControls().
    // Nothing in showPlayer() calls play(), so this click is what starts playback.
    connect(m_play, &QPushButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    // A jump is asked for once the handle is let go (each one may move the
    // download), or at once for a click on the groove or a key.
    m_position->setSingleStep(5000);
    connect(m_position, &QSlider::sliderReleased, this,
            [this] { m_player->setPosition(m_position->sliderPosition()); });
    // Emitted while the handle is dragged: the label shows the time under the handle, and the
    // player stays where it is until the release.
    connect(m_position, &QSlider::sliderMoved, this, [this](int ms) {
        m_time->setText(clock(ms) + QStringLiteral(" / ") + clock(m_player->duration()));
    });
    // This signal comes before the slider takes over its new value, so sliderPosition() is read
    // rather than value(). Dragging triggers it as well, which the check for a held handle filters
    // out.
    connect(m_position, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (!m_position->isSliderDown())
            m_player->setPosition(m_position->sliderPosition());
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPlayerWidget::syncControls);
    connect(m_player, &QMediaPlayer::durationChanged, this, &VideoPlayerWidget::syncControls);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoPlayerWidget::syncControls);
    connect(m_player, &QMediaPlayer::seekableChanged, this, &VideoPlayerWidget::syncControls);
    // Only the file's name goes with the device, as a hint of its kind.
    m_player->setSourceDevice(m_stream, QUrl(QUrl(m_url).fileName()));
    // Gives the controls their first state without waiting for a signal from the player.
    syncControls();
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    setState(State::shown);
}

void VideoPlayerWidget::syncControls()
{
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    m_play->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    // The range is set before the value, because a slider clamps its value to the range.
    m_position->setRange(0, int(m_player->duration()));
    // A tenth of the length, but at least five seconds: 60000 ms for ten minutes, 5000 ms for a
    // clip of 30 seconds.
    m_position->setPageStep(std::max(5000, int(m_player->duration() / 10)));
    m_position->setEnabled(m_player->isSeekable());
    // While the handle is held, playback must not pull it away or overwrite the time that
    // sliderMoved shows.
    if (m_position->isSliderDown())
        return;
    // Does not seek: setValue() emits no actionTriggered, and valueChanged is not connected.
    m_position->setValue(int(m_player->position()));
    m_time->setText(clock(m_player->position()) + QStringLiteral(" / ") +
                    clock(m_player->duration()));
}

void VideoPlayerWidget::showNoPreview()
{
    auto *page = new NoPreview(m_title, this);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    setState(State::noPreview);
}

void VideoPlayerWidget::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

} // namespace zel

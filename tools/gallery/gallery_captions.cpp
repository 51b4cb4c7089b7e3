/*
 * Shows live captions in four variants and the caption settings sheet, all fed from local data.
 * Each stage has its own settings and transcript store, joined by an overlay laid over an empty
 * stage body. Settings and stores are owned by the page they serve.
 */
#include "gallery_captions.h"

#include "core/callkit/transcript/call_transcript_store.h"
#include "core/callkit/transcript/caption_settings.h"
#include "screens/meeting/captions/caption_settings_sheet.h"
#include "screens/meeting/captions/live_captions_overlay.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/stage/call_stage_scaffold.h"

#include <QDir>
#include <QGridLayout>
#include <QSettings>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {

// Caption settings of the gallery's own, kept out of the user's preferences.
CaptionSettings *gallerySettings(QObject *owner)
{
    // An ini file in the temporary directory stands in for the real preferences. It is cleared
    // before CaptionSettings is created on it, so values saved by an earlier run cannot alter the
    // picture.
    auto *prefs = new QSettings(QDir::temp().filePath(QStringLiteral("zel-gallery-captions.ini")),
                                QSettings::IniFormat, owner);
    prefs->clear();
    auto *settings = new CaptionSettings(prefs, owner);
    return settings;
}

QWidget *captionStage(bool solid, CaptionPosition position, QObject *owner)
{
    // Static because stores and overlays keep using it after this function returns. Nothing here
    // advances it, so time stands still for the captions.
    static ManualClock clock;
    CaptionSettings *settings = gallerySettings(owner);
    settings->update(
        CaptionSettings::Update{.lines = 2, .position = position, .solidBackground = solid});
    // This flips the visibility instead of setting it, so the result depends on the settings
    // starting from the cleared state.
    settings->toggleVisible();
    auto *store = new CallTranscriptStore(clock, owner);
    store->applyCaption(CaptionSegment{QStringLiteral("a"),
                                       QStringLiteral("Let's move the launch to Thursday."), true,
                                       5, QStringLiteral("Dana Whitfield")});
    store->applyCaption(CaptionSegment{QStringLiteral("b"), QStringLiteral("I can take the"), false,
                                       6, QStringLiteral("Ravi Menon")});
    // Has the same id as the segment before, so it is a longer reading of that line and not a
    // third one. With the settled line "a" this fills the two lines allowed above.
    store->applyCaption(CaptionSegment{QStringLiteral("b"),
                                       QStringLiteral("I can take the release notes and"), false, 6,
                                       QStringLiteral("Ravi Menon")});
    auto *body = new QWidget;
    body->setMinimumSize(300, 300);
    new LiveCaptionsOverlay(store, settings, 1, {}, {}, 6000, clock, body);
    auto *header = new CallStageHeader(QStringLiteral("Design review"), QString(), nullptr, {}, {});
    return new CallStageScaffold(header, body);
}

} // namespace

QWidget *liveCaptionsPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(16);
    // Columns differ in the background, solid then light; rows differ in the position, bottom then
    // top.
    grid->addWidget(captionStage(true, CaptionPosition::bottom, page), 0, 0);
    grid->addWidget(captionStage(false, CaptionPosition::bottom, page), 0, 1);
    grid->addWidget(captionStage(true, CaptionPosition::top, page), 1, 0);
    grid->addWidget(captionStage(false, CaptionPosition::top, page), 1, 1);
    return page;
}

QWidget *captionSettingsPage()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(16, 16, 16, 16);
    CaptionSettings *settings = gallerySettings(page);
    // Changes the text scale alone; the other options are left out of the update and stay as the
    // cleared settings give them.
    settings->update(CaptionSettings::Update{.scale = 1.15});
    auto *sheet = new CaptionSettingsSheet(settings);
    sheet->setMinimumSize(480, 820);
    box->addWidget(sheet, 0, Qt::AlignHCenter);
    return page;
}

} // namespace zel::gallery

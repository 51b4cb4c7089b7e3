#pragma once

class QWidget;

namespace zel::gallery {

// Live captions over the stage: solid and light panels, at the bottom and
// the top, with a settled and a still-recognised line.
QWidget *liveCaptionsPage();
// The caption settings sheet with its preview.
QWidget *captionSettingsPage();

} // namespace zel::gallery

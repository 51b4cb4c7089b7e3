#pragma once

#include "menu_position_calculator.h"

#include <QColor>
#include <QEasingCurve>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace qam {

// The settings of one overlay. The host always builds it with the values below;
// the overlay reads them rather than repeating the constants.
struct OverlayMenuConfig
{
    // The anchor's content in the page (its "key"): measured, then lifted.
    QPointer<QWidget> anchorKey;
    // The view the overlay shows as the lifted anchor: the anchor's own content,
    // moved into the overlay while the menu is shown and given back afterwards.
    QPointer<QWidget> anchorChild;
    // Space the menu keeps from the window's edges.
    QMarginsF padding;
    QPointer<QWidget> topView; // optional
    QPointer<QWidget> bottomView;
    // The host's steps: tell the anchor it is lifted; take the overlay away.
    std::function<void()> onAnchorExtracted;
    std::function<void()> onDismissed;
    OverlayMenuHorizontalAlignment topAlignment = OverlayMenuHorizontalAlignment::center;
    OverlayMenuHorizontalAlignment bottomAlignment = OverlayMenuHorizontalAlignment::center;
    int animationDurationMs = 200;
    QEasingCurve anchorFlightCurve = QEasingCurve::OutSine;
    QEasingCurve anchorScaleCurve = QEasingCurve::OutQuad; // decelerate
    QEasingCurve topViewCurve = QEasingCurve::OutCubic;
    QEasingCurve bottomViewCurve = QEasingCurve::OutCubic;
    QColor backdropColor = Qt::black;
    double backdropOpacity = 0.2;
    double blurSigmaX = 10;
    double blurSigmaY = 10;
    StickyMenuBehavior stickyBehavior = StickyMenuBehavior::bottom;
};

} // namespace qam

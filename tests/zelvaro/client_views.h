// Small steps the tests of the real client share on its views: the view on top
// of the router, a click at a widget's centre, a tap on a list row, and a test
// device taken away or brought back through the media stack.
#pragma once

#include "core/callkit/media/media_channel_values.h"
#include "core/routing/zel_router.h"
#include "kit_list_row.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QWidget>

namespace zeltest {

// The router's current page when it is a T, else the first T inside it.
template <class T> T *onTop()
{
    QWidget *page = zel::ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *own = qobject_cast<T *>(page))
        return own;
    return page->findChild<T *>();
}

inline void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A tap near the row's leading edge, where its title is.
inline void tapRow(zel::KitListRow *row)
{
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
}

// "devices.testPlug" or "devices.testUnplug" of a test device; whether the
// media stack did it.
inline bool testDevice(const QString &method, const QString &deviceId)
{
    engine::Value args = zel::mediaMapOf({{"deviceId", engine::Value(deviceId)}});
    return QCoro::waitFor(
               zel::mediaChannelCall(method, std::move(args), QStringLiteral("noDevice")))
        .toBool();
}

} // namespace zeltest

#pragma once

#include "zel_widget.h"

#include <optional>

namespace zel {

// An SVG icon of the SDK's assets, painted in one colour. Size: the given one,
// else 24; colour: the given one, else the token `icon`. Horizontal arrows are
// mirrored in right-to-left text.
class ZelIcon : public ZelWidget
{
    Q_OBJECT
public:
    explicit ZelIcon(QString assetPath, std::optional<double> size = std::nullopt,
                     std::optional<ZelColor> color = std::nullopt, QString semanticLabel = {},
                     QWidget *parent = nullptr);

    static bool isDirectional(const QString &assetPath);

    void setAssetPath(const QString &path);
    void setColor(std::optional<ZelColor> color);
    QString assetPath() const { return m_path; }
    double iconSize() const { return m_size.value_or(24.0); }
    ZelColor resolvedColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    std::optional<double> m_size;
    std::optional<ZelColor> m_color;
};

} // namespace zel

#pragma once
// Menu-bar titles with their image in front of the caption; Qt's styles draw
// either the image or the caption there.
#include <QProxyStyle>

class TMenuBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;

  static constexpr int IconSize = 16;
  static constexpr int Gap = 4;
};

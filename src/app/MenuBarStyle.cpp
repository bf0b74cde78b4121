#include "app/MenuBarStyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

void TMenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element != CE_MenuBarItem || !item || item->icon.isNull() || item->text.isEmpty()) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The style's own background and highlight, then image and caption side by side.
  QStyleOptionMenuItem bare(*item);
  bare.icon = QIcon();
  bare.text.clear();
  QProxyStyle::drawControl(element, &bare, painter, widget);

  const bool enabled = item->state & State_Enabled;
  const bool active = (item->state & State_Selected) && (item->state & State_Sunken);
  const QFontMetrics fm(item->font);
  const int textWidth = fm.horizontalAdvance(QString(item->text).remove(QLatin1Char('&')));
  const int left = item->rect.left() + (item->rect.width() - (IconSize + Gap + textWidth)) / 2;
  const QRect iconRect(left, item->rect.center().y() - IconSize / 2 + 1, IconSize, IconSize);
  item->icon.paint(painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);

  int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  flags |= proxy()->styleHint(SH_UnderlineShortcut, item, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
  const QRect textRect(iconRect.right() + 1 + Gap, item->rect.top(), textWidth + 2, item->rect.height());
  proxy()->drawItemText(painter, textRect, flags, item->palette, enabled, item->text,
                        active ? QPalette::HighlightedText : QPalette::ButtonText);
}

QSize TMenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
  if (type == CT_MenuBarItem)
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        item && !item->icon.isNull() && !item->text.isEmpty()) {
      // The menu bar measures only the image when there is one.
      const QFontMetrics fm(item->font);
      const QSize contents(fm.horizontalAdvance(QString(item->text).remove(QLatin1Char('&'))) + IconSize + Gap,
                           qMax(fm.height(), IconSize));
      return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

#include "ui/Images.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace Images {
namespace {
const char* const kNames[] = {"Open",     "Close",        "Save",     "Reload", "Find",          "Redo",
                              "Undo",     "Insert",       "Cut",      "Copy",   "Paste",         "Delete",
                              "FileFind", "Next",         "Previous", "Goto",   "PrevTab",       "NextTab",
                              "CloseTab", "Project",      "Exit",     "List",   "Tabs",          "Script",
                              "Execute",  "OpenExternal", "RunGame",  "About",  "ExportScripts", "ImportScripts"};
static_assert(sizeof kNames / sizeof kNames[0] == int(Image::Count));

QPixmap render(QSvgRenderer& svg, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  svg.render(&p);
  return pm;
}
}  // namespace

const char* Name(Image image) { return image == Image::None || image == Image::Count ? "" : kNames[int(image)]; }

QIcon Icon(Image image) {
  if (image == Image::None || image == Image::Count) return {};
  static QHash<int, QIcon> cache;
  auto it = cache.find(int(image));
  if (it != cache.end()) return *it;
  // Drawn here rather than by the SVG icon plugin, so nothing depends on plugins.
  QSvgRenderer svg(QStringLiteral(":/images/%1.svg").arg(QLatin1String(kNames[int(image)])));
  QIcon icon;
  if (svg.isValid()) {
    icon.addPixmap(render(svg, 16));
    icon.addPixmap(render(svg, 32));
  }
  cache.insert(int(image), icon);
  return icon;
}
}  // namespace Images

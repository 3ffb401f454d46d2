#pragma once
// The windows' symbols by their symbol names ("folder.badge.plus"), drawn from
// the pictures compiled into the resources and tinted in one colour.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tav::SymbolIcons {

/// The resource path of a symbol's picture; empty for a name the windows do not know.
QString resourcePath(const QString& name);
/// Every symbol name the resources hold.
QStringList names();

/// The symbol fitted into a square of `pixelSize` logical pixels, in `color`, for a screen of
/// `devicePixelRatio`. Cached per name, size, colour and ratio; a null pixmap for an unknown name.
QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);
/// The symbol as an icon for buttons and menus, in `color` at every size asked for.
QIcon icon(const QString& name, const QColor& color);

} // namespace tav::SymbolIcons

#pragma once
// The images a dragged row carries under the pointer: a compact copy of a
// folder row or a shortcut row on a card of its own, painted once when the drag
// starts with the rows' own paint helpers, at the screen's pixel ratio.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"

#include <QPixmap>

namespace tav {

class ApplicationMetadataCache;

namespace DragPreview {

/// The pixel ratio a drag image is painted at: the primary screen's, or 2 without a screen.
qreal screenDevicePixelRatio();

/// "1 Shortcut", else the count and "Shortcuts" (0 included).
QString folderCountText(qsizetype count);
/// The trigger chip's text width: wider for "§ as Hyper".
qreal triggerChipWidth(const ShortcutBinding& binding);

QPixmap folderPreview(const ShortcutFolder& folder, qsizetype shortcutCount, bool dark, qreal devicePixelRatio);
/// A paused shortcut's card is drawn at 0.78 opacity.
QPixmap shortcutPreview(
    const ShortcutBinding& binding, ApplicationMetadataCache* cache, bool dark, qreal devicePixelRatio);

} // namespace DragPreview

} // namespace tav

#pragma once
// How the main window's page is laid out for the size the window offers: the
// wide or narrow order of the cards, the paddings, the side column and the
// workspace's minimum height. Plain values, so every breakpoint is testable
// without a widget.

#include <QtGlobal>

namespace tav {

struct ContentLayout {
    /// The window content is never laid out smaller than this.
    static constexpr qreal minimumWindowWidth = 820;
    static constexpr qreal minimumWindowHeight = 725;
    /// The page, paddings included, never grows wider; a wider window centres it.
    static constexpr qreal maximumContentWidth = 1560;
    /// From this width on the side cards stand in a column beside the workspace.
    static constexpr qreal wideLayoutMinimumWidth = 1120;

    /// The header above everything, then the workspace with the side column at its right.
    bool wide = false;
    qreal horizontalPadding = 18;
    qreal verticalPadding = 18;
    /// Between the cards of the page's column (and, wide, between the workspace and the side column).
    qreal spacing = 16;
    /// Between the cards inside the side column.
    static constexpr qreal sideColumnSpacing = 16;
    /// Wide only; 0 in the narrow layout.
    qreal sideColumnWidth = 0;
    qreal workspaceMinimumHeight = 440;
    /// The page's left edge and width inside the window, paddings included.
    qreal pageLeft = 0;
    qreal pageWidth = minimumWindowWidth;

    /// The layout for a window content of `width` × `height` (the size offered before padding).
    static ContentLayout forSize(qreal width, qreal height);

    /// The page's left edge and width in an area `width` wide: at least the minimum window
    /// width, at most the maximum content width, centred.
    struct Page {
        qreal left = 0;
        qreal width = minimumWindowWidth;
    };
    static Page pageFor(qreal width);

    /// The workspace panel's height: its content's, grown to `minimum`; but when the page would fit
    /// the visible height with the content alone (`available`: what the rest of the page leaves of
    /// it), grown only as far as it still fits, so a page whose content fits never scrolls.
    static int workspaceHeight(qreal minimum, int content, int available);

    bool operator==(const ContentLayout&) const = default;
};

} // namespace tav

#pragma once
// What the workspace's folder rows and shortcut rows show and offer, decided
// from the published shortcut or folder alone: texts, symbols, chip widths,
// tool tips, the geometry of a row at a given width and the items of its
// actions menu. Plain values and functions; the list's delegate only paints
// them and the view only binds clicks to them.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tav {

class ApplicationMetadataCache;

/// Text from data shown on one line: tabs and line breaks read as spaces.
QString singleLineText(const QString& text);
/// A QAction's text: `&` shown literally rather than as a mnemonic, on one line.
QString menuItemText(const QString& text);

// MARK: Shortcut rows

/// A shortcut row's own values, computed once per published change.
struct ShortcutRowValue {
    QUuid id;
    std::optional<QUuid> folderID;
    QString name;
    QString kindSymbol;
    QString kindLabel;
    std::optional<QString> holdBadge;
    QString activationDescription;
    QString triggerText;
    QString triggerAccessibleText;
    qreal triggerMaximumWidth = 118;
    ShortcutApplicationScope scope;
    QString actionText;
    bool isEnabled = true;

    /// 1 while enabled, 0.62 while paused.
    qreal opacity() const { return isEnabled ? 1.0 : 0.62; }
    QString kindLineAccessibleText() const { return kindLabel + QStringLiteral(", ") + activationDescription; }
    QString triggerToolTip() const { return QStringLiteral("Trigger: ") + triggerText; }
    QString triggerAccessibleLabel() const { return QStringLiteral("Trigger: ") + triggerAccessibleText; }
    QString actionToolTip() const { return QStringLiteral("Action: ") + actionText; }

    bool operator==(const ShortcutRowValue&) const = default;
};

ShortcutRowValue shortcutRowValue(const ShortcutBinding& binding);
/// The symbol of the trigger's kind on the row's tile.
QString triggerKindSymbol(ShortcutTrigger::Kind kind);
/// The Hyper output's text under "§ as Hyper" ("Not set" without one), else the action's own text.
QString shortcutActionText(const ShortcutBinding& binding);
/// The scope chip's tool tip; looks up every application of the scope (hover only).
QString scopeHelpText(const ShortcutApplicationScope& scope, ApplicationMetadataCache& cache);
/// The scope chip's text: the cache's summary, or without a cache the stored names' form.
QString scopeChipText(const ShortcutApplicationScope& scope, ApplicationMetadataCache* cache);

namespace ShortcutRowText {
QString handleToolTip();
QString menuToolTip();
} // namespace ShortcutRowText

/// One chip's width bounds.
struct ChipBounds {
    qreal minimum = 0;
    qreal maximum = 0;
};
inline constexpr ChipBounds scopeChipBounds{62, 148};
inline constexpr ChipBounds actionChipBounds{68, 178};
inline ChipBounds triggerChipBounds(qreal maximum) { return {50, maximum}; }

/// A chip's text as drawn in `width`: at full size when it fits, else shrunk down to 0.72 of the
/// size and, when it still does not fit, elided in the middle.
struct ChipFit {
    QString text;
    int pixelSize = 0;
    bool operator==(const ChipFit&) const = default;
};
QFont chipFont(int pixelSize);
ChipFit fitChipText(const QString& text, qreal width);

/// Where everything of a shortcut row sits, in the card's coordinates (card at the origin).
struct ShortcutRowLayout {
    QRectF card;
    QRectF handle;
    QRectF tile;
    QRectF title;
    QRectF nameLine;
    QRectF kindLine;
    QRectF triggerChip;
    QRectF firstArrow;
    QRectF scopeChip;
    QRectF secondArrow;
    QRectF actionChip;
    QRectF switchFace;
    QRectF menu;
};

namespace ShortcutRowMetrics {
inline constexpr qreal padding = 12;
inline constexpr qreal blockSpacing = 8;
inline constexpr qreal handleWidth = 22;
inline constexpr qreal handleHeight = 40;
inline constexpr qreal tileSize = 44;
inline constexpr qreal identitySpacing = 10;
inline constexpr qreal identityMinimumWidth = 174;
inline constexpr qreal identityIdealWidth = 208;
inline constexpr qreal identityMaximumWidth = 240;
inline constexpr qreal chipSpacing = 7;
inline constexpr qreal arrowSize = 10;
inline constexpr qreal chipHeight = 26;
inline constexpr qreal chipHorizontalPadding = 9;
inline constexpr qreal controlSpacing = 10;
inline constexpr QSizeF switchSize{32, 18};
inline constexpr qreal menuSize = 28;
inline constexpr qreal controlsTrailingPadding = 3;
/// Padding around the tallest block (the tile).
inline constexpr qreal cardHeight = 2 * padding + tileSize;
} // namespace ShortcutRowMetrics

/// The row laid out in a card `width` wide. A chip's frame takes the width it is offered within its
/// bounds, whatever its text (which is centred inside): its maximum while the row has room, all of
/// them shrinking towards their minimums when it has not. So the chips of rows of one kind have one
/// width, and their arrows stand in straight columns.
ShortcutRowLayout shortcutRowLayout(qreal width, ChipBounds triggerBounds);
/// The row of `value` laid out in a card `width` wide.
ShortcutRowLayout shortcutRowLayout(const ShortcutRowValue& value, qreal width);

/// The gap that separates a row of the workspace's list from the next.
inline constexpr int workspaceRowSpacing = 9;

/// The part of a row under a point; `card` is the rest of the card, `none` the gap between rows.
enum class RowZone {
    none,
    card,
    handle,
    tile,
    nameLine,
    kindLine,
    triggerChip,
    scopeChip,
    actionChip,
    switchFace,
    menu,
    folderName,
};
RowZone shortcutRowZone(const ShortcutRowLayout& layout, const QPointF& point);

/// What a key does to the list's current row, as the pointer would: Space presses a shortcut's
/// switch; Return and Enter open the row (a shortcut's editor, a folder's contents), Space opens a
/// folder; the Menu key and Shift+F10 open the row's actions menu. `zone` none: the key is the
/// list's own (moving between rows).
RowZone rowKeyZone(int key, Qt::KeyboardModifiers modifiers, bool isFolder);
/// The tool tip of a zone, plain text; the scope's is asked for only over the scope chip.
QString shortcutRowToolTip(const ShortcutRowValue& value, RowZone zone, const std::function<QString()>& scopeHelp);

// MARK: Folder rows

struct FolderRowValue {
    ShortcutFolder folder;
    qsizetype shortcutCount = 0;
    std::optional<std::pair<qsizetype, qsizetype>> duplicatePosition;

    /// "0 Shortcuts", "1 Shortcut", "2 Shortcuts".
    QString countText() const;
    /// The count, and " • Folder i of k" for a shared name.
    QString subtitle() const;
    QString accessibleLabel() const;

    bool operator==(const FolderRowValue&) const = default;
};

FolderRowValue folderRowValue(const ShortcutFolder& folder, const QList<ShortcutFolder>& folders, qsizetype count);

namespace FolderRowText {
QString openHint();
QString menuToolTip();
QString handleToolTip();
QString destinationSubtitle(const QString& name);
} // namespace FolderRowText

/// Where everything of a folder row sits, in the card's coordinates.
struct FolderRowLayout {
    QRectF card;
    QRectF handle;
    QRectF open;
    QRectF tile;
    QRectF name;
    QRectF subtitle;
    QRectF chevron;
    QRectF menu;
};

namespace FolderRowMetrics {
inline constexpr qreal padding = 12;
inline constexpr qreal tileSize = 44;
inline constexpr qreal labelSpacing = 11;
inline constexpr qreal lineSpacing = 3;
inline constexpr qreal chevronSize = 10;
} // namespace FolderRowMetrics

QFont folderNameFont();
QFont folderSubtitleFont();
/// The name's height at most two lines in `width`, as it wraps.
qreal folderNameHeight(const QString& name, qreal width);
FolderRowLayout folderRowLayout(qreal width, const QString& name);
RowZone folderRowZone(const FolderRowLayout& layout, const QPointF& point);
QString folderRowToolTip(const FolderRowValue& value, RowZone zone);

// MARK: Menus

/// What a row's menu item does.
enum class RowCommand {
    edit,
    moveToRoot,
    moveToFolder,
    moveUp,
    moveDown,
    remove,
    open,
    rename,
};

/// One entry of a row's actions menu: an item, a divider, or the "Move to Folder…" submenu.
struct RowMenuItem {
    enum class Kind { item, divider, submenu };
    Kind kind = Kind::item;
    QString title;
    QString symbol;
    RowCommand command = RowCommand::edit;
    bool enabled = true;
    bool destructive = false;
    /// The destination of "moveToFolder".
    std::optional<QUuid> folderID;
    QList<RowMenuItem> children;

    static RowMenuItem divider() { return {Kind::divider, {}, {}, RowCommand::edit, true, false, {}, {}}; }
    bool operator==(const RowMenuItem&) const = default;
};

/// The shortcut row's menu, the enabled states from the controller's answers when it opens.
QList<RowMenuItem> shortcutMenuItems(const ShortcutBinding& binding, const QList<ShortcutFolder>& folders,
    bool canMoveUp, bool canMoveDown);
QList<RowMenuItem> folderMenuItems(bool canMoveUp, bool canMoveDown);

} // namespace tav

/*
 * Turns shortcuts and folders into what their rows show, without painting anything. The value
 * functions collect a row's texts and flags, and the layout functions place its parts in card
 * coordinates with the origin at the card's corner. Painting and hit testing can then use the same
 * rectangles, the zone functions mapping a point to a part and the tool tip functions mapping that
 * part to a text. The menu functions build the row's actions as plain data. No state is kept here,
 * but text measurement depends on the theme's fonts, so a layout has to be recomputed when they
 * change.
 */
#include "TAV/windows/workspace/WorkspaceRows.h"

#include "TAV/model/ShortcutDisplayText.h"
#include "TAV/windows/look/KeySymbolText.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/workspace/WorkspaceContent.h"

#include <QFontMetricsF>

#include <algorithm>
#include <array>

namespace tav {

// Replaces character for character, so the length is unchanged and "\r\n" becomes two spaces. The
// copy keeps the caller's text untouched.
QString singleLineText(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

// A single `&` in an action's text would be taken as a mnemonic marker, so "R&D" becomes "R&&D"
// and shows as "R&D".
QString menuItemText(const QString& text)
{
    return singleLineText(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// MARK: Shortcut rows

QString triggerKindSymbol(ShortcutTrigger::Kind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later. Unsupported kinds fall through to the question mark.
    switch (kind) {
    case ShortcutTrigger::Kind::keyboard:
        return QStringLiteral("keyboard.fill");
    case ShortcutTrigger::Kind::mouse:
        return QStringLiteral("computermouse.fill");
    case ShortcutTrigger::Kind::modifiersOnly:
        return QStringLiteral("command");
    case ShortcutTrigger::Kind::scroll:
        return QStringLiteral("scroll");
    case ShortcutTrigger::Kind::unsupported:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

// Under this interpretation the row shows the Hyper output and not `binding.action`, and the
// output may be absent.
QString shortcutActionText(const ShortcutBinding& binding)
{
    if (binding.triggerInterpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper) {
        const std::optional<ShortcutAction> output = binding.hyperOutputAction();
        return output ? displayText(*output) : QStringLiteral("Not set");
    }
    return displayText(binding.action);
}

ShortcutRowValue shortcutRowValue(const ShortcutBinding& binding)
{
    ShortcutRowValue value;
    value.id = binding.id;
    value.folderID = binding.folderID;
    value.name = binding.name;
    value.kindSymbol = triggerKindSymbol(binding.trigger.kind);
    value.kindLabel = kindLabel(binding.trigger, binding.triggerInterpretation);
    value.holdBadge = holdBadgeText(binding);
    value.activationDescription = activationDescription(binding);
    value.triggerText = displayText(binding.trigger, binding.triggerInterpretation);
    value.triggerAccessibleText = accessibilityText(binding.trigger, binding.triggerInterpretation);
    // The interpretation is tested before the trigger's kind, so it decides when both apply. Other
    // triggers keep the default maximum of 118. A larger maximum also moves the width at which the
    // chips start to shrink: about 809 for 118, but 865 for 174.
    if (binding.triggerInterpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper)
        value.triggerMaximumWidth = 174;
    else if (binding.trigger.kind == ShortcutTrigger::Kind::scroll)
        value.triggerMaximumWidth = 138;
    value.scope = binding.applicationScope;
    value.actionText = shortcutActionText(binding);
    value.isEnabled = binding.isEnabled;
    return value;
}

// Asks the cache once per application in the scope, so the cost grows with the list. One name
// reads "Works only in A", several read "Works in: A, B".
QString scopeHelpText(const ShortcutApplicationScope& scope, ApplicationMetadataCache& cache)
{
    if (scope.isAll())
        return QStringLiteral("Works in all applications");
    QStringList names;
    names.reserve(scope.applications.size());
    for (const ShortcutApplication& application : scope.applications)
        names << cache.applicationLabel(application, QStringLiteral(" (unavailable)"));
    if (names.size() == 1)
        return QStringLiteral("Works only in ") + names.first();
    return QStringLiteral("Works in: ") + names.join(QStringLiteral(", "));
}

QString scopeChipText(const ShortcutApplicationScope& scope, ApplicationMetadataCache* cache)
{
    if (cache)
        return cache->scopeSummary(scope);
    if (const std::optional<QString> count = ApplicationMetadataCache::scopeCountText(scope))
        return *count;
    // Reached when scopeCountText has no text for this scope. It reads the first application, so
    // the scope must hold at least one here.
    return scope.applications.first().displayName;
}

namespace ShortcutRowText {
QString handleToolTip()
{
    return QStringLiteral("Drag to reorder");
}
QString menuToolTip()
{
    return QStringLiteral("Shortcut actions");
}
} // namespace ShortcutRowText

QFont chipFont(int pixelSize)
{
    return theme::monospacedFont(pixelSize, QFont::DemiBold);
}

namespace {

// The chip text starts at this size and goes down in whole pixels: 10, 9, then 8, as 0.72 * 10 is
// 7.2 and is rounded up.
constexpr int chipPixelSize = 10;
// 0.72 of the chip's size, in whole pixels that stay at or above it.
constexpr int chipSmallestPixelSize = 8;

} // namespace

// Tries the sizes from largest to smallest and returns the first that fits between the paddings: a
// 62 wide chip has 62 - 2 * 9 = 44 for its text. Text is elided only after the smallest size
// fails. The size is returned with the text because the painter must draw with the font that was
// measured.
ChipFit fitChipText(const QString& text, qreal width)
{
    const QString line = singleLineText(text);
    const qreal room = std::max<qreal>(0, width - 2 * ShortcutRowMetrics::chipHorizontalPadding);
    for (int size = chipPixelSize; size >= chipSmallestPixelSize; --size) {
        if (theme::runsAdvance(line, chipFont(size)) <= room)
            return {line, size};
    }
    return {theme::elidedRunsText(line, chipFont(chipSmallestPixelSize), room), chipSmallestPixelSize};
}

// Works from both ends inwards: the handle fixes the left side, menu and switch the right, and
// identity block and chips share the middle. With a trigger maximum of 118 a card of 875 or more
// gives everything its maximum. From 875 down to 809 the identity block shrinks from 240 to 174,
// and below 809 the chips shrink too.
ShortcutRowLayout shortcutRowLayout(qreal width, ChipBounds triggerBounds)
{
    using namespace ShortcutRowMetrics;
    ShortcutRowLayout l;
    l.card = QRectF(0, 0, width, cardHeight);
    const qreal middle = cardHeight / 2;
    // Each part is centred on the card's middle line, so parts of different heights line up: in
    // the 68 high card a 26 high chip starts at 21.
    const auto centred = [middle](qreal x, qreal w, qreal h) { return QRectF(x, middle - h / 2, w, h); };

    l.handle = centred(padding, handleWidth, handleHeight);
    const qreal right = width - padding - controlsTrailingPadding;
    l.menu = centred(right - menuSize, menuSize, menuSize);
    l.switchFace = centred(l.menu.left() - controlSpacing - switchSize.width(), switchSize.width(), switchSize.height());

    // The chips take the free width first, up to their maximums; what they leave widens the
    // identity block up to its maximum, so a name is not cut while the row has room.
    const qreal identityLeft = l.handle.right() + blockSpacing;
    const qreal chipsWanted = triggerBounds.maximum + scopeChipBounds.maximum + actionChipBounds.maximum
        + 2 * arrowSize + 4 * chipSpacing;
    // What remains for the identity block once the chips have their maximums and a gap on each
    // side of the block is taken off. For a trigger maximum of 118 this is the card's width minus
    // 635, and it may be negative in a narrow card; the clamp then gives the minimum.
    const qreal free = l.switchFace.left() - blockSpacing - identityLeft - blockSpacing - chipsWanted;
    const qreal identityWidth = std::clamp(free, identityMinimumWidth, identityMaximumWidth);
    l.tile = centred(identityLeft, tileSize, tileSize);
    l.title = QRectF(l.tile.right() + identitySpacing, padding,
        identityWidth - tileSize - identitySpacing, tileSize);
    const qreal nameHeight = QFontMetricsF(theme::font(theme::TextStyle::body, QFont::DemiBold)).lineSpacing();
    const qreal kindHeight = QFontMetricsF(theme::font(theme::TextStyle::caption2)).lineSpacing();
    // Name and kind line are centred as one block with a gap of 3, using the heights of the very
    // fonts they are drawn in.
    const qreal titleTop = middle - (nameHeight + 3 + kindHeight) / 2;
    l.nameLine = QRectF(l.title.left(), titleTop, l.title.width(), nameHeight);
    l.kindLine = QRectF(l.title.left(), titleTop + nameHeight + 3, l.title.width(), kindHeight);

    const qreal chipsLeft = identityLeft + identityWidth + blockSpacing;
    const qreal chipsRight = l.switchFace.left() - blockSpacing;
    const qreal fixed = 2 * arrowSize + 4 * chipSpacing;
    std::array<qreal, 3> widths{triggerBounds.maximum, scopeChipBounds.maximum, actionChipBounds.maximum};
    const std::array<qreal, 3> minimums{triggerBounds.minimum, scopeChipBounds.minimum, actionChipBounds.minimum};
    // For a 700 wide card and a trigger maximum of 118 the chips lie between 224 and 607, and 48
    // of that goes to arrows and gaps. The room is 335 against 444 wanted, an excess of 109.
    const qreal room = std::max<qreal>(0, chipsRight - chipsLeft - fixed);
    qreal excess = widths[0] + widths[1] + widths[2] - room;
    if (excess > 0) {
        // Each chip gives up width in proportion to what it has above its minimum.
        qreal slack = 0;
        for (size_t i = 0; i < widths.size(); ++i)
            slack += widths[i] - minimums[i];
        // With an excess of 109 and a slack of 68 + 86 + 110 = 264 the share is about 0.41, giving
        // chips of roughly 90, 112 and 133. The limit of 1 keeps each chip at or above its
        // minimum, and the test for slack avoids a division by zero when the maximums equal the
        // minimums.
        const qreal share = slack > 0 ? std::min<qreal>(1, excess / slack) : 0;
        for (size_t i = 0; i < widths.size(); ++i)
            widths[i] -= (widths[i] - minimums[i]) * share;
    }
    const qreal total = widths[0] + widths[1] + widths[2] + fixed;
    // Spare width is split evenly on both sides of the strip: at 1000 wide 125 are left over and
    // the strip starts 62.5 further right. If the strip is wider than its space, the outer maximum
    // pins its start to the left limit, so it never slides over the name.
    qreal x = std::max(chipsLeft, chipsLeft + (chipsRight - chipsLeft - total) / 2);
    l.triggerChip = centred(x, widths[0], chipHeight);
    x = l.triggerChip.right() + chipSpacing;
    l.firstArrow = centred(x, arrowSize, arrowSize);
    x = l.firstArrow.right() + chipSpacing;
    l.scopeChip = centred(x, widths[1], chipHeight);
    x = l.scopeChip.right() + chipSpacing;
    l.secondArrow = centred(x, arrowSize, arrowSize);
    x = l.secondArrow.right() + chipSpacing;
    l.actionChip = centred(x, widths[2], chipHeight);
    return l;
}

ShortcutRowLayout shortcutRowLayout(const ShortcutRowValue& value, qreal width)
{
    return shortcutRowLayout(width, triggerChipBounds(value.triggerMaximumWidth));
}

// Takes the point in card coordinates, so the row's own position must be subtracted first. The
// first match in the table wins, and the controls come before the chips: if a very narrow card
// makes the action chip reach the switch, the switch still gets the click. The arrows and the free
// space around the texts count as `card`.
RowZone shortcutRowZone(const ShortcutRowLayout& l, const QPointF& p)
{
    if (!l.card.contains(p))
        return RowZone::none;
    const std::pair<const QRectF*, RowZone> zones[] = {{&l.handle, RowZone::handle}, {&l.switchFace, RowZone::switchFace},
        {&l.menu, RowZone::menu}, {&l.tile, RowZone::tile}, {&l.nameLine, RowZone::nameLine},
        {&l.kindLine, RowZone::kindLine}, {&l.triggerChip, RowZone::triggerChip},
        {&l.scopeChip, RowZone::scopeChip}, {&l.actionChip, RowZone::actionChip}};
    for (const auto& [rect, zone] : zones) {
        if (rect->contains(p))
            return zone;
    }
    return RowZone::card;
}

RowZone rowKeyZone(int key, Qt::KeyboardModifiers modifiers, bool isFolder)
{
    // Enter on the numeric pad arrives with the keypad modifier set. Without masking it, the check
    // for held modifiers below would reject that key.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Menu && held == Qt::NoModifier)
        return RowZone::menu;
    if (key == Qt::Key_F10 && held == Qt::ShiftModifier)
        return RowZone::menu;
    // Has to follow the test for Shift+F10, which it would otherwise swallow. Combinations such as
    // Ctrl+Space are left to the list.
    if (held != Qt::NoModifier)
        return RowZone::none;
    switch (key) {
    case Qt::Key_Space:
        return isFolder ? RowZone::card : RowZone::switchFace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return RowZone::card;
    default:
        return RowZone::none;
    }
}

// `scopeHelp` is called for the scope chip alone, which keeps its application lookups away from
// the other zones. It must hold a callable there, as an empty std::function throws. Zones without
// a tip return an empty string.
QString shortcutRowToolTip(const ShortcutRowValue& value, RowZone zone, const std::function<QString()>& scopeHelp)
{
    switch (zone) {
    case RowZone::handle:
        return ShortcutRowText::handleToolTip();
    case RowZone::kindLine:
        return value.activationDescription;
    case RowZone::triggerChip:
        return value.triggerToolTip();
    case RowZone::scopeChip:
        return scopeHelp();
    case RowZone::actionChip:
        return value.actionToolTip();
    case RowZone::menu:
        return ShortcutRowText::menuToolTip();
    default:
        return {};
    }
}

// MARK: Folder rows

QString FolderRowValue::countText() const
{
    return QString::number(shortcutCount) + (shortcutCount == 1 ? QStringLiteral(" Shortcut") : QStringLiteral(" Shortcuts"));
}

// A folder that shares its name reads like "3 Shortcuts • Folder 2 of 3"; with a unique name the
// count stands alone.
QString FolderRowValue::subtitle() const
{
    if (!duplicatePosition)
        return countText();
    return countText() + QStringLiteral(" • Folder ") + QString::number(duplicatePosition->first)
        + QStringLiteral(" of ") + QString::number(duplicatePosition->second);
}

// Spells the duplicate position out in words, as in "Folder Work, 3 Shortcuts, duplicate name
// folder 2 of 3", so the parts are separated by commas and not by the visible bullet.
QString FolderRowValue::accessibleLabel() const
{
    QString label = QStringLiteral("Folder ") + folder.name + QStringLiteral(", ") + countText();
    if (duplicatePosition)
        label += QStringLiteral(", duplicate name folder ") + QString::number(duplicatePosition->first)
            + QStringLiteral(" of ") + QString::number(duplicatePosition->second);
    return label;
}

FolderRowValue folderRowValue(const ShortcutFolder& folder, const QList<ShortcutFolder>& folders, qsizetype count)
{
    // The values are matched to the struct's fields by position, so this line depends on their
    // declaration order.
    return {folder, count, duplicateNameInfo(folder, folders)};
}

namespace FolderRowText {
QString openHint()
{
    return QStringLiteral("Open folder. A dragged shortcut can be dropped here to move it into this folder.");
}
QString menuToolTip()
{
    return QStringLiteral("Folder actions");
}
QString handleToolTip()
{
    return QStringLiteral("Drag to reorder folder");
}
QString destinationSubtitle(const QString& name)
{
    return QStringLiteral("Move to ") + name;
}
} // namespace FolderRowText

QFont folderNameFont()
{
    return theme::font(theme::TextStyle::body, QFont::DemiBold);
}

QFont folderSubtitleFont()
{
    return theme::font(theme::TextStyle::caption2);
}

// An empty name still counts as one line, so the row keeps its shape, and the width is held at 1
// or more for the wrapping. The font and the limit of two lines have to match those used for
// painting.
qreal folderNameHeight(const QString& name, qreal width)
{
    const QFont font = folderNameFont();
    const qsizetype lines = LineLimitedLabel::layoutLines(name, font, std::max<qreal>(1, width), 2).size();
    return qreal(std::max<qsizetype>(1, lines)) * QFontMetricsF(font).lineSpacing();
}

// Horizontal positions come first, because the text's width decides how the name wraps and so how
// high the card is. In a card 400 wide the name gets 400 - 180 = 220. All vertical positions then
// follow from the height, which means the card's height can change with its width.
FolderRowLayout folderRowLayout(qreal width, const QString& name)
{
    using namespace FolderRowMetrics;
    FolderRowLayout l;
    const qreal openLeft = padding + ShortcutRowMetrics::handleWidth + ShortcutRowMetrics::blockSpacing;
    const qreal menuLeft
        = width - padding - ShortcutRowMetrics::controlsTrailingPadding - ShortcutRowMetrics::menuSize;
    const qreal openRight = menuLeft - ShortcutRowMetrics::blockSpacing;
    const qreal textLeft = openLeft + tileSize + labelSpacing;
    const qreal textWidth = std::max<qreal>(1, openRight - chevronSize - 2 * labelSpacing - textLeft);
    const qreal nameHeight = folderNameHeight(name, textWidth);
    const qreal subtitleHeight = QFontMetricsF(folderSubtitleFont()).lineSpacing();
    const qreal textHeight = nameHeight + lineSpacing + subtitleHeight;
    // The tile sets the smallest content height. With lines of 20 and 15, a one line name needs 20
    // + 3 + 15 = 38, so the tile's 44 counts and the card is 68 high; two lines need 58 and make
    // it 82.
    const qreal contentHeight = std::max({tileSize, ShortcutRowMetrics::handleHeight, textHeight});
    const qreal height = 2 * padding + contentHeight;
    const qreal middle = height / 2;
    const auto centred = [middle](qreal x, qreal w, qreal h) { return QRectF(x, middle - h / 2, w, h); };
    l.card = QRectF(0, 0, width, height);
    l.handle = centred(padding, ShortcutRowMetrics::handleWidth, ShortcutRowMetrics::handleHeight);
    // Runs from the tile's left edge to the chevron's right edge, leaving the handle and the menu
    // outside.
    l.open = QRectF(openLeft, padding, openRight - openLeft, contentHeight);
    l.tile = centred(openLeft, tileSize, tileSize);
    const qreal textTop = middle - textHeight / 2;
    l.name = QRectF(textLeft, textTop, textWidth, nameHeight);
    l.subtitle = QRectF(textLeft, textTop + nameHeight + lineSpacing, textWidth, subtitleHeight);
    l.chevron = centred(openRight - chevronSize, chevronSize, chevronSize);
    l.menu = centred(menuLeft, ShortcutRowMetrics::menuSize, ShortcutRowMetrics::menuSize);
    return l;
}

// Tile, subtitle and chevron are not told apart: they return `card`, like the empty space around
// them. The name has a zone of its own because it has its own tool tip.
RowZone folderRowZone(const FolderRowLayout& l, const QPointF& p)
{
    if (!l.card.contains(p))
        return RowZone::none;
    if (l.handle.contains(p))
        return RowZone::handle;
    if (l.menu.contains(p))
        return RowZone::menu;
    if (l.name.contains(p))
        return RowZone::folderName;
    return RowZone::card;
}

QString folderRowToolTip(const FolderRowValue& value, RowZone zone)
{
    switch (zone) {
    case RowZone::handle:
        return FolderRowText::handleToolTip();
    case RowZone::menu:
        return FolderRowText::menuToolTip();
    case RowZone::folderName:
        // The row may cut the name after two lines, so the tip gives it in full.
        return value.folder.name;
    default:
        return {};
    }
}

// MARK: Menus

namespace {

// Fills RowMenuItem by position, leaving symbol, folder and children empty and `destructive`
// false. A field added or moved in the struct has to be matched here, in `divider` and in the
// submenu below.
RowMenuItem item(const QString& title, RowCommand command, bool enabled = true)
{
    return {RowMenuItem::Kind::item, title, {}, command, enabled, false, {}, {}};
}

RowMenuItem deleteItem()
{
    RowMenuItem remove = item(QStringLiteral("Delete"), RowCommand::remove);
    remove.destructive = true;
    return remove;
}

} // namespace

// Builds the menu from top to bottom: Edit, the possible moves between folders, the moves within
// the list, Delete. For a shortcut in folder A, with A and B existing, the middle part offers My
// Shortcuts and a submenu holding B.
QList<RowMenuItem> shortcutMenuItems(
    const ShortcutBinding& binding, const QList<ShortcutFolder>& folders, bool canMoveUp, bool canMoveDown)
{
    QList<RowMenuItem> items{item(QStringLiteral("Edit"), RowCommand::edit), RowMenuItem::divider()};
    // Records whether a folder move was added. A shortcut outside any folder, with no folders to
    // go to, gets neither entry, and the divider after them is then left out so that two never
    // meet.
    bool moves = false;
    if (binding.folderID) {
        RowMenuItem root = item(QStringLiteral("Move to My Shortcuts"), RowCommand::moveToRoot);
        root.symbol = QStringLiteral("tray");
        items << root;
        moves = true;
    }
    RowMenuItem submenu{RowMenuItem::Kind::submenu, QStringLiteral("Move to Folder…"), QStringLiteral("folder"),
        RowCommand::moveToFolder, true, false, {}, {}};
    for (const ShortcutFolder& folder : folders) {
        // Skips the folder the shortcut is already in. An unset `folderID` equals no folder's id,
        // so a shortcut at the root is offered all of them.
        if (binding.folderID == folder.id)
            continue;
        RowMenuItem destination = item(folderMenuTitle(folder, folders), RowCommand::moveToFolder);
        // The destinations share one command, so this id is what tells them apart when one is
        // chosen.
        destination.folderID = folder.id;
        submenu.children << destination;
    }
    if (!submenu.children.isEmpty()) {
        items << submenu;
        moves = true;
    }
    if (moves)
        items << RowMenuItem::divider();
    // A move that isn't possible is listed but disabled, so the entries keep their order at the
    // ends of the list.
    items << item(QStringLiteral("Move Up"), RowCommand::moveUp, canMoveUp)
          << item(QStringLiteral("Move Down"), RowCommand::moveDown, canMoveDown) << RowMenuItem::divider()
          << deleteItem();
    return items;
}

// The set of entries is fixed; the two flags only enable or disable the moves.
QList<RowMenuItem> folderMenuItems(bool canMoveUp, bool canMoveDown)
{
    return {item(QStringLiteral("Open"), RowCommand::open), item(QStringLiteral("Rename"), RowCommand::rename),
        RowMenuItem::divider(), item(QStringLiteral("Move Up"), RowCommand::moveUp, canMoveUp),
        item(QStringLiteral("Move Down"), RowCommand::moveDown, canMoveDown), RowMenuItem::divider(), deleteItem()};
}

} // namespace tav

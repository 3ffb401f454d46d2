/*
 * Draws a button that names the active preset and fills its menu from the controller. Free
 * functions decide the name, the items and the effect of a choice from plain values, and the
 * widgets paint or forward the result. A controller change leads to refresh(), which updates the
 * face alone, while the menu is rebuilt just before it opens. Over an empty layout a preset goes
 * straight to the controller; replacing or clearing a layout emits a signal so that the owner can
 * ask first.
 */
#include "TAV/windows/presets/PresetLibraryCard.h"

#include "TAV/controller/TAVController.h"
#include "TAV/windows/cards/CardHeading.h"
#include "TAV/windows/cards/ControllerChanges.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"

#include <QBoxLayout>
#include <QMenu>
#include <QPainter>

namespace tav {

namespace {

constexpr int faceHeight = 48;
constexpr int facePadding = 13;
constexpr int chevronSide = 10;

QFont captionFont()
{
    return theme::font(theme::TextStyle::caption2, QFont::DemiBold);
}
QFont nameFont()
{
    return theme::font(theme::TextStyle::callout, QFont::Bold);
}

} // namespace

QString presetMenuFaceName(const TAVDerivedState& state)
{
    return state.activePresetName.value_or(QStringLiteral("Select preset"));
}

QList<PresetMenuItem> presetMenuItems(const TAVDerivedState& state, bool layoutIsEmpty)
{
    using Kind = PresetMenuItem::Kind;
    QList<PresetMenuItem> items;
    for (const PresetOption& option : state.presetOptions) {
        // Compared by id, so two presets with the same name are told apart. Without an active id
        // no item gets the checkmark.
        const bool active = state.activePresetID && *state.activePresetID == option.id;
        items.append({Kind::preset, option.name, active ? QStringLiteral("checkmark") : QString(), option});
    }
    items.append({Kind::divider, {}, {}, std::nullopt});
    items.append({Kind::managePresets, QStringLiteral("Manage Presets…"), QStringLiteral("slider.horizontal.3"),
        std::nullopt});
    // With two presets and a shortcut in the layout the list has five items: two presets, the
    // divider, the manager and this one. Over an empty layout it has four.
    if (!layoutIsEmpty)
        items.append({Kind::clearLayout, QStringLiteral("Clear Layout…"), QStringLiteral("trash"), std::nullopt});
    return items;
}

PresetChoice presetChoice(
    const std::optional<QString>& activePresetID, const PresetOption& option, bool layoutIsEmpty)
{
    // Tested before the layout, so choosing the active preset does nothing even when the layout is
    // empty.
    if (activePresetID && *activePresetID == option.id)
        return PresetChoice::nothing;
    return layoutIsEmpty ? PresetChoice::applyNow : PresetChoice::confirm;
}

bool layoutIsEmpty(const TAVController& controller)
{
    // Folders count too: a layout with one folder and no shortcuts would still lose something to a
    // preset.
    return controller.bindings().isEmpty() && controller.folders().isEmpty();
}

// MARK: Face

PresetMenuFace::PresetMenuFace(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(faceHeight);
    setAccessibleDescription(QStringLiteral("Active layout"));
}

void PresetMenuFace::setName(const QString& name)
{
    m_name = name;
    setAccessibleName(name);
    update();
}

void PresetMenuFace::setDark(bool dark)
{
    m_dark = dark;
    update();
}

QRect PresetMenuFace::nameRect() const
{
    // Centres the caption and the name as one block with a gap of 2. With heights 14 and 20 the
    // block is 36, so the name starts at (48 - 36) / 2 + 14 + 2 = 22 and the caption at 6.
    // paintEvent and shownName both build on this rectangle, which keeps drawing and eliding in
    // agreement.
    const QFontMetrics caption(captionFont());
    const QFontMetrics name(nameFont());
    const int block = caption.height() + 2 + name.height();
    const int top = (height() - block) / 2 + caption.height() + 2;
    return QRect(facePadding, top, width() - 2 * facePadding - 8 - chevronSide, name.height());
}

QString PresetMenuFace::shownName() const
{
    // A face narrower than 44, the padding, gap and chevron together, would give a negative width,
    // hence the floor of 0.
    return QFontMetrics(nameFont()).elidedText(m_name, Qt::ElideRight, std::max(0, nameRect().width()));
}

QSize PresetMenuFace::sizeHint() const
{
    return QSize(2 * facePadding + QFontMetrics(nameFont()).horizontalAdvance(m_name) + 8 + chevronSide, faceHeight);
}

QSize PresetMenuFace::minimumSizeHint() const
{
    // Leaves the name out, unlike sizeHint(), so a layout may squeeze the face and shownName()
    // elides the text instead.
    return QSize(2 * facePadding + 8 + chevronSide, faceHeight);
}

PresetMenuFace::Outline PresetMenuFace::outline(bool focused, bool down, bool dark)
{
    // Focus is tested first, so a focused face keeps its ring while it is pressed.
    if (focused)
        return {theme::buttonFocusRing(theme::ButtonRole::plain, dark), 2};
    return {theme::withOpacity(theme::themeBlue(), down ? 0.5 : 0.22), 1};
}

void PresetMenuFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Outline line = outline(hasFocus(), isDown(), m_dark);
    // A pen straddles its path, so half its width is taken off each side to keep the line inside
    // the widget: 1 for the focus ring, 0.5 for the hairline.
    const qreal inset = line.width / 2;
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QPainterPath shape = roundedRectPath(area, 12);
    painter.fillPath(shape, theme::insetFill(m_dark, m_dark ? 0.84 : 0.74));
    painter.setPen(QPen(line.color, line.width));
    painter.drawPath(shape);

    const QRect name = nameRect();
    const QFontMetrics caption(captionFont());
    painter.setFont(captionFont());
    painter.setPen(theme::secondaryText(m_dark));
    // drawText takes the baseline here, so the ascent is added to the top of the line.
    painter.drawText(QPointF(facePadding, name.top() - 2 - caption.height() + caption.ascent()),
        QStringLiteral("Active layout"));
    painter.setFont(nameFont());
    painter.setPen(theme::primaryText(m_dark));
    painter.drawText(QPointF(name.left(), name.top() + QFontMetrics(nameFont()).ascent()), shownName());

    const QPixmap chevron = SymbolIcons::pixmap(
        QStringLiteral("chevron.up.chevron.down"), chevronSide, theme::themeBlue(), devicePixelRatioF());
    painter.drawPixmap(QPointF(width() - facePadding - chevronSide, (height() - chevronSide) / 2.0), chevron);
}

// MARK: Card

PresetLibraryCard::PresetLibraryCard(TAVController& controller, bool dark, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_dark(dark)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_heading = new CardHeading({QStringLiteral("PRESET LIBRARY"), QStringLiteral("Layouts ready when you are"),
                                    QStringLiteral("Apply a complete layout or manage your own."),
                                    QStringLiteral("square.stack.3d.up.fill"), theme::themeBlue(), theme::themeViolet()},
        dark, this);
    column->addWidget(m_heading);
    m_face = new PresetMenuFace(this);
    column->addWidget(m_face);
    m_menu = new QMenu(this);
    m_face->setMenu(m_menu);
    // The items are built from the values at the moment the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, &PresetLibraryCard::rebuildMenu);
    onControllerChanges(m_controller, this, [this] { refresh(); });
    // Does the first refresh as well, so it must follow the creation of the heading and the face.
    setDark(dark);
}

void PresetLibraryCard::setDark(bool dark)
{
    m_dark = dark;
    // Has to come before refresh(), which asks m_shown whether there is a change to announce.
    m_shown.forget();
    m_heading->setDark(dark);
    m_face->setDark(dark);
    refresh();
}

void PresetLibraryCard::refresh()
{
    const QString name = presetMenuFaceName(m_controller.derivedState());
    m_face->setName(name);
    // The face gets the name either way; the signal goes out only when m_shown reports a change.
    if (m_shown.changed(name))
        emit contentChanged();
}

void PresetLibraryCard::rebuildMenu()
{
    // Deletes the actions the menu owns together with their connections, so repeated openings do
    // not pile up handlers.
    m_menu->clear();
    const QColor iconColor = theme::primaryText(m_dark);
    theme::styleMenu(*m_menu, m_dark);
    for (const PresetMenuItem& item :
        presetMenuItems(m_controller.derivedState(), layoutIsEmpty(m_controller))) {
        if (item.kind == PresetMenuItem::Kind::divider) {
            m_menu->addSeparator();
            continue;
        }
        // Preset names are data: an "&" is shown, never taken as a mnemonic.
        QAction* action = m_menu->addAction(QString(item.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        theme::setDestructive(*action, item.kind == PresetMenuItem::Kind::clearLayout);
        if (!item.symbolName.isEmpty())
            action->setIcon(SymbolIcons::icon(item.symbolName,
                item.kind == PresetMenuItem::Kind::clearLayout ? theme::systemRed(m_dark) : iconColor));
        switch (item.kind) {
        case PresetMenuItem::Kind::preset: {
            // Copied because the item list is gone by the time the action is triggered. The
            // dereference relies on presetMenuItems giving each preset item its option.
            const PresetOption option = *item.option;
            action->setData(option.id);
            connect(action, &QAction::triggered, this, [this, option] { choosePreset(option); });
            break;
        }
        case PresetMenuItem::Kind::managePresets:
            connect(action, &QAction::triggered, this, &PresetLibraryCard::presetManagerRequested);
            break;
        case PresetMenuItem::Kind::clearLayout:
            connect(action, &QAction::triggered, this, [this] { emit alertRequested(ContentAlert::clearLayout()); });
            break;
        // Dividers have already left the loop body above; the case keeps the switch complete.
        case PresetMenuItem::Kind::divider:
            break;
        }
    }
}

void PresetLibraryCard::choosePreset(const PresetOption& option)
{
    // Decided again from the controller's present state, which may have changed since the menu was
    // built.
    switch (presetChoice(m_controller.derivedState().activePresetID, option, layoutIsEmpty(m_controller))) {
    case PresetChoice::nothing:
        break;
    case PresetChoice::applyNow:
        m_controller.applyPreset(option);
        break;
    case PresetChoice::confirm:
        emit alertRequested(ContentAlert::applyPreset(option));
        break;
    }
}

} // namespace tav

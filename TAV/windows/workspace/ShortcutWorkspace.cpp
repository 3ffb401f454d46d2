/*
 * Builds the workspace card and switches it between root and folder view. The constructor creates
 * every widget once; afterwards setContent pushes a full snapshot into the header, the list model
 * and the stacked body, setDragMarks updates just the drag highlights, and setDark restyles. User
 * actions go the other way: buttons, menu items and list signals are forwarded as the workspace's
 * own signals, and nothing here changes shortcuts or folders itself. The last drop highlight, body
 * kind and theme are remembered, so that any one of these updates can run without the others.
 */
#include "TAV/windows/workspace/ShortcutWorkspace.h"

#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceListView.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStylePainter>
#include <QToolButton>

namespace tav {

namespace {

// The Add menu's face: a gradient capsule with a plus and "Add" in white.
class AddButton final : public QToolButton {
public:
    explicit AddButton(QWidget* parent)
        : QToolButton(parent)
    {
        // InstantPopup opens the menu on press, so the button has no click action of its own to
        // connect.
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
        setFont(theme::font(theme::TextStyle::callout, QFont::Bold));
        setText(WorkspaceText::addMenuTitle());
        setFixedHeight(38);
    }

    QSize sizeHint() const override
    {
        // The sum mirrors paintEvent: margins of 15, the 12 pixel icon, a gap of 6 and the text. A
        // text 30 wide gives 78. Changing a gap in one place means changing it in the other.
        const int textWidth = fontMetrics().horizontalAdvance(text());
        return QSize(15 + iconSize + 6 + textWidth + 15, 38);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The style's own drawing is replaced completely, so the pressed and focused states have to be
    // drawn here or they would not show.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel of inset puts the 1 pixel outline on whole pixels and inside the widget.
        const QRectF face(0.5, 0.5, width() - 1, 38 - 1);
        const QPainterPath shape = roundedRectPath(face, 11);
        QLinearGradient fill(face.topLeft(), face.topRight());
        fill.setColorAt(0, theme::themeCyan());
        fill.setColorAt(0.5, theme::themeBlue());
        fill.setColorAt(1, theme::themeViolet());
        p.fillPath(shape, fill);
        if (isDown())
            p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.12f));
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.28f), 1));
        p.drawPath(shape);
        const QPixmap plus
            = SymbolIcons::pixmap(QStringLiteral("plus"), iconSize, Qt::white, devicePixelRatioF());
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Icon, gap and text are centred as one group, so a button wider than its hint keeps them
        // in the middle. At the hinted width of 78 with a text of 30 this gives the margin of 15.
        const qreal left = (width() - (iconSize + 6 + textWidth)) / 2.0;
        p.drawPixmap(QPointF(left, (38 - iconSize) / 2.0), plus);
        p.setPen(Qt::white);
        p.setFont(font());
        // The extra pixel leaves room for rounding in the measured text width.
        p.drawText(
            QRectF(left + iconSize + 6, 0, textWidth + 1, 38), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus()) {
            // The ring sits 2 inside the face, and its radius drops from 11 to 9 to stay parallel
            // to the outer corner.
            p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9f), 2));
            p.drawPath(roundedRectPath(face.adjusted(2, 2, -2, -2), 9));
        }
    }

private:
    static constexpr int iconSize = 12;
};

// "My Shortcuts" in the breadcrumb: accent text, and a highlight while a shortcut is dragged onto it.
class BreadcrumbRootButton final : public QPushButton {
public:
    explicit BreadcrumbRootButton(QWidget* parent)
        : QPushButton(WorkspaceText::breadcrumbRootTitle(), parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFont(theme::font(theme::TextStyle::headline));
    }

    // The look changes colours only, never the size, so a repaint is enough and the header does
    // not have to be laid out again.
    void setLook(bool dark, bool targeted)
    {
        m_dark = dark;
        m_targeted = targeted;
        update();
    }

    QSize sizeHint() const override
    {
        // Leaves 7 at either side of the text and 5 above and below, which is the room the
        // highlight's rounded frame needs.
        return QSize(fontMetrics().horizontalAdvance(text()) + 14, fontMetrics().height() + 10);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = theme::systemAccent(m_dark);
        const QPainterPath shape = roundedRectPath(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7);
        // The drop highlight wins over the focus outline, so a focused button does not draw two
        // frames during a drag.
        if (m_targeted) {
            p.fillPath(shape, theme::withOpacity(accent, m_dark ? 0.24 : 0.16));
            p.setPen(QPen(accent, 1.5));
            p.drawPath(shape);
        } else if (hasFocus()) {
            p.setPen(QPen(theme::withOpacity(accent, 0.6), 1));
            p.drawPath(shape);
        }
        p.setPen(isDown() ? accent.darker(120) : accent);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_dark = false;
    bool m_targeted = false;
};

} // namespace

// An empty list: a dashed panel with a round symbol, a title, a line of advice and "Add Shortcut".
class ShortcutWorkspace::EmptyState final : public QWidget {
public:
    // Only the structure and texts are set here. The circle stays blank and the labels unstyled
    // until applyTheme runs, so the owner has to call that before the panel is shown.
    EmptyState(QString symbol, const QString& title, const QString& message, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 34, 16, 34);
        layout->setSpacing(10);
        layout->setAlignment(Qt::AlignHCenter);
        m_circle = new QLabel(this);
        m_circle->setFixedSize(72, 72);
        m_title = new QLabel(title, this);
        m_message = new QLabel(message, this);
        m_message->setWordWrap(true);
        m_button = new QPushButton(WorkspaceText::addShortcutButton(), this);
        for (QLabel* label : {m_title, m_message})
            label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(m_circle, 0, Qt::AlignHCenter);
        layout->addWidget(m_title, 0, Qt::AlignHCenter);
        // Added without an alignment, unlike its neighbours, so that it gets the full width of the
        // panel to wrap in. The text is centred by the label's own alignment.
        layout->addWidget(m_message);
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
    }

    QPushButton* button() const { return m_button; }

    void applyTheme(bool dark)
    {
        m_dark = dark;
        theme::styleLabel(
            *m_title, theme::font(theme::TextStyle::title3, QFont::Bold), theme::primaryText(dark));
        theme::styleLabel(*m_message, theme::font(theme::TextStyle::callout), theme::secondaryText(dark));
        theme::styleButton(*m_button, theme::ButtonRole::prominent, dark);
        // The pixmap is rendered again on each theme change, at the pixel ratio the widget has at
        // that moment.
        m_circle->setPixmap(circlePixmap());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half the 1.1 pen width, which keeps the dashed border from being cut at the
        // widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(0.55, 0.55, -0.55, -0.55);
        const QPainterPath shape = roundedRectPath(frame, 16);
        p.fillPath(shape, theme::themePanel(m_dark, false, frame));
        QPen dashed(theme::withOpacity(theme::themeBlue(), 0.45), 1.1);
        dashed.setDashPattern({7 / 1.1, 5 / 1.1}); // dash lengths are in pen widths
        // The default square cap would extend each dash by half a pen width at both ends,
        // lengthening the dashes and narrowing the gaps.
        dashed.setCapStyle(Qt::FlatCap);
        p.setPen(dashed);
        p.drawPath(shape);
    }

private:
    QPixmap circlePixmap() const
    {
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap(QSize(72, 72) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, 72, 72);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::diagonalGradient(circle, {theme::themeBlue(), theme::themeViolet()}));
        p.drawEllipse(circle);
        const QPixmap symbol = SymbolIcons::pixmap(m_symbol, 30, Qt::white, ratio);
        // The 30 pixel symbol is centred in the 72 pixel circle: (72 - 30) / 2 = 21.
        p.drawPixmap(QPointF(21, 21), symbol);
        return pixmap;
    }

    QString m_symbol;
    bool m_dark = false;
    QLabel* m_circle = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_button = nullptr;
};

// Everything is created with a parent, so Qt's object tree deletes it. The order matters in two
// places: the model must exist before the list that refers to it, and all widgets must exist
// before the applyTheme and setContent calls at the end, which touch nearly all of them.
ShortcutWorkspace::ShortcutWorkspace(bool dark, QWidget* parent)
    : QWidget(parent)
    , m_dark(dark)
{
    auto* layout = new QVBoxLayout(this);
    // The card's padding is the workspace's own, so the Add button's shadow has room to fall.
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);

    // The title block and the breadcrumb share the header's free space with equal stretch.
    // setContent shows exactly one of them, so the visible one gets it all and the Add button
    // stays at the right.
    m_titleBlock = new QWidget(this);
    auto* titles = new QVBoxLayout(m_titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    m_eyebrow = new QLabel(WorkspaceText::eyebrow(), m_titleBlock);
    m_title = new QLabel(WorkspaceText::rootTitle(), m_titleBlock);
    m_subtitle = new QLabel(WorkspaceText::rootSubtitle(), m_titleBlock);
    titles->addWidget(m_eyebrow);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);

    m_breadcrumb = new QWidget(this);
    auto* crumbs = new QHBoxLayout(m_breadcrumb);
    crumbs->setContentsMargins(0, 0, 0, 0);
    crumbs->setSpacing(8);
    // Other methods cast m_rootButton back to this type with an unchecked static_cast, so the
    // object created here must remain a BreadcrumbRootButton.
    m_rootButton = new BreadcrumbRootButton(m_breadcrumb);
    m_rootButton->setToolTip(theme::plainToolTip(WorkspaceText::breadcrumbRootToolTip()));
    m_rootButton->setAccessibleName(WorkspaceText::breadcrumbRootTitle());
    m_rootButton->setAccessibleDescription(WorkspaceText::breadcrumbRootAccessibleHint());
    m_chevron = new QLabel(m_breadcrumb);
    m_folderName = new LineLimitedLabel(2, m_breadcrumb);
    crumbs->addWidget(m_rootButton, 0, Qt::AlignVCenter);
    crumbs->addWidget(m_chevron, 0, Qt::AlignVCenter);
    crumbs->addWidget(m_folderName, 1, Qt::AlignVCenter);

    m_addButton = new AddButton(this);
    // setMenu does not take ownership, so the menu is parented to the button to be deleted with
    // it.
    m_addMenu = new QMenu(m_addButton);
    m_addShortcut = m_addMenu->addAction(WorkspaceText::addShortcutItem());
    m_addFolder = m_addMenu->addAction(WorkspaceText::addFolderItem());
    m_addButton->setMenu(m_addMenu);
    connect(m_addShortcut, &QAction::triggered, this, &ShortcutWorkspace::newShortcutRequested);
    connect(m_addFolder, &QAction::triggered, this, &ShortcutWorkspace::newFolderRequested);
    connect(m_rootButton, &QPushButton::clicked, this, &ShortcutWorkspace::returnToRootRequested);

    header->addWidget(m_titleBlock, 1);
    header->addWidget(m_breadcrumb, 1);
    header->addWidget(m_addButton, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    layout->addWidget(m_divider);

    m_bodies = new QStackedWidget(this);
    m_model = new WorkspaceListModel(this);
    m_list = new WorkspaceListView(*m_model, m_bodies);
    m_rootEmpty = new EmptyState(QStringLiteral("keyboard.badge.ellipsis"), WorkspaceText::rootEmptyTitle(),
        WorkspaceText::rootEmptyMessage(), m_bodies);
    m_folderEmpty = new EmptyState(QStringLiteral("folder"), WorkspaceText::folderEmptyTitle(),
        WorkspaceText::folderEmptyMessage(), m_bodies);
    m_bodies->addWidget(m_list);
    m_bodies->addWidget(m_rootEmpty);
    m_bodies->addWidget(m_folderEmpty);
    // Both empty pages ask for a new shortcut through the same signal as the Add menu, so a
    // listener needs one connection for all three.
    for (EmptyState* empty : {m_rootEmpty, m_folderEmpty})
        connect(empty->button(), &QPushButton::clicked, this, &ShortcutWorkspace::newShortcutRequested);
    connect(m_list, &WorkspaceListView::folderActivated, this, &ShortcutWorkspace::folderOpened);
    connect(m_list, &WorkspaceListView::folderMenuRequested, this, &ShortcutWorkspace::folderMenuRequested);
    connect(m_list, &WorkspaceListView::shortcutEditRequested, this, &ShortcutWorkspace::shortcutEditRequested);
    connect(m_list, &WorkspaceListView::shortcutEnabledToggled, this, &ShortcutWorkspace::shortcutEnabledToggled);
    connect(m_list, &WorkspaceListView::shortcutMenuRequested, this, &ShortcutWorkspace::shortcutMenuRequested);
    layout->addWidget(m_bodies);
    // The stretch takes up spare height below the body, keeping the header and the rows at the top
    // of the card.
    layout->addStretch(1);

    applyTheme();
    // Starts from default content, so the visible header block, the body page and the size
    // policies are consistent before the owner supplies real data.
    setContent(Content{});
}

ShortcutWorkspace::~ShortcutWorkspace() = default;

void ShortcutWorkspace::setDark(bool dark)
{
    // The exchange stores the new value and returns the old one; an unchanged theme skips the
    // restyling and the rendering of icons.
    if (std::exchange(m_dark, dark) == dark)
        return;
    applyTheme();
}

// Icons and pixmaps have their colour painted in, so they must be rendered again for a new theme;
// restyling the labels would not reach them.
void ShortcutWorkspace::applyTheme()
{
    theme::styleLabel(*m_eyebrow, theme::eyebrowFont(1.2), theme::themeCyan());
    theme::styleLabel(*m_title, theme::systemFont(23, QFont::Bold), theme::primaryText(m_dark));
    theme::styleLabel(*m_subtitle, theme::font(theme::TextStyle::caption), theme::secondaryText(m_dark));
    m_chevron->setPixmap(SymbolIcons::pixmap(
        QStringLiteral("chevron.right"), 10, theme::secondaryText(m_dark), devicePixelRatioF()));
    m_folderName->setTextFont(theme::font(theme::TextStyle::headline));
    m_folderName->setTextColor(theme::primaryText(m_dark));
    // Passing the remembered highlight keeps the root button marked when the theme changes in the
    // middle of a drag.
    static_cast<BreadcrumbRootButton*>(m_rootButton)->setLook(m_dark, m_rootShortcutDestinationTargeted);
    const QColor iconColor = theme::primaryText(m_dark);
    m_addShortcut->setIcon(SymbolIcons::icon(QStringLiteral("keyboard"), iconColor));
    m_addFolder->setIcon(SymbolIcons::icon(QStringLiteral("folder.badge.plus"), iconColor));
    // HexArgb writes the alpha into the colour name. The plain name would drop it and turn the
    // faint line into solid white or black.
    m_divider->setStyleSheet(
        QStringLiteral("background: %1;")
            .arg((m_dark ? QColor::fromRgbF(1, 1, 1, 0.12f) : QColor::fromRgbF(0, 0, 0, 0.1f))
                     .name(QColor::HexArgb)));
    m_list->setDark(m_dark);
    m_rootEmpty->applyTheme(m_dark);
    m_folderEmpty->applyTheme(m_dark);
}

// The heading follows currentFolder, while the Add menu and the body follow isAtRoot, so a caller
// has to pass the two in agreement. The snapshot also carries the root and folder drop highlights,
// but no insertion mark; that one arrives through setDragMarks alone.
void ShortcutWorkspace::setContent(const Content& content)
{
    m_rootShortcutDestinationTargeted = content.rootShortcutDestinationTargeted;
    const bool breadcrumb = content.currentFolder.has_value();
    m_titleBlock->setVisible(!breadcrumb);
    m_breadcrumb->setVisible(breadcrumb);
    // Outside a folder the name label keeps its old text, which does no harm because the whole
    // breadcrumb is hidden.
    if (breadcrumb) {
        m_folderName->setText(content.currentFolder->name);
        m_folderName->setToolTip(theme::plainToolTip(content.currentFolder->name));
        m_folderName->setAccessibleName(
            WorkspaceText::currentFolderAccessibleName(content.currentFolder->name));
    }
    static_cast<BreadcrumbRootButton*>(m_rootButton)
        ->setLook(m_dark, content.rootShortcutDestinationTargeted);

    // Disabled rather than removed, so the menu keeps its layout; the button's tooltip and
    // accessible name are chosen by the same flag.
    m_addFolder->setEnabled(content.isAtRoot);
    m_addButton->setToolTip(theme::plainToolTip(WorkspaceText::addMenuToolTip(content.isAtRoot)));
    m_addButton->setAccessibleName(
        WorkspaceText::addMenuAccessibleName(content.isAtRoot, content.currentFolder));

    // Remembered because emptyStateButton later answers from it. The page shown below must
    // therefore always be picked from this same value.
    m_body = workspaceBody(content.isAtRoot, content.folders.size(), content.shownShortcuts.size());
    m_model->setContent(content.isAtRoot, content.folders, content.shownShortcuts, content.folderShortcutCounts);
    m_model->setFolderDestinationID(content.shortcutFolderDestinationID);
    switch (m_body) {
    case WorkspaceBody::list:
        m_bodies->setCurrentWidget(m_list);
        break;
    case WorkspaceBody::rootEmptyState:
        m_bodies->setCurrentWidget(m_rootEmpty);
        break;
    case WorkspaceBody::folderEmptyState:
        m_bodies->setCurrentWidget(m_folderEmpty);
        break;
    }
    // A stacked widget asks every page for its size; only the page on show may count.
    for (QWidget* page : {static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_rootEmpty),
             static_cast<QWidget*>(m_folderEmpty)})
        page->setSizePolicy(QSizePolicy::Preferred,
            page == m_bodies->currentWidget() ? QSizePolicy::Fixed : QSizePolicy::Ignored);
    // Fixed holds the shown page to its size hint, and Ignored takes the hidden pages out of the
    // stack's hint, so a long list does not leave its height behind when an empty page replaces
    // it. The policies depend on the current page, so they are set after the switch, and both
    // layouts are then told to ask again.
    m_bodies->updateGeometry();
    updateGeometry();
}

// The light path for pointer movement during a drag: it changes marks only, without handing the
// rows to the model or choosing the body again.
void ShortcutWorkspace::setDragMarks(bool rootShortcutDestinationTargeted,
    const std::optional<QUuid>& shortcutFolderDestinationID,
    const std::optional<InsertionMark>& insertionMark)
{
    // The button is repainted only when its highlight really changes, though this may be called
    // repeatedly with the same marks.
    if (std::exchange(m_rootShortcutDestinationTargeted, rootShortcutDestinationTargeted)
        != rootShortcutDestinationTargeted)
        static_cast<BreadcrumbRootButton*>(m_rootButton)->setLook(m_dark, rootShortcutDestinationTargeted);
    m_model->setFolderDestinationID(shortcutFolderDestinationID);
    m_list->setInsertionMark(insertionMark);
}

void ShortcutWorkspace::paintEvent(QPaintEvent*)
{
    // The Add button's glow, under the button and beyond its face.
    QPainter painter(this);
    // A parent paints before its children, so the button's face later covers the middle of the
    // shadow. The button is a direct child, which makes its geometry valid in this widget's
    // coordinates.
    paintRoundedShadow(painter, QRectF(m_addButton->geometry()), 11,
        {theme::withOpacity(theme::themeBlue(), 0.25), 8, QPointF(0, 4)});
}

// Gives the button of the page on show, going by the body the last setContent chose. It is null
// while the list is shown, so callers have to check.
QPushButton* ShortcutWorkspace::emptyStateButton() const
{
    if (m_body == WorkspaceBody::rootEmptyState)
        return m_rootEmpty->button();
    if (m_body == WorkspaceBody::folderEmptyState)
        return m_folderEmpty->button();
    return nullptr;
}

} // namespace tav

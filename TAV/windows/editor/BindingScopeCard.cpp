/*
 * Fills a card with the choice of where a shortcut works: two segments, a panel of chosen
 * applications with an add menu, and a row for a selection error. The constructor builds the fixed
 * widgets once, and refresh() then sets everything that depends on a BindingEditorState, so the
 * card shows a valid picture only after the first refresh(). Clicks leave the state alone and go
 * out as signals; whoever handles them changes the state and passes it to refresh() again.
 * Application rows are the one part that is torn down and rebuilt, and that is skipped while the
 * listed identifiers and names stay the same.
 */
#include "TAV/windows/editor/BindingScopeCard.h"

#include "TAV/windows/look/SheetWidgets.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tav {

namespace {

using sheet::cardBorder;
using sheet::LabelLines;
using sheet::makeCardHeader;
using sheet::makeLabel;
using theme::TextStyle;
using theme::withOpacity;

/// The placeholder tile of an application row: a rounded square with a symbol in the accent colour.
QPixmap applicationTile(const QString& symbol, bool dark, qreal ratio)
{
    constexpr int side = ApplicationMetadataCache::iconSize;
    // The pixmap holds side times ratio real pixels, and setting the same ratio on it lets all the
    // painting below use logical units. At a ratio of 2 the tile stays equally large on screen but
    // has twice the detail each way.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(QRectF(0, 0, side, side), 8),
        withOpacity(theme::systemAccent(dark), dark ? 0.16 : 0.11));
    constexpr int symbolSize = 15;
    // Half of the leftover space goes on each side; the division is by 2.0 so that an odd
    // remainder keeps its half unit instead of shifting the symbol off centre.
    painter.drawPixmap(QPointF((side - symbolSize) / 2.0, (side - symbolSize) / 2.0),
        SymbolIcons::pixmap(symbol, symbolSize, theme::systemAccent(dark), ratio));
    return pixmap;
}

/// What the Add Application menu offers, in the desktop's words.
QString addApplicationsText(const platform::DesktopVocabulary& words)
{
    // Ends without a full stop because the button's accessible description uses it as it stands,
    // while the empty row appends one.
    return QStringLiteral("Add ") + words.theFileManager + QStringLiteral(" or choose one or more ")
        + words.systemApplications;
}

} // namespace

// The card must already have a QVBoxLayout, since its layout is cast without a check and every
// part is appended to it in order. Being a child of the card, this object is destroyed with it.
// `metadata` may be null; rows then use the stored names.
BindingScopeCard::BindingScopeCard(
    QWidget& card, const platform::DesktopVocabulary& words, bool dark, ApplicationMetadataCache* metadata)
    : QObject(&card)
    , m_words(words)
    , m_dark(dark)
    , m_metadata(metadata)
{
    auto* layout = static_cast<QVBoxLayout*>(card.layout());
    layout->addWidget(makeCardHeader(QStringLiteral("app.badge.checkmark"), QStringLiteral("Works in"),
        QStringLiteral(
            "Choose whether this shortcut works everywhere or in one or more selected applications."),
        dark, &card));

    auto* picker = new QWidget(&card);
    picker->setAccessibleName(QStringLiteral("Works in"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_allSegment = new QPushButton(QStringLiteral("All Applications"), picker);
    m_specificSegment = new QPushButton(QStringLiteral("Specific Applications"), picker);
    for (auto [button, selection] : {std::pair{m_allSegment, ApplicationScopeSelection::allApplications},
             std::pair{m_specificSegment, ApplicationScopeSelection::specificApplication}}) {
        // Return presses the focused segment, as it does a focused button.
        button->setAutoDefault(true);
        button->setCheckable(true);
        // A lambda cannot capture a structured binding before C++20, so the value is first copied
        // into a plain constant.
        const ApplicationScopeSelection chosen = selection;
        connect(button, &QPushButton::clicked, this, [this, chosen] { emit scopeSelected(chosen); });
        segments->addWidget(button, 1);
    }
    layout->addWidget(picker);

    m_panel = sheet::makePanel(theme::withOpacity(sheet::cardBase(dark), dark ? 0.75 : 0.9),
        theme::withOpacity(cardBorder(dark), 0.38), 10, &card);
    m_panel->setObjectName(QStringLiteral("bindingEditorApplications"));
    auto* panel = new QVBoxLayout(m_panel);
    // Each row brings its own margin of 9 at the top and sides, so the panel adds only the bottom
    // one. Between two rows the gap is therefore 17: the spacing of 8 plus the next row's top
    // margin of 9.
    panel->setContentsMargins(0, 0, 0, 9);
    panel->setSpacing(8);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(8);
    panel->addLayout(m_rowsLayout);
    auto* bottomBar = new QHBoxLayout;
    bottomBar->setContentsMargins(9, 0, 9, 0);
    bottomBar->setSpacing(8);
    m_applicationCount = makeLabel({}, theme::font(TextStyle::caption2), theme::secondaryText(dark), m_panel);
    bottomBar->addWidget(m_applicationCount);
    bottomBar->addStretch(1);
    m_addApplicationButton = new QToolButton(m_panel);
    m_addApplicationButton->setObjectName(QStringLiteral("bindingEditorAddApplication"));
    m_addApplicationButton->setText(QStringLiteral("Add Application"));
    m_addApplicationButton->setIcon(SymbolIcons::icon(QStringLiteral("plus"), theme::systemAccent(dark)));
    theme::styleMenuLinkButton(*m_addApplicationButton, dark);
    m_addApplicationButton->setAccessibleDescription(addApplicationsText(m_words));
    // setMenu() does not take ownership, so the button is made the menu's parent to have it
    // deleted along with the button.
    auto* menu = new QMenu(m_addApplicationButton);
    // Kept in a member because refresh() turns it on and off with canAddFinder().
    m_finderAction = menu->addAction(
        SymbolIcons::icon(QStringLiteral("folder.fill"), theme::primaryText(dark)), m_words.fileManager);
    connect(m_finderAction, &QAction::triggered, this, &BindingScopeCard::addFileManagerRequested);
    menu->addSeparator();
    QAction* choose
        = menu->addAction(SymbolIcons::icon(QStringLiteral("app.badge"), theme::primaryText(dark)),
            QStringLiteral("Choose Applications…"));
    connect(choose, &QAction::triggered, this, &BindingScopeCard::chooseApplicationsRequested);
    m_addApplicationButton->setMenu(menu);
    bottomBar->addWidget(m_addApplicationButton);
    panel->addLayout(bottomBar);
    layout->addWidget(m_panel);

    const sheet::SymbolRow message = sheet::makeSymbolRow(QStringLiteral("info.circle.fill"), {},
        theme::font(TextStyle::caption), theme::secondaryText(dark), &card, LabelLines::wrapped);
    m_applicationMessageRow = message.row;
    m_applicationMessage = message.text;
    m_applicationMessage->setObjectName(QStringLiteral("bindingEditorApplicationMessage"));
    layout->addWidget(m_applicationMessageRow);
}

void BindingScopeCard::refresh(const BindingEditorState& state)
{
    const bool dark = m_dark;
    const bool specific = state.scopeSelection == ApplicationScopeSelection::specificApplication;
    theme::styleSegment(*m_allSegment, true, !specific, dark);
    theme::styleSegment(*m_specificSegment, false, specific, dark);
    // A click on a checkable button flips its checked state by itself, even on the segment already
    // chosen. Setting both from the state puts them back in step, with exactly one checked.
    m_allSegment->setChecked(!specific);
    m_specificSegment->setChecked(specific);
    m_panel->setVisible(specific);
    // Runs even while the panel is hidden, so the rows are already right when the scope changes to
    // specific applications.
    showApplicationRows(state.selectedApplications);
    m_applicationCount->setVisible(!state.selectedApplications.isEmpty());
    m_applicationCount->setText(
        QString::number(state.selectedApplications.size()) + QStringLiteral(" selected"));
    m_finderAction->setEnabled(state.canAddFinder());
    m_applicationMessageRow->setVisible(state.applicationSelectionError.has_value());
    m_applicationMessage->setText(state.applicationSelectionError.value_or(QString()));
}

// Compares the list with the one last shown, and if it differs discards all rows and builds new
// ones, or a single placeholder row for an empty list.
void BindingScopeCard::showApplicationRows(const QList<ShortcutApplication>& applications)
{
    const bool dark = m_dark;
    QStringList shown;
    // One key per application, in list order, so a reordering also counts as a change. The line
    // break keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would give the
    // same key.
    for (const ShortcutApplication& application : applications)
        shown << application.bundleIdentifier + QLatin1Char('\n') + application.displayName;
    // The count matters on the first call: an empty list equals the still empty m_shownRows, and
    // without this test the placeholder row would never be built.
    if (shown == m_shownRows && m_rowsLayout->count() > 0)
        return;
    m_shownRows = shown;
    // A row's own remove button may be what asked for this, so its row goes only after the click.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        // takeAt() hands over the layout item, which must be deleted here; that does not delete
        // the widget it refers to, hence the separate deleteLater() above.
        delete item;
    }

    const auto rowContainer = [this] {
        auto* row = new QWidget(m_panel);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(9, 9, 9, 0);
        layout->setSpacing(10);
        return std::pair{row, layout};
    };
    // A null image selects the drawn placeholder with `symbol`; otherwise the icon is scaled to
    // fit and `symbol` is ignored.
    const auto tile = [this, dark](QWidget* parent, const QString& symbol, const QImage& icon) {
        auto* label = new QLabel(parent);
        label->setFixedSize(ApplicationMetadataCache::iconSize, ApplicationMetadataCache::iconSize);
        if (!icon.isNull())
            label->setPixmap(QPixmap::fromImage(icon).scaled(
                label->size() * label->devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            label->setPixmap(applicationTile(symbol, dark, label->devicePixelRatioF()));
        return label;
    };

    if (applications.isEmpty()) {
        auto [row, layout] = rowContainer();
        layout->addWidget(tile(row, QStringLiteral("app.fill"), {}));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makeLabel(QStringLiteral("No applications selected"),
            theme::font(TextStyle::callout, QFont::DemiBold), theme::primaryText(dark), row));
        texts->addWidget(makeLabel(addApplicationsText(m_words) + u'.', theme::font(TextStyle::caption2),
            theme::secondaryText(dark), row));
        layout->addLayout(texts, 1);
        layout->addSpacing(8);
        m_rowsLayout->addWidget(row);
        return;
    }
    for (const ShortcutApplication& application : applications) {
        ApplicationMetadata metadata;
        if (m_metadata)
            metadata = m_metadata->metadata(application.bundleIdentifier, application.displayName);
        else
            metadata.displayName = application.displayName;
        // An application counts as unavailable only after its lookup has finished. Until then its
        // row keeps the ordinary symbol and shows the identifier, so a slow lookup does not look
        // like a missing application.
        const bool unavailable = metadata.resolutionComplete && !metadata.isAvailable();
        auto [row, layout] = rowContainer();
        layout->addWidget(tile(
            row, unavailable ? QStringLiteral("app.dashed") : QStringLiteral("app.fill"), metadata.icon));

        auto* texts = new QWidget(row);
        auto* textsLayout = new QVBoxLayout(texts);
        textsLayout->setContentsMargins(0, 0, 0, 0);
        textsLayout->setSpacing(2);
        const QFont nameFont = theme::font(TextStyle::callout, QFont::DemiBold);
        const QFont detailFont = theme::font(TextStyle::caption2);
        textsLayout->addWidget(makeLabel(metadata.displayName, nameFont, theme::primaryText(dark), texts));
        // Cutting in the middle keeps both the start and the end of a long identifier readable
        // within 380 pixels. The accessible name below carries it in full.
        textsLayout->addWidget(makeLabel(unavailable
                ? QStringLiteral("App unavailable")
                : QFontMetrics(detailFont).elidedText(application.bundleIdentifier, Qt::ElideMiddle, 380),
            detailFont, theme::secondaryText(dark), texts));
        // While the lookup is pending, the spoken name uses the stored display name; once the
        // application is found, the name from the metadata. An unavailable one is announced as
        // such, without its identifier.
        if (!metadata.resolutionComplete)
            texts->setAccessibleName(QStringLiteral("Selected application: ") + application.displayName
                + QStringLiteral(", ") + application.bundleIdentifier);
        else if (!unavailable)
            texts->setAccessibleName(QStringLiteral("Selected application: ") + metadata.displayName
                + QStringLiteral(", ") + application.bundleIdentifier);
        else
            texts->setAccessibleName(
                QStringLiteral("Selected application unavailable: ") + application.displayName);
        layout->addWidget(texts, 1);
        layout->addSpacing(8);

        auto* remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setFixedSize(24, 24);
        remove->setIconSize(QSize(16, 16));
        remove->setIcon(SymbolIcons::icon(QStringLiteral("minus.circle.fill"), theme::secondaryText(dark)));
        const QString removeText = QStringLiteral("Remove ") + metadata.displayName;
        remove->setToolTip(theme::plainToolTip(removeText));
        remove->setAccessibleName(removeText);
        // The button outlives this loop, so the lambda holds its own copy of the identifier rather
        // than a reference into the caller's list.
        const QString identifier = application.bundleIdentifier;
        connect(remove, &QToolButton::clicked, this,
            [this, identifier] { emit removeApplicationRequested(identifier); });
        layout->addWidget(remove);
        m_rowsLayout->addWidget(row);
    }
}

} // namespace tav

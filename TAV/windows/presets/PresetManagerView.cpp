/*
 * Builds and runs a window-modal sheet that saves the current layout under a name and lists the
 * saved presets to apply, export or delete. Actions go to the controller, and its signals refresh
 * the name state and rebuild the rows, so the actions do not edit the list themselves.
 * Confirmations and failures pass through one stored alert and one dialog. File paths arrive later
 * through callbacks that first check whether the sheet still exists.
 */
#include "TAV/windows/presets/PresetManagerView.h"

#include "TAV/controller/TAVController.h"
#include "TAV/model/Identifiers.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/presets/PresetFileChooser.h"
#include "TAV/windows/look/SheetWidgets.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace tav {

namespace {

using sheet::cardBorder;
using sheet::cardRadius;
using sheet::makeCard;
using sheet::makeDivider;
using sheet::makeLabel;
using sheet::makeSymbol;
using sheet::RoundedPanel;
using sheet::SymbolTile;
using theme::rgb;
using theme::withOpacity;

const TAVSurfaceModifier::Shadow headerTileShadow{withOpacity(theme::themeViolet(), 0.28), 12, QPointF(0, 6)};
// Used for both the tile and its shadow, whose corners have to agree.
constexpr qreal headerTileRadius = 16;

/// The sentence an operation failed with, as the user reads it.
QString failureText(const std::exception& error)
{
    // what() is bare bytes without an encoding, so messages outside ASCII must be thrown as UTF-8
    // to read correctly here.
    return QString::fromUtf8(error.what());
}

QToolButton* makeIconButton(const QString& symbol, const QColor& color, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(symbol, color));
    button->setIconSize(QSize(15, 15));
    button->setToolTip(theme::plainToolTip(help));
    // The button shows only an icon, so the help text is also what a screen reader announces.
    button->setAccessibleName(help);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 3px; }"));
    return button;
}

} // namespace

PresetManagerView::PresetManagerView(TAVController& controller, platform::Scheduler& scheduler,
    PresetFileChooser& chooser, bool dark, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_scheduler(scheduler)
    , m_chooser(chooser)
    , m_dark(dark)
    , m_captureSession(controller)
{
    setWindowModality(Qt::WindowModal);
    // paintEvent fills the whole rectangle itself, so a background drawn beforehand would only be
    // covered.
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowTitle(QStringLiteral("Custom Presets"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);
    layout->addWidget(makeHeader());
    layout->addWidget(makeSaveCard());
    layout->addWidget(makeSavedPresetsCard());
    layout->addWidget(makeFooter());

    // The slots dereference widgets that the make functions create, so connecting and the first
    // calls wait until all four parts exist.
    connect(m_field, &QLineEdit::textChanged, this, &PresetManagerView::showNameState);
    // Saving needs at least one shortcut, so a change of the bindings can enable or disable the
    // button without any typing.
    connect(&m_controller, &TAVController::bindingsChanged, this, &PresetManagerView::showNameState);
    connect(&m_controller, &TAVController::customPresetsChanged, this, &PresetManagerView::showPresets);

    showNameState();
    showPresets();
}

PresetManagerView::~PresetManagerView()
{
    // The alert's callback uses members of this view, so the dialog goes while they still exist
    // rather than later with the other child widgets. Without an open alert the pointer is null
    // and the delete does nothing.
    delete m_alertDialog.data();
}

// MARK: Decisions

bool PresetManagerView::canSave(const QString& typedName, bool hasShortcuts)
{
    // Judged on the normalized name, the same form that saveCurrentLayout passes to the
    // controller. A name that normalizes to nothing is refused.
    const QString name = ShortcutPreset::normalizedName(typedName);
    return hasShortcuts && !name.isEmpty() && userPerceivedLengthAtMost(name, ShortcutPreset::maximumNameLength);
}

bool PresetManagerView::isOverLimit(const QString& typedName)
{
    // Kept apart from canSave, which is also false for an empty name or a layout without
    // shortcuts; neither of those should turn the limit red.
    return !userPerceivedLengthAtMost(ShortcutPreset::normalizedName(typedName), ShortcutPreset::maximumNameLength);
}

QString PresetManagerView::counterText(const QString& typedName)
{
    // Counts the text as typed, while the limit is judged on the normalized name, so the two can
    // differ when normalizing changes the text.
    return theme::lengthCounterText(userPerceivedLength(typedName), ShortcutPreset::maximumNameLength);
}

QString PresetManagerView::limitText()
{
    return QStringLiteral("Preset names can contain up to %1 characters.").arg(ShortcutPreset::maximumNameLength);
}

QString PresetManagerView::presetSummary(const ShortcutPreset& preset)
{
    const qsizetype shortcuts = preset.bindings.size();
    QString summary = QStringLiteral("%1 shortcut%2").arg(shortcuts).arg(shortcuts == 1 ? "" : "s");
    if (const qsizetype folders = preset.folders.size(); folders > 0)
        summary += QStringLiteral(" \u2022 %1 folder%2").arg(folders).arg(folders == 1 ? "" : "s");
    return summary;
}

QString PresetManagerView::exportFileName(const QString& name)
{
    // Matches a slash, a colon or a backslash, which could otherwise be read as part of a path.
    // "Work/Home: A" becomes "Work-Home- A". A name that is blank after trimming falls back to the
    // fixed one.
    static const QRegularExpression separators(QStringLiteral("[/:\\\\]"));
    const QString fileName = QString(name).replace(separators, QStringLiteral("-")).trimmed();
    return fileName.isEmpty() ? QStringLiteral("TAV-Preset") : fileName;
}

PresetManagerView::ApplyStep PresetManagerView::applyStep(const PresetOption& option,
    const std::optional<QString>& activePresetID, bool hasShortcuts, bool hasFolders)
{
    // The layout counts as empty only when both are missing: a single folder without shortcuts
    // still leads to confirm, unless the preset is already the active one.
    return presetChoice(activePresetID, option, !hasShortcuts && !hasFolders);
}

std::optional<PresetManagerAlert> PresetManagerView::alertAfterRemoval(const std::optional<QString>& error)
{
    // Removal reports a failure as returned text, unlike the other controller calls here that are
    // wrapped in try; no text means there is nothing to show.
    if (!error)
        return std::nullopt;
    return PresetManagerAlert::error(*error);
}

// MARK: Actions

void PresetManagerView::saveCurrentLayout()
{
    try {
        m_controller.savePreset(ShortcutPreset::normalizedName(m_field->text()));
    } catch (const std::exception& error) {
        // The typed text stays, so the user can correct it.
        showAlert(PresetManagerAlert::error(failureText(error)));
        return;
    }
    // Clearing emits textChanged, so showNameState runs, disables Save for the empty name and
    // resets the counter.
    m_field->clear();
}

void PresetManagerView::importPreset()
{
    // The chooser answers after this method has returned, possibly after the sheet was destroyed.
    // The QPointer is null by then, and the answer is dropped.
    const QPointer<PresetManagerView> weak(this);
    m_chooser.chooseImportFile(this, [weak](const QString& path) {
        if (!weak)
            return;
        // Only failure is handled here; the rows change when customPresetsChanged arrives.
        try {
            weak->m_controller.importPreset(path);
        } catch (const std::exception& error) {
            weak->showAlert(PresetManagerAlert::error(failureText(error)));
        }
    });
}

void PresetManagerView::applyCustomPreset(const ShortcutPreset& preset)
{
    const PresetOption option = PresetOption::forCustomPreset(preset);
    // Uses the state at the moment of the click, since the layout or the active preset may have
    // changed after the row was built.
    switch (presetChoice(m_controller.derivedState().activePresetID, option, layoutIsEmpty(m_controller))) {
    case ApplyStep::nothing:
        break;
    case ApplyStep::applyNow:
        m_controller.applyPreset(option);
        break;
    case ApplyStep::confirm:
        showAlert(PresetManagerAlert::apply(option));
        break;
    }
}

void PresetManagerView::exportPreset(const ShortcutPreset& preset)
{
    const QPointer<PresetManagerView> weak(this);
    // The preset is captured by value because showPresets can delete the row it came from while
    // the chooser is open. A preset named "A:B" is proposed as "A-B.tavpreset", and the user may
    // still choose another name.
    m_chooser.chooseExportFile(
        this, exportFileName(preset.name) + QStringLiteral(".tavpreset"), [weak, preset](const QString& path) {
            if (!weak)
                return;
            try {
                weak->m_controller.exportPreset(preset, path);
            } catch (const std::exception& error) {
                weak->showAlert(PresetManagerAlert::error(failureText(error)));
            }
        });
}

void PresetManagerView::confirmDelete(const ShortcutPreset& preset)
{
    showAlert(PresetManagerAlert::remove(preset));
}

void PresetManagerView::deleteConfirmed(const ShortcutPreset& preset)
{
    // Reached from the alert's callback through runAlertAction, once the user has chosen the
    // primary button.
    const std::optional<PresetManagerAlert> next = alertAfterRemoval(m_controller.removePreset(preset.id));
    if (!next)
        return;
    // After the confirmation has gone, never from inside its button.
    const QPointer<PresetManagerView> weak(this);
    // The task owns a copy of the alert, as the local one ends with this method, and checks the
    // view again because it may be gone when the queue gets to it.
    m_scheduler.mainQueue()->async([weak, alert = *next] {
        if (weak)
            weak->showAlert(alert);
    });
}

// MARK: The alert

void PresetManagerView::showAlert(const PresetManagerAlert& alert)
{
    m_activeAlert = alert;
    presentAlert();
}

void PresetManagerView::presentAlert()
{
    // Does nothing without a stored alert or while a dialog is up, so two dialogs never lie on top
    // of each other.
    if (!m_activeAlert || m_alertDialog)
        return;
    // The callback resets m_activeAlert before it acts, so it needs a copy of its own.
    const PresetManagerAlert alert = *m_activeAlert;
    m_alertDialog = AlertDialog::present(
        alert.content(), m_dark, this, [this, alert](AlertDialog* dialog, AlertDialog::Choice choice) {
            // An answer from a dialog that is no longer the current one must not clear the state
            // of its successor.
            if (m_alertDialog != dialog)
                return;
            // Cleared before the action runs. If the action raises another alert, presentAlert
            // would return early as long as m_alertDialog was still set.
            m_activeAlert.reset();
            m_alertDialog.clear();
            // Any other choice ends here, with the stored alert cleared and the layout and presets
            // untouched.
            if (choice == AlertDialog::Choice::primary)
                runAlertAction(alert);
        });
}

void PresetManagerView::runAlertAction(const PresetManagerAlert& alert)
{
    switch (alert.kind()) {
    case PresetManagerAlert::Kind::apply:
        m_controller.applyPreset(*alert.option());
        break;
    case PresetManagerAlert::Kind::remove:
        deleteConfirmed(*alert.preset());
        break;
    // Acknowledging an error changes nothing; the case keeps the switch complete.
    case PresetManagerAlert::Kind::error:
        break;
    }
}

// MARK: State shown

void PresetManagerView::showNameState()
{
    const QString typed = m_field->text();
    // Folders alone do not enable saving: the test asks for shortcuts only, unlike layoutIsEmpty,
    // which looks at both.
    m_save->setEnabled(canSave(typed, !m_controller.bindings().isEmpty()));
    const QColor limitColor = isOverLimit(typed) ? theme::systemRed(m_dark) : theme::secondaryText(m_dark);
    theme::setLabelColor(*m_limit, limitColor);
    theme::setLabelColor(*m_counter, limitColor);
    m_counter->setText(counterText(typed));
}

void PresetManagerView::showPresets()
{
    const QList<ShortcutPreset>& presets = m_controller.customPresets();
    m_badge->setText(QString::number(presets.size()));
    // takeAt detaches the layout item but leaves the row widget a child of m_rowsHolder. Both are
    // deleted, or the old rows would stay on screen under the new ones.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ShortcutPreset& preset : presets)
        m_rowsLayout->addWidget(makeRow(preset, m_rowsHolder));
    // Exactly one of the list and the empty state is visible, as both share the same place in the
    // card.
    m_list->setVisible(!presets.isEmpty());
    m_emptyState->setVisible(presets.isEmpty());
    m_rowsHolder->adjustSize();
    // Follows the height of the rows between the two bounds. Past the maximum the area scrolls, so
    // a long list stops making the sheet taller.
    m_list->setFixedHeight(
        std::clamp(m_rowsLayout->totalSizeHint().height(), listMinimumHeight, listMaximumHeight));
    // Comes last because the sheet's height depends on the list height and on which of the two
    // parts is visible.
    fitHeight();
}

void PresetManagerView::fitHeight()
{
    QLayout* l = layout();
    // A part shown or hidden a moment ago reaches the cards' layouts only with their next layout
    // request; until then they answer sizes from before, and the sheet would keep the empty
    // state's room, stretching the header over it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Recomputes the layout now instead of on the next pass of the event loop, so the sizes read
    // below are current.
    l->activate();
    // Wrapped labels get taller as they get narrower, so the height is asked for at the sheet's
    // real width whenever the layout supports that.
    const int height = l->hasHeightForWidth() ? l->totalHeightForWidth(sheetWidth) : l->totalSizeHint().height();
    // A fixed size also stops the user from resizing the sheet, so a change of its content has to
    // come through here again.
    setFixedSize(sheetWidth, height);
}

QList<QWidget*> PresetManagerView::rows() const
{
    QList<QWidget*> out;
    // In the order of the controller's presets. The pointers last only until the next showPresets,
    // which deletes the rows.
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        out.append(m_rowsLayout->itemAt(i)->widget());
    return out;
}

// MARK: Building

QWidget* PresetManagerView::makeHeader()
{
    auto* header = new QWidget(this);
    // Kept in a member because paintEvent needs the tile's position for its shadow.
    m_headerTile = new SymbolTile(
        QStringLiteral("square.stack.3d.up.fill"), 56, headerTileRadius, 1.0, 24, true, header);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(makeLabel(QStringLiteral("LAYOUT LIBRARY"), theme::eyebrowFont(1.2), theme::themeCyan(), header));
    QFont titleFont = theme::systemFont(24, QFont::Bold);
    titles->addWidget(makeLabel(QStringLiteral("Custom Presets"), titleFont, theme::primaryText(m_dark), header));
    titles->addWidget(makeLabel(QStringLiteral("Save, import, export, and reuse complete shortcut layouts."),
        theme::font(theme::TextStyle::subheadline), theme::secondaryText(m_dark), header));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    row->addWidget(m_headerTile, 0, Qt::AlignVCenter);
    row->addLayout(titles);
    row->addStretch(1);
    return header;
}

QWidget* PresetManagerView::makeSaveCard()
{
    auto* card = makeCard(m_dark, this);
    // Kept so that paintEvent can draw the shadow around the card's geometry.
    m_saveCard = card;
    const QColor primary = theme::primaryText(m_dark);
    const QColor muted = theme::secondaryText(m_dark);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(makeSymbol(QStringLiteral("square.and.arrow.down"), 15, primary, card), 0, Qt::AlignVCenter);
    titleRow->addWidget(makeLabel(QStringLiteral("Save current layout"), theme::font(theme::TextStyle::headline),
        primary, card));
    titleRow->addStretch(1);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addLayout(titleRow);
    auto* explanation = makeLabel(
        QStringLiteral("Saved layouts include shortcuts, folders, folder order, and shortcut assignments."),
        theme::font(theme::TextStyle::caption), muted, card, sheet::LabelLines::wrapped);
    titles->addWidget(explanation);

    m_field = new QLineEdit(card);
    m_field->setObjectName(QStringLiteral("presetNameField"));
    m_field->setPlaceholderText(QStringLiteral("Preset name"));
    m_field->setFont(theme::font(theme::TextStyle::body));
    m_field->setMinimumHeight(26);
    theme::styleTextField(*m_field, m_dark);
    // Return in the field commits nothing, and must not close the sheet through "Done".
    m_field->installEventFilter(this);
    m_save = new QPushButton(QStringLiteral("Save Preset"), card);
    m_save->setObjectName(QStringLiteral("savePreset"));
    theme::styleButton(*m_save, theme::ButtonRole::prominent, m_dark);
    // Return presses the button that has the focus, else the default one.
    m_save->setAutoDefault(true);
    connect(m_save, &QPushButton::clicked, this, &PresetManagerView::saveCurrentLayout);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    nameRow->addWidget(m_field, 1);
    nameRow->addWidget(m_save);

    const QFont caption2 = theme::font(theme::TextStyle::caption2);
    m_limit = makeLabel(limitText(), caption2, muted, card);
    // Left empty here; showNameState writes the count once the constructor has built everything.
    m_counter = makeLabel(QString(), caption2, muted, card);
    m_counter->setObjectName(QStringLiteral("presetNameCounter"));
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(m_limit);
    limitRow->addStretch(1);
    limitRow->addWidget(m_counter);

    // A style-sheet button puts its title right against its icon; the leading space is the gap,
    // and the accessible name is the title alone.
    m_import = new QPushButton(QStringLiteral(" Import Preset"), card);
    m_import->setAccessibleName(QStringLiteral("Import Preset"));
    m_import->setObjectName(QStringLiteral("importPreset"));
    theme::styleButton(*m_import, theme::ButtonRole::plain, m_dark);
    m_import->setIcon(SymbolIcons::icon(QStringLiteral("square.and.arrow.down.on.square"), primary));
    m_import->setAutoDefault(true);
    connect(m_import, &QPushButton::clicked, this, &PresetManagerView::importPreset);
    auto* importRow = new QHBoxLayout;
    importRow->setSpacing(10);
    importRow->addWidget(m_import);
    importRow->addStretch(1);
    importRow->addWidget(
        makeLabel(QStringLiteral(".tavpreset"), theme::monospacedFont(caption2.pixelSize()), muted, card));

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addLayout(titles);
    column->addLayout(nameRow);
    column->addLayout(limitRow);
    column->addWidget(makeDivider(m_dark, card));
    column->addLayout(importRow);
    return card;
}

QWidget* PresetManagerView::makeSavedPresetsCard()
{
    auto* card = makeCard(m_dark, this);
    m_savedCard = card;
    const QColor primary = theme::primaryText(m_dark);
    const QColor muted = theme::secondaryText(m_dark);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeLabel(QStringLiteral("Saved presets"), theme::font(theme::TextStyle::headline), primary, card));
    titles->addWidget(makeLabel(QStringLiteral("Apply a preset, export it for ") + m_controller.vocabulary().anotherComputer
                                    + QStringLiteral(", or remove it."),
        theme::font(theme::TextStyle::caption), muted, card));
    const QColor accent = theme::systemAccent(m_dark);
    m_badge = makeLabel(QString(), theme::font(theme::TextStyle::caption, QFont::Bold), accent, card);
    m_badge->setObjectName(QStringLiteral("presetCount"));
    m_badge->setAlignment(Qt::AlignCenter);
    // The minimum width equals the height, and the corner radius is half of it. With a font height
    // of 14 the badge is 22 high with radius 11: a circle for a short count, a pill once the
    // number needs more width.
    const int badgeHeight = m_badge->fontMetrics().height() + 8;
    m_badge->setMinimumWidth(badgeHeight);
    m_badge->setFixedHeight(badgeHeight);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: 0 8px; }")
                               .arg(withOpacity(accent, m_dark ? 0.16 : 0.12).name(QColor::HexArgb))
                               .arg(badgeHeight / 2));
    auto* headerRow = new QHBoxLayout;
    // The titles take every width the badge leaves: wrapping labels measured at a narrower
    // guess would be given the height of many lines.
    headerRow->addLayout(titles, 1);
    headerRow->addWidget(m_badge, 0, Qt::AlignVCenter);

    m_list = new QScrollArea(card);
    m_list->setObjectName(QStringLiteral("presetList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The holder takes the viewport's width, so the rows fit it and the horizontal scroll bar can
    // stay off.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theme::styleScrollBar(*m_list->verticalScrollBar(), m_dark, 10);
    m_rowsHolder = new QWidget(m_list);
    // The rows lie on the card itself.
    for (QWidget* layer : {static_cast<QWidget*>(m_list), m_list->viewport(), m_rowsHolder}) {
        // The area, its viewport and the holder lie on top of each other; any one of them filling
        // its own background would hide the card.
        QPalette palette = layer->palette();
        palette.setColor(QPalette::Window, Qt::transparent);
        layer->setPalette(palette);
        layer->setAutoFillBackground(false);
    }
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(0, 1, 0, 1);
    m_rowsLayout->setSpacing(8);
    // The list has a minimum height, so a few rows may leave room to spare; top alignment puts
    // that room below them instead of spreading them out.
    m_rowsLayout->setAlignment(Qt::AlignTop);
    m_list->setWidget(m_rowsHolder);

    // The paint callback captures this copy and so needs no pointer to the view.
    const bool dark = m_dark;
    auto* empty = new RoundedPanel(
        [dark](QPainter& painter, const QRectF& rect) {
            painter.fillPath(roundedRectPath(rect, 11), theme::insetFill(dark));
        },
        card);
    m_emptyState = empty;
    m_emptyState->setObjectName(QStringLiteral("presetEmptyState"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 22, 0, 22);
    emptyColumn->setSpacing(8);
    emptyColumn->addWidget(makeSymbol(QStringLiteral("square.stack.3d.up"), 25, accent, empty), 0, Qt::AlignHCenter);
    emptyColumn->addWidget(makeLabel(QStringLiteral("No custom presets yet"),
                               theme::font(theme::TextStyle::callout, QFont::DemiBold), primary, empty),
        0, Qt::AlignHCenter);
    emptyColumn->addWidget(makeLabel(QStringLiteral("Save the current shortcuts or import a preset file."),
                               theme::font(theme::TextStyle::caption), muted, empty),
        0, Qt::AlignHCenter);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addLayout(headerRow);
    column->addWidget(makeDivider(m_dark, card));
    column->addWidget(m_list);
    column->addWidget(m_emptyState);
    return card;
}

QWidget* PresetManagerView::makeRow(const ShortcutPreset& preset, QWidget* parent)
{
    const bool dark = m_dark;
    auto* row = new RoundedPanel(
        [dark](QPainter& painter, const QRectF& rect) {
            // Half a pixel on each side keeps the 1 wide border inside the row, where it would
            // otherwise be cut at the edge.
            const QPainterPath path = roundedRectPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12);
            painter.fillPath(path, theme::themePanel(dark, false, rect));
            painter.strokePath(path, QPen(withOpacity(cardBorder(dark), 0.3), 1));
        },
        parent);
    row->setObjectName(QStringLiteral("presetRow"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = makeLabel(preset.name, theme::font(theme::TextStyle::callout, QFont::DemiBold),
        theme::primaryText(dark), row);
    name->setObjectName(QStringLiteral("presetName"));
    // One line: a long name is cut by the row, never widens the sheet.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setMinimumWidth(0);
    auto* summary = makeLabel(presetSummary(preset), theme::font(theme::TextStyle::caption2),
        theme::secondaryText(dark), row);
    summary->setObjectName(QStringLiteral("presetSummary"));
    texts->addWidget(name);
    texts->addWidget(summary);

    auto* apply = new QPushButton(QStringLiteral("Apply"), row);
    apply->setObjectName(QStringLiteral("applyPreset"));
    theme::styleButton(*apply, theme::ButtonRole::plain, dark);
    apply->setFont(theme::font(theme::TextStyle::caption));
    apply->setFixedHeight(22);
    apply->setAutoDefault(true);
    // The rows all show the same word, so the preset's name is added for users who hear the
    // buttons instead of seeing them.
    apply->setAccessibleName(QStringLiteral("Apply %1").arg(preset.name));
    auto* exporting = makeIconButton(
        QStringLiteral("square.and.arrow.up"), theme::systemAccent(dark), QStringLiteral("Export Preset"), row);
    exporting->setObjectName(QStringLiteral("exportPreset"));
    auto* deleting = makeIconButton(
        QStringLiteral("trash"), theme::systemRed(dark), QStringLiteral("Delete %1").arg(preset.name), row);
    deleting->setObjectName(QStringLiteral("deletePreset"));

    // Each handler owns a copy of the preset. The parameter refers to an entry in the controller's
    // list, which may change or vanish before a click.
    connect(apply, &QPushButton::clicked, this, [this, preset] { applyCustomPreset(preset); });
    connect(exporting, &QToolButton::clicked, this, [this, preset] { exportPreset(preset); });
    connect(deleting, &QToolButton::clicked, this, [this, preset] { confirmDelete(preset); });

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(10);
    layout->addWidget(new SymbolTile(QStringLiteral("square.stack.3d.up.fill"), 42, 11, 0.84, 16, false, row),
        0, Qt::AlignVCenter);
    // The stretch gives the texts all the spare width, which keeps the buttons at the right edge
    // whatever the length of the name.
    layout->addLayout(texts, 1);
    layout->addWidget(apply, 0, Qt::AlignVCenter);
    layout->addWidget(exporting, 0, Qt::AlignVCenter);
    layout->addWidget(deleting, 0, Qt::AlignVCenter);
    return row;
}

QWidget* PresetManagerView::makeFooter()
{
    auto* footer = new QWidget(this);
    m_done = new QPushButton(QStringLiteral("Done"), footer);
    m_done->setObjectName(QStringLiteral("presetManagerDone"));
    theme::styleButton(*m_done, theme::ButtonRole::prominent, m_dark);
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeLabel(QStringLiteral("Imported presets are validated before TAV saves them."),
        theme::font(theme::TextStyle::caption), theme::secondaryText(m_dark), footer));
    row->addStretch(1);
    row->addWidget(m_done);
    return footer;
}

// MARK: Events

bool PresetManagerView::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the key before the field does, and returning true ends its delivery there,
    // so it never travels on to the dialog's default button. Both the main Return key and the
    // keypad's Enter are covered, while other keys pass through.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PresetManagerView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Tied to the show event, not the constructor, so a sheet that is built but not shown starts
    // no session, and one shown again starts a new one.
    m_captureSession.beginSession();
}

void PresetManagerView::hideEvent(QHideEvent* event)
{
    // Mirrors showEvent in reverse: the session ends before the base class handles the hiding.
    // Done, cancelling and a plain hide() all pass through here, so none of them needs its own
    // cleanup.
    m_captureSession.endSession();
    QDialog::hideEvent(event);
}

void PresetManagerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Painted first, since the shadows are drawn over the background. The child widgets paint
    // after their parent and so cover the part of each shadow that falls beneath them.
    painter.fillRect(rect(), theme::themeBackground(m_dark, QRectF(rect())));
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadows fall on the sheet's background, outside the cards and the tile that cast them.
    for (QWidget* card : {m_saveCard, m_savedCard})
        paintRoundedShadow(painter, QRectF(card->geometry()), cardRadius, sheet::cardShadow());
    // The tile is a child of the header, so its own geometry is relative to that; mapTo converts
    // its corner to the sheet's coordinates. The cards are direct children of the sheet, and their
    // geometry can be used as it is.
    paintRoundedShadow(
        painter, QRectF(m_headerTile->mapTo(this, QPoint(0, 0)), m_headerTile->size()), headerTileRadius,
        headerTileShadow);
}

} // namespace tav

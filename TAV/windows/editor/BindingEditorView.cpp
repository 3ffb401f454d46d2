/*
 * Builds and runs the modal sheet in which one shortcut is added or edited. The constructor sets
 * up a header, a scrolling column of cards and a footer around one BindingEditorState; input
 * handlers write that state, and refresh() then copies it back to the widgets, so the widgets
 * decide nothing themselves. refresh() evaluates the state against m_stored, a snapshot of the
 * controller's shortcuts that is rebuilt whenever the controller reports a change. save() hands
 * the finished shortcut to the callback and closes the sheet when no error text comes back. The
 * capture session begins when the sheet is shown and ends when it is hidden.
 */
#include "TAV/windows/editor/BindingEditorView.h"

#include "TAV/controller/TAVController.h"
#include "TAV/model/Identifiers.h"
#include "TAV/model/ShortcutApplication.h"
#include "TAV/model/ShortcutDisplayText.h"
#include "TAV/windows/editor/ApplicationChooser.h"
#include "TAV/windows/look/KeySymbolText.h"
#include "TAV/windows/look/SheetWidgets.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/look/ToggleSwitch.h"
#include "TAV/windows/recorder/ActionRecorderView.h"
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"
#include "TAV/windows/recorder/TriggerRecorderView.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/workspace/WorkspaceRows.h"
#include "platform/RecorderPlatform.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tav {

namespace {

using theme::rgb;
using theme::TextStyle;
using theme::withOpacity;

// The distance from the sheet's edge to what it shows. Horizontally it is split: the outer layout
// takes 18 - 14 = 4, and the card column, header and footer each add the remaining 14.
constexpr int outerPadding = 18;
// Serves both between the cards and between header, scroll area and footer, so the gaps stay equal
// when it changes.
constexpr int columnSpacing = 14;
constexpr int cardPadding = 16;
constexpr int cardSpacing = 10;
using sheet::cardRadius;
// The widest a scope text may get in a summary row. The elision and the label's maximum width both
// use it; if they differed, the label would cut the text off or leave a gap.
constexpr int summaryScopeWidth = 150;

using sheet::cardBorder;
using sheet::DividerTint;
using sheet::LabelLines;
using sheet::makeCardHeader;
using sheet::makeDivider;
using sheet::makeLabel;
using sheet::makeSymbolRow;

/// The stepper of the hold duration: an index 0...10 on the quarter-second grid, shown as its duration.
class HoldStepper final : public QSpinBox {
public:
    explicit HoldStepper(QWidget* parent)
        : QSpinBox(parent)
    {
        // Eleven positions, from duration(0) = 0.5 to duration(10) = 0.5 + 0.25 * 10 = 3.0.
        // QSpinBox clamps a value set outside the range.
        setRange(0, 10);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        lineEdit()->setReadOnly(true);
        // A click on its arrows gives it the focus too, so the arrow keys go on stepping it rather
        // than scrolling the sheet.
        setFocusPolicy(Qt::StrongFocus);
    }

    // Index 3 gives 0.5 + 0.25 * 3 = 1.25. Each result is a multiple of 0.25, which a double holds
    // exactly, so the valueChanged handler can compare durations with ==.
    static double duration(int index) { return 0.5 + 0.25 * index; }
    // The inverse of duration(): 1.25 gives (1.25 - 0.5) * 4 = 3. Rounding to the nearest index
    // matters, because a plain cast would turn a value slightly below its grid point into the step
    // before it.
    static int index(double duration) { return int(std::lround((duration - 0.5) * 4)); }

    /// A step selects the text, which reads as an invitation to type into a stepper that takes none.
    void stepBy(int steps) override
    {
        QSpinBox::stepBy(steps);
        // Has to follow the base call, since that is what selects the text.
        lineEdit()->deselect();
    }

protected:
    // Only the text is a duration. value() and valueChanged still carry the index, so code that
    // reads the stepper has to convert with duration() and code that sets it with index().
    QString textFromValue(int value) const override { return holdDurationLabel(duration(value)); }
};

/// A label for a shortcut's text, its key symbols drawn legibly.
QLabel* keySymbolLabel(const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new theme::KeySymbolLabel(parent);
    theme::styleLabel(*label, font, color);
    return label;
}

// Drops characters from the middle, so the start and the end of a long name both stay readable;
// text that fits the width comes back unchanged.
QString elidedMiddle(const QString& text, const QFont& font, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideMiddle, width);
}

} // namespace

/// Draws the cards' shadows under them: the scroll area clips a card's own drawing to its rectangle.
class BindingEditorView::CardColumn final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Walks the direct children, so a card has to be a child of this widget to get a shadow.
        // The cast passes over the layout, which is a child object too. The visibility test
        // matters because refresh() hides either the action or the hyper card, and a hidden card
        // would otherwise leave a shadow at its last position. A parent paints before its
        // children, which puts the shadows beneath the cards.
        for (QObject* child : children()) {
            auto* card = dynamic_cast<sheet::RoundedPanel*>(child);
            if (card && card->isVisible())
                paintRoundedShadow(painter, QRectF(card->geometry()), cardRadius, sheet::cardShadow());
        }
    }
};

/// Trigger → output → scope, in one line; spoken as one element.
class BindingEditorView::SummaryRow final : public QWidget {
public:
    SummaryRow(bool dark, QWidget* parent)
        : QWidget(parent)
    {
        // One font for all three texts. They start out empty; setContent fills them, and refresh()
        // shows the row only when every part exists.
        const QFont font = theme::monospacedFont(10, QFont::DemiBold);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 2, 0, 0);
        layout->setSpacing(8);
        m_trigger = keySymbolLabel(font, theme::primaryText(dark), this);
        m_output = keySymbolLabel(font, theme::primaryText(dark), this);
        m_scope = makeLabel({}, font, theme::primaryText(dark), this);
        layout->addWidget(m_trigger);
        layout->addWidget(
            sheet::makeSymbol(QStringLiteral("arrow.right"), 11, theme::secondaryText(dark), this));
        layout->addWidget(m_output);
        layout->addWidget(
            sheet::makeSymbol(QStringLiteral("arrow.right"), 11, theme::secondaryText(dark), this));
        layout->addWidget(m_scope);
        layout->addStretch(1);
    }

    void setContent(
        const QString& trigger, const QString& output, const QString& scope, const QString& spoken)
    {
        m_trigger->setText(trigger);
        m_output->setText(output);
        // Measured with the label's own font, so the cut text matches what is drawn. The visible
        // scope may therefore be shortened, while the spoken text is passed in separately and
        // carries it in full.
        m_scope->setText(elidedMiddle(scope, m_scope->font(), summaryScopeWidth));
        m_scope->setMaximumWidth(summaryScopeWidth);
        setAccessibleName(spoken);
    }

    QLabel* scopeLabel() const { return m_scope; }

private:
    QLabel* m_trigger;
    QLabel* m_output;
    QLabel* m_scope;
};

// MARK: Building

const platform::DesktopVocabulary& BindingEditorView::words() const
{
    return m_controller.vocabulary();
}

// Member order carries weight here: m_state takes over the edited shortcut before the body asks it
// whether there is an original. Each build function stores the widgets it creates in members that
// refresh() dereferences without a check, so the first refresh() has to wait until all of them
// have run.
BindingEditorView::BindingEditorView(TAVController& controller, Services services,
    std::optional<ShortcutBinding> edited, SaveCallback onSave, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_services(services)
    , m_onSave(std::move(onSave))
    , m_state(std::move(edited))
    , m_captureSession(controller)
{
    setWindowModality(Qt::WindowModal);
    // paintEvent covers the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("bindingEditor"));
    // Set before buildHeader(), which copies windowTitle() into the visible title.
    setWindowTitle(
        m_state.originalBinding ? QStringLiteral("Edit Shortcut") : QStringLiteral("Add Shortcut"));

    // Created first because newCard() makes each card a child of it. It has no parent until
    // setWidget() below hands it to the scroll area, which then owns it.
    m_cards = new CardColumn;
    auto* cardsLayout = new QVBoxLayout(m_cards);
    // Room for the shadows at the sides and the bottom, which the scroll area would cut.
    cardsLayout->setContentsMargins(14, 1, 14, 16);
    cardsLayout->setSpacing(columnSpacing);
    cardsLayout->addWidget(buildNameCard());
    cardsLayout->addWidget(buildTriggerCard());
    cardsLayout->addWidget(buildActionCard());
    cardsLayout->addWidget(buildHyperCard());
    cardsLayout->addWidget(buildScopeCard());
    // Takes up the spare height when the cards are shorter than the viewport, so they keep their
    // natural height and stay at the top.
    cardsLayout->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("bindingEditorCards"));
    // Tab goes from control to control and the cards scroll to the one that takes the focus; the
    // scroll area itself would be a stop that shows nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(m_cards);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A thin indicator in the sheet's colours rather than the style's full scroll bar.
    theme::styleScrollBar(*m_scroll->verticalScrollBar(), m_services.dark, 8);
    // Must come after setWidget(), which switches this property on for the widget it receives.
    // Left on, the column would paint a plain background over the sheet's own.
    m_cards->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(outerPadding - 14, outerPadding, outerPadding - 14, outerPadding);
    layout->setSpacing(columnSpacing);
    layout->addWidget(buildHeader());
    layout->addWidget(m_scroll, 1);
    layout->addWidget(buildFooter());
    // The cards sit 14 in from the scroll area's edge for their shadows; the header and footer match.
    layout->itemAt(0)->widget()->setContentsMargins(14, 0, 14, 0);
    layout->itemAt(2)->widget()->setContentsMargins(14, 0, 14, 0);

    // The size is fixed for the life of the sheet, so cards that appear, disappear or grow change
    // only the length of the scrolled column, not the window.
    setFixedSize(sheetWidth, preferredSheetHeight());

    // The snapshot has to exist before the first refresh(), or that refresh would test for
    // conflicts against an empty list.
    readStoredShortcuts();
    // The list can change while the sheet is open, and then the conflict message and the save
    // button may change with it. The snapshot is read again before refresh() evaluates against it.
    // Passing this as the context ends the connection with the sheet.
    connect(&m_controller, &TAVController::bindingsChanged, this, [this] {
        readStoredShortcuts();
        refresh();
    });
    // The metadata cache is optional. When it reports a change, the scope card is first told to
    // forget the rows it has shown, and the refresh that follows brings it up to date, along with
    // the scope texts in the summaries.
    if (m_services.applicationMetadata)
        connect(m_services.applicationMetadata, &ApplicationMetadataCache::changed, this, [this] {
            m_scopeCard->forgetShownRows();
            refresh();
        });
    refresh();
}

BindingEditorView::~BindingEditorView() = default;

// The common frame of all five cards. The layout is a QVBoxLayout by construction, and the build
// functions rely on that when they static_cast card->layout(); a different layout type here would
// break each of those casts.
QWidget* BindingEditorView::newCard()
{
    QWidget* card = sheet::makeCard(m_services.dark, m_cards);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(cardSpacing);
    return card;
}

QWidget* BindingEditorView::buildHeader()
{
    const bool dark = m_services.dark;
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);

    auto* badge
        = new sheet::SymbolTile(QStringLiteral("keyboard.badge.ellipsis"), 56, 16, 1.0, 27, true, header);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(
        makeLabel(QStringLiteral("SHORTCUT DESIGNER"), theme::eyebrowFont(1.2), theme::themeCyan(), header));
    m_title = makeLabel(windowTitle(), theme::systemFont(24, QFont::Bold), theme::primaryText(dark), header);
    m_title->setObjectName(QStringLiteral("bindingEditorTitle"));
    texts->addWidget(m_title);
    // Left empty because its wording depends on the hyper switch; refresh() fills it.
    m_subtitle = makeLabel({}, theme::font(TextStyle::subheadline), theme::secondaryText(dark), header);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    return header;
}

QWidget* BindingEditorView::buildNameCard()
{
    const bool dark = m_services.dark;
    QWidget* card = newCard();
    auto* layout = static_cast<QVBoxLayout*>(card->layout());

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(makeSymbolRow(QStringLiteral("textformat"), QStringLiteral("Shortcut name"),
        theme::font(TextStyle::headline), theme::primaryText(dark), card)
                            .row);
    titleRow->addStretch(1);
    m_enabledSwitch = new ToggleSwitch(card);
    m_enabledSwitch->setDark(dark);
    m_enabledSwitch->setText(QStringLiteral("Enabled"));
    m_enabledSwitch->setAccessibleName(QStringLiteral("Shortcut enabled"));
    // Connected to clicked, which only a user's action emits, and not to toggled. refresh() calls
    // setChecked() on this switch, and with toggled each change made there would call refresh()
    // again from inside itself. The two other switches follow the same rule.
    connect(m_enabledSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        m_state.isEnabled = on;
        refresh();
    });
    titleRow->addWidget(m_enabledSwitch);
    layout->addLayout(titleRow);

    m_nameField = new QLineEdit(card);
    m_nameField->setObjectName(QStringLiteral("bindingEditorName"));
    m_nameField->setPlaceholderText(QStringLiteral("Example: Browser Back"));
    m_nameField->setFont(theme::font(TextStyle::body, QFont::Medium));
    m_nameField->setMinimumHeight(28);
    theme::styleTextField(*m_nameField, dark);
    // Filled before the connection below is made. The other way round, an edited shortcut's name
    // would emit textChanged and run refresh() while most of the cards do not exist yet.
    m_nameField->setText(m_state.name);
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.name = text;
        refresh();
    });
    layout->addWidget(m_nameField);

    // Hint and counter share the caption font and, in refresh(), the same colour: both turn red
    // once the name is over the limit. No maximum length is set on the field, so a name that is
    // too long can be typed and is reported, not cut.
    m_nameHintRow = new QWidget(card);
    auto* hintRow = new QHBoxLayout(m_nameHintRow);
    hintRow->setContentsMargins(0, 0, 0, 0);
    const QFont caption2 = theme::font(TextStyle::caption2);
    m_nameHint = makeLabel(QStringLiteral("Shortcut names can contain up to %1 characters.")
                               .arg(BindingEditorState::maximumNameLength),
        caption2, theme::secondaryText(dark), m_nameHintRow);
    m_nameCounter = makeLabel({}, caption2, theme::secondaryText(dark), m_nameHintRow);
    m_nameCounter->setObjectName(QStringLiteral("bindingEditorNameCounter"));
    hintRow->addWidget(m_nameHint);
    hintRow->addStretch(1);
    hintRow->addWidget(m_nameCounter);
    layout->addWidget(m_nameHintRow);
    return card;
}

QWidget* BindingEditorView::buildTriggerCard()
{
    const bool dark = m_services.dark;
    QWidget* card = newCard();
    auto* layout = static_cast<QVBoxLayout*>(card->layout());

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        makeCardHeader(QStringLiteral("cursorarrow.click.2"), QStringLiteral("Trigger"),
            QStringLiteral("Keyboard chords, modifier-only, mouse, keyboard + mouse, or scroll."), dark,
            card),
        1);
    m_kindBadge
        = makeLabel({}, theme::font(TextStyle::caption, QFont::DemiBold), theme::systemAccent(dark), card);
    m_kindBadge->setObjectName(QStringLiteral("bindingEditorKindBadge"));
    {
        const QColor fill = withOpacity(theme::systemAccent(dark), dark ? 0.16 : 0.12);
        // HexArgb keeps the alpha in the colour's name, as #AARRGGBB. The default form of name()
        // drops it, and the badge would get a solid accent fill behind text of the same accent
        // colour.
        m_kindBadge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 5px 9px; }")
                .arg(fill.name(QColor::HexArgb)));
    }
    titleRow->addWidget(m_kindBadge, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);

    // The callback only stores the trigger in the state; the widgets follow through the changed
    // signal connected below. setTrigger() is used in place of a plain assignment because a
    // different trigger also has to run handleTriggerChange().
    m_triggerRecorder = new TriggerRecorderView(
        m_services.recorder, dark,
        [this](const std::optional<ShortcutTrigger>& trigger) { m_state.setTrigger(trigger); }, card);
    connect(m_triggerRecorder, &TriggerRecorderView::changed, this, &BindingEditorView::refresh);
    layout->addWidget(m_triggerRecorder);
    layout->addWidget(makeDivider(dark, card, DividerTint::cardOutline));

    auto* options = new QVBoxLayout;
    options->setSpacing(9);
    const QFont callout = theme::font(TextStyle::callout, QFont::DemiBold);
    const QFont caption = theme::font(TextStyle::caption);

    auto* activationRow = new QHBoxLayout;
    activationRow->setSpacing(12);
    auto* activationTexts = new QVBoxLayout;
    activationTexts->setSpacing(2);
    activationTexts->addWidget(
        makeLabel(QStringLiteral("Activation"), callout, theme::primaryText(dark), card));
    m_activationText = makeLabel({}, caption, theme::secondaryText(dark), card);
    activationTexts->addWidget(m_activationText);
    activationRow->addLayout(activationTexts, 1);
    m_holdSwitchLabel = makeLabel(
        QStringLiteral("Hold to Trigger"), theme::font(TextStyle::callout), theme::primaryText(dark), card);
    activationRow->addWidget(m_holdSwitchLabel);
    m_holdSwitch = new ToggleSwitch(card);
    m_holdSwitch->setDark(dark);
    m_holdSwitch->setText(QStringLiteral("Hold to Trigger"));
    m_holdSwitch->setAccessibleName(QStringLiteral("Hold to Trigger"));
    m_holdSwitch->setAccessibleDescription(
        QStringLiteral("Hold this trigger for the selected duration, then release it to perform the action"));
    // The state may settle on something other than what was clicked, since setHoldToTrigger()
    // decides. The refresh() after it sets the switch from the state, so the two cannot stay
    // apart.
    connect(m_holdSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        m_state.setHoldToTrigger(on);
        refresh();
    });
    activationRow->addWidget(m_holdSwitch);
    options->addLayout(activationRow);
    options->addWidget(makeDivider(dark, card, DividerTint::cardOutline));

    auto* hyperRow = new QHBoxLayout;
    hyperRow->setSpacing(12);
    auto* hyperTexts = new QVBoxLayout;
    hyperTexts->setSpacing(2);
    hyperTexts->addWidget(
        makeLabel(QStringLiteral("Trigger Options"), callout, theme::primaryText(dark), card));
    hyperTexts->addWidget(makeLabel(
        QStringLiteral("Make § + one key send ") + words().hyperModifiers + QStringLiteral(" + that key."),
        caption, theme::secondaryText(dark), card, LabelLines::wrapped));
    hyperRow->addLayout(hyperTexts, 1);
    hyperRow->addSpacing(16);
    hyperRow->addWidget(makeLabel(
        QStringLiteral("§ as Hyper"), theme::font(TextStyle::callout), theme::primaryText(dark), card));
    m_hyperSwitch = new ToggleSwitch(card);
    m_hyperSwitch->setDark(dark);
    m_hyperSwitch->setText(QStringLiteral("§ as Hyper"));
    m_hyperSwitch->setAccessibleName(QStringLiteral("Section as Hyper"));
    m_hyperSwitch->setAccessibleDescription(QStringLiteral("Make Section plus one key send ")
        + words().spokenHyperModifiers + QStringLiteral(", and that key"));
    connect(m_hyperSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        m_state.setSectionAsHyper(on);
        refresh();
    });
    hyperRow->addWidget(m_hyperSwitch);
    options->addLayout(hyperRow);

    // A widget of its own, so that refresh() can hide the stepper and its explanation in one call
    // while the hold switch is off.
    m_holdBlock = new QWidget(card);
    {
        auto* block = new QVBoxLayout(m_holdBlock);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(4);
        auto* stepperRow = new QHBoxLayout;
        stepperRow->addWidget(makeLabel(QStringLiteral("Hold duration"), theme::font(TextStyle::callout),
            theme::primaryText(dark), m_holdBlock));
        stepperRow->addStretch(1);
        m_holdStepper = new HoldStepper(m_holdBlock);
        m_holdStepper->setObjectName(QStringLiteral("bindingEditorHoldStepper"));
        m_holdStepper->setAccessibleName(QStringLiteral("Hold duration"));
        m_holdStepper->setFont(theme::monospacedFont(13, QFont::DemiBold));
        {
            QPalette palette = m_holdStepper->palette();
            palette.setColor(QPalette::Text, theme::systemAccent(dark));
            palette.setColor(QPalette::Base, theme::insetFill(dark, 0.9));
            palette.setColor(QPalette::Button, theme::insetFill(dark, 0.9));
            palette.setColor(QPalette::ButtonText, theme::primaryText(dark));
            m_holdStepper->setPalette(palette);
        }
        m_holdStepper->setFixedWidth(90);
        // Stepping from index 2 to 3 stores 1.25 in place of 1.0 and refreshes. An index that
        // stands for the duration already stored changes nothing and returns early.
        connect(m_holdStepper, &QSpinBox::valueChanged, this, [this](int index) {
            const double duration = HoldStepper::duration(index);
            if (duration == m_state.holdDuration)
                return;
            m_state.holdDuration = duration;
            refresh();
        });
        stepperRow->addWidget(m_holdStepper);
        block->addLayout(stepperRow);
        block->addWidget(
            makeLabel(QStringLiteral("Release after this time to run the action. When the same trigger has "
                                     "multiple hold durations, only the longest duration reached runs."),
                caption, theme::secondaryText(dark), m_holdBlock, LabelLines::wrapped));
    }
    options->addWidget(m_holdBlock);
    // Row and text are kept apart because refresh() shows or hides the whole row but replaces only
    // the text. The row appears only while hold is off and a reason exists.
    const sheet::SymbolRow holdReason = makeSymbolRow(
        QStringLiteral("info.circle"), {}, caption, theme::secondaryText(dark), card, LabelLines::wrapped);
    m_holdReasonRow = holdReason.row;
    m_holdReason = holdReason.text;
    m_holdReason->setObjectName(QStringLiteral("bindingEditorHoldReason"));
    options->addWidget(m_holdReasonRow);
    layout->addLayout(options);

    layout->addWidget(makeLabel(QStringLiteral("Hold and release any modifier—including ")
            + words().loneModifiers + QStringLiteral("—to use it alone. For a chord such as ")
            + words().primaryModifier + QStringLiteral(" + Space + 1, keep ") + words().primaryModifier
            + QStringLiteral(
                " held while pressing Space and 1; the regular keys do not need to remain held together. "
                "With "
                "§ as Hyper enabled, record § first and press exactly one key while holding it; TAV sends ")
            + words().hyperModifiers
            + QStringLiteral(
                " + that key instead of running a separate TAV action. Fn can be combined with keys, mouse "
                "buttons, or scroll. Middle-click and side buttons can be used alone. To use left or right "
                "click, hold the keys you want and then click. Scroll can be used alone or with keys."),
        caption, theme::secondaryText(dark), card, LabelLines::wrapped));
    return card;
}

QWidget* BindingEditorView::buildActionCard()
{
    const bool dark = m_services.dark;
    QWidget* card = newCard();
    m_actionCard = card;
    m_actionCard->setObjectName(QStringLiteral("bindingEditorActionCard"));
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->addWidget(makeCardHeader(QStringLiteral("arrow.right.circle.fill"), QStringLiteral("Action"),
        QStringLiteral(
            "The keyboard command TAV sends or built-in action it performs when the trigger is used."),
        dark, card));

    // As with the trigger, the callback stores the value and the changed signal brings the
    // refresh. The action is a plain assignment because no other field depends on it here.
    m_actionRecorder = new ActionRecorderView(
        m_services.recorder, dark, [this](const ShortcutAction& action) { m_state.action = action; }, card);
    connect(m_actionRecorder, &ActionRecorderView::changed, this, &BindingEditorView::refresh);
    layout->addWidget(m_actionRecorder);

    auto* menuRow = new QHBoxLayout;
    menuRow->setSpacing(8);
    menuRow->addWidget(makeLabel(QStringLiteral("Or choose a built-in action"),
        theme::font(TextStyle::caption), theme::secondaryText(dark), card));
    menuRow->addStretch(1);
    m_builtInButton = new QToolButton(card);
    m_builtInButton->setObjectName(QStringLiteral("bindingEditorBuiltInAction"));
    m_builtInButton->setText(QStringLiteral("Built-in Action…"));
    m_builtInButton->setIcon(SymbolIcons::icon(QStringLiteral("bolt.fill"), theme::systemAccent(dark)));
    theme::styleMenuButton(*m_builtInButton, dark);
    m_builtInButton->setToolTip(
        theme::plainToolTip(QStringLiteral("Choose an action TAV performs directly")));
    auto* menu = new QMenu(m_builtInButton);
    // The order of this table is the order of the menu, and dividerAfter places a separator below
    // its entry, which here gives three groups of two. A new built-in action needs only a new row.
    const struct {
        const char* symbol;
        ShortcutAction::Kind kind;
        bool dividerAfter;
    } entries[] = {
        // Each entry reads as the action's own text, the file manager's name included.
        {"globe", ShortcutAction::Kind::switchInputLanguage, false},
        {"folder", ShortcutAction::Kind::openFinder, true},
        {"speaker.plus.fill", ShortcutAction::Kind::increaseVolume, false},
        {"speaker.minus.fill", ShortcutAction::Kind::decreaseVolume, true},
        {"arrow.left", ShortcutAction::Kind::horizontalScrollLeft, false},
        {"arrow.right", ShortcutAction::Kind::horizontalScrollRight, false},
    };
    for (const auto& entry : entries) {
        QAction* action
            = menu->addAction(SymbolIcons::icon(QString::fromUtf8(entry.symbol), theme::primaryText(dark)),
                displayText(ShortcutAction::simple(entry.kind)));
        // Copied out of the table because the lambda runs long after this function has returned,
        // when the local table no longer exists.
        const ShortcutAction::Kind kind = entry.kind;
        connect(action, &QAction::triggered, this, [this, kind] { selectBuiltInAction(kind); });
        if (entry.dividerAfter)
            menu->addSeparator();
    }
    m_builtInButton->setMenu(menu);
    menuRow->addWidget(m_builtInButton);
    layout->addLayout(menuRow);

    // Each of the two alternative cards has its own summary row; summaryRow() picks the one whose
    // card is showing.
    m_actionSummary = new SummaryRow(dark, card);
    m_actionSummary->setObjectName(QStringLiteral("bindingEditorActionSummary"));
    layout->addWidget(m_actionSummary);
    return card;
}

QWidget* BindingEditorView::buildHyperCard()
{
    const bool dark = m_services.dark;
    QWidget* card = newCard();
    m_hyperCard = card;
    m_hyperCard->setObjectName(QStringLiteral("bindingEditorHyperCard"));
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->addWidget(
        makeCardHeader(QStringLiteral("arrow.right.circle.fill"), QStringLiteral("Hyper Output"),
            QStringLiteral("TAV generates the keyboard shortcut automatically. No separate action is used."),
            dark, card));

    m_hyperOutputField = sheet::makePanel(
        theme::insetFill(dark, 0.74), theme::withOpacity(cardBorder(dark), 0.48), 10, card);
    // The same height constant as the recorder's display, so the output field keeps in step with
    // it if that height changes.
    m_hyperOutputField->setFixedHeight(ShortcutRecorderDisplay::preferredHeight);
    auto* field = new QHBoxLayout(m_hyperOutputField);
    field->setContentsMargins(14, 0, 14, 0);
    field->setSpacing(10);
    field->addWidget(
        sheet::makeSymbol(QStringLiteral("keyboard"), 16, theme::systemAccent(dark), m_hyperOutputField));
    m_hyperOutputText = keySymbolLabel(
        theme::monospacedFont(13, QFont::DemiBold), theme::primaryText(dark), m_hyperOutputField);
    field->addWidget(m_hyperOutputText);
    field->addStretch(1);
    layout->addWidget(m_hyperOutputField);

    layout->addWidget(makeLabel(QStringLiteral("Example: § + 5 sends ") + words().hyperModifiers
            + QStringLiteral(" + 5 to ") + words().systemObject
            + QStringLiteral(" or the active application."),
        theme::font(TextStyle::caption), theme::secondaryText(dark), card, LabelLines::wrapped));
    m_hyperSummary = new SummaryRow(dark, card);
    m_hyperSummary->setObjectName(QStringLiteral("bindingEditorHyperSummary"));
    layout->addWidget(m_hyperSummary);
    return card;
}

QWidget* BindingEditorView::buildScopeCard()
{
    QWidget* card = newCard();
    // Fills the given card and reports what the user asks for through signals. The changes
    // themselves are made in this class on m_state, and the card gets the result through its
    // refresh().
    m_scopeCard = new BindingScopeCard(*card, words(), m_services.dark, m_services.applicationMetadata);
    connect(m_scopeCard, &BindingScopeCard::scopeSelected, this, &BindingEditorView::setScopeSelection);
    connect(m_scopeCard, &BindingScopeCard::addFileManagerRequested, this, &BindingEditorView::addFinder);
    connect(m_scopeCard, &BindingScopeCard::chooseApplicationsRequested, this,
        &BindingEditorView::chooseApplications);
    connect(m_scopeCard, &BindingScopeCard::removeApplicationRequested, this,
        &BindingEditorView::removeApplication);
    return card;
}

QWidget* BindingEditorView::buildFooter()
{
    const bool dark = m_services.dark;
    auto* footer = new QWidget(this);
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // All three parts are kept: the row to show or hide, the text to replace, and the icon to
    // redraw when the message changes colour.
    const sheet::SymbolRow message = makeSymbolRow(QStringLiteral("info.circle.fill"), {},
        theme::font(TextStyle::caption), theme::secondaryText(dark), footer, LabelLines::wrapped);
    m_footerMessage = message.row;
    m_footerMessageText = message.text;
    m_footerMessageIcon = message.symbol;
    m_footerMessage->setObjectName(QStringLiteral("bindingEditorFooterMessage"));
    layout->addWidget(m_footerMessage);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("bindingEditorCancel"));
    theme::styleButton(*m_cancel, theme::ButtonRole::plain, dark);
    // Return presses the button that has the focus, else the default one.
    m_cancel->setAutoDefault(true);
    // Escape reaches QDialog::reject, which is the cancel action.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The title is set once, from the state the sheet opens with; refresh() changes only whether
    // the button is enabled.
    m_save = new QPushButton(m_state.saveButtonTitle(), footer);
    m_save->setObjectName(QStringLiteral("bindingEditorSave"));
    theme::styleButton(*m_save, theme::ButtonRole::prominent, dark);
    // Return presses the default button, and only while it is enabled.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &BindingEditorView::save);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    return footer;
}

// MARK: Sizes

int BindingEditorView::preferredSheetHeight(std::optional<int> visibleScreenHeight)
{
    // Without a known screen the height is 730. Otherwise 70 is left free and the result kept
    // within 520...780: a height of 768 gives 698, 1080 gives 1010 and so 780, and 500 gives 430
    // and so 520. The lower bound is applied last, so on a very low screen the sheet keeps 520
    // even if that exceeds the screen.
    if (!visibleScreenHeight)
        return 730;
    return std::max(520, std::min(780, *visibleScreenHeight - 70));
}

// Uses the screen of the application's active window, so the sheet is sized for the display the
// user is working on. When no window is active it falls back to the primary screen, and with no
// screen at all to the fixed height. availableGeometry() leaves out areas the desktop reserves,
// such as a task bar.
int BindingEditorView::preferredSheetHeight()
{
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return preferredSheetHeight(
        screen ? std::optional<int>(screen->availableGeometry().height()) : std::nullopt);
}

// Starts the chooser beside the application added last. If that one is located at
// /Applications/Example.app, the answer is /Applications, because absolutePath() drops the last
// path component. An empty list, a missing cache or an application without a known location gives
// the fallback.
QString BindingEditorView::chooserStartFolder(const QList<ShortcutApplication>& applications,
    ApplicationMetadataCache* metadata, const QString& fallback)
{
    if (applications.isEmpty() || !metadata)
        return fallback;
    const ShortcutApplication& last = applications.last();
    const ApplicationMetadata record = metadata->metadata(last.bundleIdentifier, last.displayName);
    if (!record.resolvedLocation)
        return fallback;
    return QFileInfo(*record.resolvedLocation).absolutePath();
}

// MARK: Refresh

void BindingEditorView::readStoredShortcuts()
{
    // Builds the conflict index for the whole list, which is why it runs once per published list
    // and not from refresh(), which runs on each keystroke in the name field.
    m_stored = BindingEditorState::StoredShortcuts(m_controller.bindings());
}

QWidget* BindingEditorView::summaryRow() const
{
    // isVisibleTo() tells whether the card would show if the column did, so the answer is right
    // even before the sheet is on screen, when isVisible() is false for both cards.
    return m_hyperCard->isVisibleTo(m_cards) ? static_cast<QWidget*>(m_hyperSummary)
                                             : static_cast<QWidget*>(m_actionSummary);
}

// The one place that writes the state into the widgets; code that changes m_state calls it
// afterwards. It may run at any time once the sheet is built, and it must not change m_state, so
// its setters either emit nothing that is connected or are guarded. The evaluation is made once at
// the top, so every widget shows the same answer.
void BindingEditorView::refresh()
{
    const bool dark = m_services.dark;
    m_evaluation = m_state.evaluate(m_stored);
    const BindingEditorState::Evaluation& e = m_evaluation;
    const bool hyper = m_state.isSectionAsHyperOn();

    m_subtitle->setText(hyper ? QStringLiteral("Turn § + one key into a Hyper keyboard shortcut.")
                              : QStringLiteral("Connect a trigger to the action you want TAV to perform."));

    // Name card.
    m_enabledSwitch->setChecked(m_state.isEnabled);
    // While the user types, field and state already agree and the field is left alone. Setting the
    // text regardless would move the cursor to the end on each keystroke and clear the undo
    // history.
    if (m_nameField->text() != m_state.name)
        m_nameField->setText(m_state.name);
    const qsizetype length = userPerceivedLength(m_state.name);
    m_nameCounter->setText(theme::lengthCounterText(length, BindingEditorState::maximumNameLength));
    // The limit itself is still allowed: at exactly maximumNameLength the colour stays muted, and
    // one more turns it red.
    const QColor counterColor = length > BindingEditorState::maximumNameLength ? theme::systemRed(dark)
                                                                               : theme::secondaryText(dark);
    theme::setLabelColor(*m_nameCounter, counterColor);
    theme::setLabelColor(*m_nameHint, counterColor);

    // Trigger card.
    m_kindBadge->setVisible(e.triggerKindLabel.has_value());
    if (e.triggerKindLabel) {
        m_kindBadge->setText(*e.triggerKindLabel);
        m_kindBadge->setAccessibleName(QStringLiteral("Trigger type: ") + *e.triggerKindLabel);
    }
    m_triggerRecorder->setValue(m_state.trigger, m_state.triggerInterpretation);
    m_activationText->setText(
        m_state.isHoldToTriggerOn() ? QStringLiteral("Hold to Trigger") : QStringLiteral("Normal Press"));
    m_holdSwitch->setChecked(m_state.isHoldToTriggerOn());
    m_holdSwitch->setEnabled(e.supportsHoldToTrigger);
    theme::setLabelColor(*m_holdSwitchLabel, theme::switchLabelColor(e.supportsHoldToTrigger, dark));
    m_hyperSwitch->setChecked(m_state.isSectionAsHyperOn());
    m_holdBlock->setVisible(m_state.isHoldToTriggerOn());
    {
        // Keeps the copy one-way. Without the blocker, setValue() would run the valueChanged
        // handler, which writes m_state.holdDuration and calls refresh() again.
        const QSignalBlocker blocker(m_holdStepper);
        // A stored duration of 1.0 becomes index (1.0 - 0.5) * 4 = 2.
        m_holdStepper->setValue(HoldStepper::index(m_state.holdDuration));
    }
    m_holdStepper->setAccessibleDescription(holdDurationLabel(m_state.holdDuration));
    m_holdReasonRow->setVisible(!m_state.isHoldToTriggerOn() && e.holdUnavailableReason.has_value());
    m_holdReason->setText(e.holdUnavailableReason.value_or(QString()));

    // The third card.
    m_actionCard->setVisible(!hyper);
    // Both cards follow the same flag in opposite ways, so exactly one of them is shown as the
    // third card.
    m_hyperCard->setVisible(hyper);
    m_actionRecorder->setValue(m_state.action);
    const std::optional<ShortcutApplicationScope>& scope = e.resolvedApplicationScope;
    const QString scopeText = scope ? scopeChipText(*scope, m_services.applicationMetadata) : QString();
    // Tests each optional that the block below dereferences, so a new part of the summary has to
    // be tested here as well. The scope counts too: "specific application" with nothing resolved
    // yet gives no summary.
    const bool actionSummary = m_state.trigger && e.triggerSummaryText && scope && m_state.action;
    m_actionSummary->setVisible(actionSummary);
    if (actionSummary) {
        const QString actionText = displayText(*m_state.action);
        m_actionSummary->setContent(*e.triggerSummaryText, actionText, scopeText,
            QStringLiteral("Trigger ") + accessibilityText(*m_state.trigger, m_state.triggerInterpretation)
                + QStringLiteral(", action ") + actionText + QStringLiteral(", application scope ")
                + scopeText);
    }
    // The generated output is absent until the recorded trigger yields one, and the field then
    // shows what to record. The accessible name below makes the same distinction in words.
    m_hyperOutputText->setText(
        e.generatedHyperOutput ? displayText(*e.generatedHyperOutput) : QStringLiteral("Record § + one key"));
    m_hyperOutputField->setAccessibleName(e.generatedHyperOutput
            ? QStringLiteral("Hyper output: ") + accessibilityText(*e.generatedHyperOutput)
            : QStringLiteral("Hyper output is not ready"));
    // The recorded action plays no part here, since in this mode the output comes from the trigger
    // alone. Only the card that is visible shows its summary, so it does no harm that both rows
    // are filled on each refresh.
    const bool hyperSummary = m_state.trigger && e.generatedHyperOutput && scope;
    m_hyperSummary->setVisible(hyperSummary);
    if (hyperSummary) {
        m_hyperSummary->setContent(displayText(*m_state.trigger), displayText(*e.generatedHyperOutput),
            scopeText,
            QStringLiteral("Trigger ") + accessibilityText(*m_state.trigger) + QStringLiteral(", sends ")
                + accessibilityText(*e.generatedHyperOutput) + QStringLiteral(", application scope ")
                + scopeText);
    }

    m_scopeCard->refresh(m_state);

    // Footer.
    m_footerMessage->setVisible(e.footerMessage.has_value());
    if (e.footerMessage) {
        const QColor color = e.footerMessage->isRed ? theme::systemRed(dark) : theme::secondaryText(dark);
        m_footerMessageText->setText(e.footerMessage->text);
        theme::setLabelColor(*m_footerMessageText, color);
        // A pixmap does not follow the label's colour, so the icon is drawn again in the message's
        // colour. The device pixel ratio keeps it sharp on scaled displays.
        m_footerMessageIcon->setPixmap(SymbolIcons::pixmap(QStringLiteral("info.circle.fill"),
            m_footerMessageIcon->width(), color, m_footerMessageIcon->devicePixelRatioF()));
        m_footerMessage->setAccessibleName(e.footerMessage->accessibilityLabel());
    }
    m_save->setEnabled(e.isSaveEnabled);
}

// MARK: Operations

void BindingEditorView::makeNoViewFirstResponder()
{
    // Covers both recorders, because either may hold the keyboard when the user turns to another
    // control. One that is not the first responder is left untouched.
    for (ShortcutRecorderView* control : {&m_triggerRecorder->control(), &m_actionRecorder->control()}) {
        if (control->isFirstResponder())
            control->makeNoFirstResponder();
    }
}

// Takes the recorders out of first responder status before the action is replaced. refresh() then
// passes the chosen action to the action recorder, so menu and recorder show the same value.
void BindingEditorView::selectBuiltInAction(ShortcutAction::Kind kind)
{
    makeNoViewFirstResponder();
    m_state.action = ShortcutAction::simple(kind);
    refresh();
}

void BindingEditorView::addFinder()
{
    makeNoViewFirstResponder();
    // The state decides whether the entry is really added, as its limit of 64 applications covers
    // this path too; refresh() then shows either the new entry or the card's message.
    m_state.addFinder();
    refresh();
}

void BindingEditorView::chooseApplications()
{
    makeNoViewFirstResponder();
    // Static because open() delivers its answer through a callback, so the chooser must outlive
    // this function. A chooser supplied in the services takes precedence.
    static FileDialogApplicationChooser fileDialog;
    ApplicationChooser& chooser = m_services.applicationChooser ? *m_services.applicationChooser : fileDialog;
    const QString start = chooserStartFolder(m_state.selectedApplications, m_services.applicationMetadata,
        QString::fromUtf8(FileDialogApplicationChooser::applicationsFolder));
    // The sheet may be gone by the time the answer arrives, so the callback holds a QPointer,
    // which becomes null when the sheet is destroyed. An empty list means that nothing was chosen,
    // and it leaves the state and any message as they are.
    chooser.open(this, start, [weak = QPointer<BindingEditorView>(this)](const QStringList& paths) {
        if (!weak || paths.isEmpty())
            return;
        // Keeps one entry per path, empty where no application came out of it, so the state can
        // tell how many choices were not applications. Without applicationBundles every entry is
        // empty.
        QList<std::optional<ShortcutApplication>> chosen;
        for (const QString& path : paths)
            chosen.append(weak->m_services.applicationBundles
                    ? shortcutApplicationForBundle(path, *weak->m_services.applicationBundles)
                    : std::nullopt);
        weak->m_state.addChosenApplications(chosen);
        weak->refresh();
    });
}

void BindingEditorView::removeApplication(const QString& bundleIdentifier)
{
    // Goes through the state so that whatever depends on the list, such as the resolved scope,
    // conflicts and whether another application fits, is worked out anew by the refresh.
    m_state.removeApplication(bundleIdentifier);
    refresh();
}

void BindingEditorView::setScopeSelection(ApplicationScopeSelection selection)
{
    m_state.setScopeSelection(selection);
    refresh();
}

void BindingEditorView::save()
{
    // The state is checked once more against the snapshot; when it forms no shortcut, the callback
    // is not called and refresh() shows the reason. The shortcut is a separate value, so it stays
    // intact if the callback makes the controller publish its list and this view refreshes in the
    // middle of the call.
    if (auto binding = m_state.save(m_stored)) {
        // No callback counts as success, as does an answer without error text, and the sheet
        // closes. With an error text the state keeps it, the sheet stays open with all fields as
        // they were, and the refresh at the end shows it in the footer.
        const bool closes = m_state.handleSaveResult(m_onSave ? m_onSave(*binding) : std::nullopt);
        if (closes) {
            accept();
            return;
        }
    }
    refresh();
}

// MARK: Appearance

void BindingEditorView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Paired with endSession() in hideEvent, so the session lasts while the sheet is shown and not
    // for as long as the object exists.
    m_captureSession.beginSession();
    // A new shortcut starts with its name, so typing can begin at once. When editing, no field is
    // singled out, and the focus is left to Qt.
    if (!m_state.originalBinding)
        m_nameField->setFocus(Qt::OtherFocusReason);
}

void BindingEditorView::hideEvent(QHideEvent* event)
{
    // The recorders are released first, while the session they work in is still open, and only
    // then does the session end. Save, Cancel and Escape all hide the dialog, so each of them
    // passes through here.
    makeNoViewFirstResponder();
    m_captureSession.endSession();
    QDialog::hideEvent(event);
}

void BindingEditorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is computed for the full rectangle even when only part of the sheet is
    // repainted. Qt clips the painting to the exposed region, so the repainted part lines up with
    // the rest.
    painter.fillRect(rect(), theme::themeBackground(m_services.dark, QRectF(rect())));
}

} // namespace tav

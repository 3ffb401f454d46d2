#pragma once
// The preset library card: its heading and one menu whose face names the layout
// in place and whose items apply a preset (asking first when something would be
// replaced), open the preset manager or clear the layout.

#include "TAV/controller/TAVDerivedState.h"
#include "TAV/windows/ContentAlert.h"
#include "TAV/windows/cards/ShownContent.h"

#include <QPushButton>
#include <QWidget>

class QMenu;

namespace tav {

class CardHeading;
class TAVController;

/// The name on the menu's face: the active preset's, "Custom", or "Select preset" without shortcuts.
QString presetMenuFaceName(const TAVDerivedState& state);

/// One item of the preset menu.
struct PresetMenuItem {
    enum class Kind { preset, divider, managePresets, clearLayout };
    Kind kind = Kind::preset;
    /// Verbatim; the menu doubles its "&".
    QString title;
    /// Empty for none.
    QString symbolName;
    /// The option of a preset item.
    std::optional<PresetOption> option;

    bool operator==(const PresetMenuItem&) const = default;
};

/// The presets in order (the active one with "checkmark"), a divider, "Manage Presets…" and,
/// only when shortcuts or folders exist, "Clear Layout…".
QList<PresetMenuItem> presetMenuItems(const TAVDerivedState& state, bool layoutIsEmpty);

/// What choosing a preset does: nothing for the active one, applying at once over an empty
/// layout, otherwise asking first.
enum class PresetChoice { nothing, applyNow, confirm };
PresetChoice presetChoice(
    const std::optional<QString>& activePresetID, const PresetOption& option, bool layoutIsEmpty);
/// Neither shortcuts nor folders: a preset replaces nothing.
bool layoutIsEmpty(const TAVController& controller);

/// The menu's face: "Active layout" over the name on one line, and the chevron.
class PresetMenuFace : public QPushButton {
    Q_OBJECT
public:
    explicit PresetMenuFace(QWidget* parent = nullptr);

    void setName(const QString& name);
    const QString& name() const { return m_name; }
    void setDark(bool dark);
    /// The name as the face draws it in `width`: one line, elided.
    QString shownName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The face's outline: the buttons' focus ring while it has the keyboard focus, otherwise the
    /// blue hairline, stronger while it is pressed.
    struct Outline {
        QColor color;
        qreal width = 1;
        bool operator==(const Outline&) const = default;
    };
    static Outline outline(bool focused, bool down, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect nameRect() const;

    QString m_name;
    bool m_dark = false;
};

class PresetLibraryCard : public QWidget {
    Q_OBJECT
public:
    PresetLibraryCard(TAVController& controller, bool dark, QWidget* parent = nullptr);

    void setDark(bool dark);
    void refresh();
    /// Applies, asks or does nothing, by `presetChoice`.
    void choosePreset(const PresetOption& option);

    PresetMenuFace* menuFace() const { return m_face; }
    QMenu* menu() const { return m_menu; }
    /// Rebuilds the items from the controller, as opening the menu does.
    void rebuildMenu();

signals:
    void contentChanged();
    void presetManagerRequested();
    void alertRequested(const tav::ContentAlert& alert);

private:
    TAVController& m_controller;
    bool m_dark = false;
    CardHeading* m_heading = nullptr;
    PresetMenuFace* m_face = nullptr;
    QMenu* m_menu = nullptr;
    /// The face's name.
    ShownContent<QString> m_shown;
};

} // namespace tav

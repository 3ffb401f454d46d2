#pragma once
// The colours, gradients and text styles every window of TAV draws with. Each
// takes `dark` from its caller: nothing here reads the system's colour scheme.

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>

class QAction;
class QLabel;
class QMenu;
class QScrollBar;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tav::theme {

/// An sRGB colour from components 0...1, as the theme's tables give them.
QColor rgb(qreal red, qreal green, qreal blue, qreal opacity = 1.0);
QColor withOpacity(QColor color, qreal opacity);

QColor themeBlue();
QColor themeViolet();
QColor themeCyan();

/// The page and sheet background, top-leading to bottom-trailing over `rect`.
QLinearGradient themeBackground(bool dark, const QRectF& rect);
/// The fill of rows and inner panels; the highlighted form marks drop targets and selections.
QLinearGradient themePanel(bool dark, bool highlighted, const QRectF& rect);
/// A gradient over evenly spaced stops from the top-leading to the bottom-trailing corner of
/// `rect`, the direction of every theme gradient.
QLinearGradient diagonalGradient(const QRectF& rect, std::initializer_list<QColor> stops);

QColor primaryText(bool dark);
QColor secondaryText(bool dark);
/// The fill of tiles and menu faces, at the opacity the caller gives.
QColor insetFill(bool dark, qreal opacity = 1.0);

// The desktop's standard colours, fixed per scheme so that every machine draws the same.
QColor systemAccent(bool dark);
QColor systemGreen(bool dark);
QColor systemOrange(bool dark);
QColor systemRed(bool dark);
/// The secondary label colour (translucent), distinct from `secondaryText`.
QColor secondaryLabel(bool dark);

/// The named text styles, each a fixed pixel size.
enum class TextStyle { title3, headline, body, callout, subheadline, caption, caption2 };

/// The one family of all window text.
inline constexpr const char* fontFamily = "DejaVu Sans";
inline constexpr const char* monospacedFontFamily = "DejaVu Sans Mono";

/// A named style, at its own weight unless one is given.
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
/// "The system font of size N at weight W": N pixels.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
/// The font with `tracking` pixels of extra space after every character, as eyebrows use.
QFont tracked(QFont font, qreal tracking);
/// The small upper-case caption above a card's title: size 9, bold, in `themeCyan`.
QFont eyebrowFont(qreal tracking);

/// How a dialog button looks: plain (Cancel), prominent (the accent-filled default action) or
/// destructive (red title).
enum class ButtonRole { plain, prominent, destructive };
/// Gives the button the theme's face for `role`, the body font and a height of 28.
void styleButton(QPushButton& button, ButtonRole role, bool dark);
/// The face of a button of `role`, and the two-pixel ring it wears while it has the keyboard
/// focus: a colour that stands out from that face and from the card around it.
QColor buttonFace(ButtonRole role, bool dark);
/// The outline of the plain buttons, the segments and the menu faces.
QColor buttonBorder(bool dark);
QColor buttonFocusRing(ButtonRole role, bool dark);
/// The WCAG contrast ratio of two opaque colours, 1 (none) to 21.
qreal contrastRatio(const QColor& a, const QColor& b);
/// One segment of a segmented control: the segments stand side by side with no gap inside one
/// rounded outline, the selected one filled with the accent. `leading` rounds the left corners,
/// the other segment the right ones.
void styleSegment(QPushButton& button, bool leading, bool selected, bool dark);
/// A menu's bordered face: the button with its title and, at its right, a chevron that says it
/// opens a menu.
void styleMenuButton(QToolButton& button, bool dark);
/// The rounded-border text field of the sheets: its face, outline, focus ring and text colours.
void styleTextField(QLineEdit& field, bool dark);
/// A button drawn as a link: the accent colour in the caption font, no face.
void styleLinkButton(QPushButton& button, bool dark);
/// A link-like tool button that opens its menu at once: accent text beside its symbol, and no
/// menu arrow, which the style draws below the text's baseline.
void styleMenuLinkButton(QToolButton& button, bool dark);

/// How a switch is drawn: the track on or off in the accent colour or a neutral one, and the whole
/// switch, with its label, dimmed while it is disabled.
struct SwitchLook {
    QColor track;
    /// Of the whole switch and of the label beside it.
    qreal opacity = 1;

    bool operator==(const SwitchLook&) const = default;
};
SwitchLook switchLook(bool on, bool enabled, bool dark);
/// The colour of a switch's label: the primary text at the switch's opacity.
QColor switchLabelColor(bool enabled, bool dark);

/// Marks a menu item that deletes or clears something; a menu styled by `styleMenu` draws its
/// title in the scheme's red.
void setDestructive(QAction& action, bool destructive = true);
bool isDestructive(const QAction& action);
/// Gives `menu` the look of TAV's menus: destructive items red. A style does not pass to a
/// submenu: each is styled itself.
void styleMenu(QMenu& menu, bool dark);
/// A tool tip that shows `text` verbatim. Qt reads a tool tip that looks like markup as rich text
/// and one that does not as plain text, so escaping alone would show "&amp;" for a plain "&": the
/// text goes in as rich text that says exactly `text`.
QString plainToolTip(const QString& text);

/// A thin vertical scroll indicator in the windows' colours instead of the style's own bar, which
/// ignores `dark`. `width` is the bar's width including its margin.
void styleScrollBar(QScrollBar& bar, bool dark, int width = 12);

/// A label that shows its text verbatim (names and messages come from data), in `font` and
/// `color`.
void styleLabel(QLabel& label, const QFont& font, const QColor& color);
/// Recolours a label's text, as its state changes.
void setLabelColor(QLabel& label, const QColor& color);

/// A name field's counter: "12/120".
QString lengthCounterText(qsizetype length, qsizetype maximum);

} // namespace tav::theme

#pragma once
// Custom presets (saved layouts of folders and shortcuts), the entries of the
// preset menu, the preset failures with their user texts, and the validation
// and fresh-identity copy that every preset path shares.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"

#include <QByteArray>

#include <exception>

namespace tav {

/// A failed preset validation, import or export; the description is the user-facing sentence.
class PresetError : public std::exception {
public:
    enum class Kind {
        emptyName,
        nameTooLong,
        reservedName,
        noShortcuts,
        tooManyShortcuts,
        tooManyPresets,
        invalidShortcut,
        invalidFolderLayout,
        duplicateTrigger,
        unsupportedFormat,
        fileTooLarge,
        invalidDocument,
    };

    explicit PresetError(Kind kind);

    Kind kind() const { return m_kind; }
    QString errorDescription() const { return description(m_kind); }
    /// The description in UTF-8.
    const char* what() const noexcept override { return m_what.constData(); }

    static QString description(Kind kind);

    bool operator==(const PresetError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
    QByteArray m_what;
};

/// One saved custom preset.
struct ShortcutPreset {
    QUuid id;
    /// Kept normalised; unique among custom presets ignoring case; never a built-in name.
    QString name;
    /// In layout order, sortOrder equal to the position.
    QList<ShortcutFolder> folders;
    QList<ShortcutBinding> bindings;
    ReferenceDate createdAt = 0;
    ReferenceDate updatedAt = 0;

    static constexpr qsizetype maximumNameLength = 120;
    /// Longer names are not kept even for recovery.
    static constexpr qsizetype maximumRecoverableNameLength = 4000;
    static constexpr qsizetype maximumBindings = 500;
    static constexpr qsizetype maximumCustomPresets = 250;

    /// A layout of folders and shortcuts, as a preset holds it.
    struct Layout {
        QList<ShortcutFolder> folders;
        QList<ShortcutBinding> bindings;
        bool operator==(const Layout&) const = default;
    };

    /// Outer whitespace and newlines removed, every inner run of whitespace made one space.
    static QString normalizedName(const QString& name);
    /// Two preset names clash when they are equal ignoring case. Callers pass normalised names.
    static bool namesClash(const QString& a, const QString& b);
    /// The name is a built-in preset's name ignoring case. Callers pass normalised names.
    static bool isReservedName(const QString& name);

    /// Full check of a preset about to be saved, exported or imported; throws the first failure.
    static void validate(
        const QString& name, const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings);
    /// The layout part of validate(); throws the first failure.
    static void validateLayout(const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings);
    /// A copy of a validated layout under new identities and creation times, ready to install.
    static Layout freshLayout(const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings);

    bool operator==(const ShortcutPreset&) const = default;
};

/// One entry of the preset menu: a built-in preset or a custom one.
struct PresetOption {
    struct Source {
        enum class Kind { custom, builtInStarter, builtInWindows };
        Kind kind = Kind::custom;
        /// The custom preset's id; meaningless for the built-in kinds.
        QUuid presetID;

        static Source custom(const QUuid& presetID) { return {Kind::custom, presetID}; }
        static Source builtInStarter() { return {Kind::builtInStarter, {}}; }
        static Source builtInWindows() { return {Kind::builtInWindows, {}}; }

        bool operator==(const Source& other) const
        {
            return kind == other.kind && (kind != Kind::custom || presetID == other.presetID);
        }
    };

    /// "builtin.starter.v1", "builtin.windows.v2", or "custom." and the preset's upper-case UUID.
    QString id;
    QString name;
    QList<ShortcutFolder> folders;
    QList<ShortcutBinding> bindings;
    Source source;

    /// The option of a custom preset: its lists unchanged, source custom with its id.
    static PresetOption forCustomPreset(const ShortcutPreset& preset);

    /// [starter(), windows()], built once per process on first use; safe to call from any thread.
    static const QList<PresetOption>& builtInPresets();
    static const PresetOption& starter();
    static const PresetOption& windows();

    bool operator==(const PresetOption&) const = default;
};

size_t qHash(const ShortcutPreset& preset, size_t seed = 0) noexcept;
size_t qHash(const PresetOption::Source& source, size_t seed = 0) noexcept;
size_t qHash(const PresetOption& option, size_t seed = 0) noexcept;

} // namespace tav

#pragma once
// The outcome of loading one guarded data file, and the codec a collection
// supplies so that every data file goes through the same load, recovery and
// save policy (implemented once, in SecurePersistenceFilePolicy.cpp).

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace tav {

/// How a load ended.
enum class PersistenceLoadState {
    /// Neither the file nor its backup exists; the caller's default is used.
    missing,
    /// The file decoded with no notes at all.
    valid,
    /// The file decoded with notes: rewritten, repaired in memory only, or loaded with restrictions.
    repaired,
    /// The file was unusable or absent and its backup was promoted.
    recoveredFromBackup,
    /// Nothing usable could be read; damaged bytes were kept.
    unrecoverableCorruption,
    /// The files could not be secured or read.
    readFailure,
};

inline size_t qHash(PersistenceLoadState state, size_t seed = 0) noexcept
{
    return ::qHash(int(state), seed);
}

/// Nothing usable came of the load: the collection is absent and its file must not be replaced.
inline bool isUnusable(PersistenceLoadState state)
{
    return state == PersistenceLoadState::unrecoverableCorruption
        || state == PersistenceLoadState::readFailure;
}

/// What a load gives the store: the collection (absent exactly for unrecoverableCorruption and
/// readFailure), the sentence to show, and where damaged bytes were kept during this load.
template <typename T> struct PersistenceLoadResult {
    PersistenceLoadState state = PersistenceLoadState::missing;
    std::optional<T> value;
    std::optional<QString> message;
    std::optional<QString> damagedFileURL;

    bool operator==(const PersistenceLoadResult&) const = default;
};

/// The notes a lenient decode attaches to a collection. Repair and migration notes ask for a
/// rewrite; restriction notes never do.
struct PersistenceNotes {
    QStringList repairNotes;
    QStringList restrictionNotes;
    QStringList migrationNotes;

    bool requiresRewrite() const { return !repairNotes.isEmpty() || !migrationNotes.isEmpty(); }
    bool isEmpty() const { return !requiresRewrite() && restrictionNotes.isEmpty(); }
    bool operator==(const PersistenceNotes&) const = default;
};

/// What a collection's decoder returns: everything it could keep, already repaired, and its notes.
template <typename T> struct PersistenceDecoded {
    T value;
    QStringList repairNotes;
    QStringList restrictionNotes;
    QStringList migrationNotes;

    PersistenceNotes notes() const { return {repairNotes, restrictionNotes, migrationNotes}; }
    bool operator==(const PersistenceDecoded&) const = default;
};

/// The payload rules of one data file. `encode` and `decode` throw (any std::exception) when they
/// cannot do their work; `decode` throws only when the bytes are not a collection at all.
/// `validate`, when set, throws the first reason the collection may not be written; every save
/// runs it first. `encodeProven`, when set, is what a save writes instead of `encode`: the same
/// bytes, already proven to read back clean to exactly the value, or it throws; a save then does
/// not decode them again.
template <typename T> struct PersistenceCodec {
    std::function<QByteArray(const T&)> encode;
    std::function<PersistenceDecoded<T>(const QByteArray&)> decode;
    std::function<void(const T&)> validate;
    std::function<QByteArray(const T&)> encodeProven = {};
};

/// The caller's collection type seen through a few slots, so that the policy itself is not a
/// template. Each slot holds the value decoded into it last.
class PersistenceCollection {
public:
    enum Slot { primarySlot, backupSlot, checkSlot, slotCount };

    virtual ~PersistenceCollection() = default;
    /// Decodes the bytes into the slot and returns their notes; throws what the decoder throws.
    virtual PersistenceNotes decode(const QByteArray& bytes, Slot slot) = 0;
    virtual QByteArray encode(Slot slot) const = 0;
    /// The codec's proven encoding of the slot; absent when the codec has none.
    virtual std::optional<QByteArray> encodeProven(Slot slot) const = 0;
    virtual void validate(Slot slot) const = 0;
    /// Identifies the codec, so a file can tell which decoder vouched for bytes it remembers.
    virtual const void* codecIdentity() const = 0;
};

/// The slots for one concrete collection type and its codec.
template <typename T> class PersistenceCollectionOf final : public PersistenceCollection {
public:
    explicit PersistenceCollectionOf(const PersistenceCodec<T>& codec)
        : m_codec(codec)
    {
    }

    PersistenceNotes decode(const QByteArray& bytes, Slot slot) override
    {
        PersistenceDecoded<T> decoded = m_codec.decode(bytes);
        m_values[slot] = std::move(decoded.value);
        return {std::move(decoded.repairNotes), std::move(decoded.restrictionNotes),
            std::move(decoded.migrationNotes)};
    }
    QByteArray encode(Slot slot) const override { return m_codec.encode(*m_values[slot]); }
    std::optional<QByteArray> encodeProven(Slot slot) const override
    {
        if (!m_codec.encodeProven)
            return std::nullopt;
        return m_codec.encodeProven(*m_values[slot]);
    }
    void validate(Slot slot) const override
    {
        if (m_codec.validate)
            m_codec.validate(*m_values[slot]);
    }

    const void* codecIdentity() const override { return &m_codec; }

    void put(Slot slot, T value) { m_values[slot] = std::move(value); }
    std::optional<T> take(Slot slot) { return std::exchange(m_values[slot], std::nullopt); }

private:
    const PersistenceCodec<T>& m_codec;
    std::array<std::optional<T>, slotCount> m_values;
};

/// A load's outcome before it is bound to the caller's type: which slot holds the value.
struct PersistenceLoadOutcome {
    PersistenceLoadState state = PersistenceLoadState::missing;
    std::optional<PersistenceCollection::Slot> valueSlot;
    std::optional<QString> message;
    std::optional<QString> damagedFileURL;
};

} // namespace tav

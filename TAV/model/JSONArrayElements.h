#pragma once
// Finds where each object of a JSON array text begins and ends from its
// brackets, commas and strings alone, so that a reader can parse again only the
// elements whose text changed since it last read them.

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace tav {

/// The element texts of `text` when it is one JSON array whose elements are all objects nested at
/// most `maximumDepth` levels: whitespace, '[', the objects separated by commas, ']', whitespace.
/// The elements themselves are not checked; whether each is valid JSON is the parser's answer,
/// and when every one is, the whole text is a valid array of exactly these elements. Absent for
/// any other shape, when only a parse of the whole text can say what it is.
std::optional<QList<QByteArrayView>> jsonArrayObjectTexts(QByteArrayView text, int maximumDepth);

} // namespace tav

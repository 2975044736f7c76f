#pragma once
// The names of the timing receiver kinds (TrackReceiver::Type, declared with the split source).

#include "model/entities/SplitSource.h"

#include <QString>

namespace TrackReceiver {
// The key text of the kind, as files and the cloud service carry it: "Unknown", "Magnet",
// "GPS", "IR" or "Loop"; "Unknown" for any value outside 1 to 4. Never translated.
QString toString(Type type);
// The kind whose key text is the whole text, compared case-sensitively; any other text is 0.
Type fromString(QString const& text);
// The translated display text; empty for a value outside 0 to 4.
QString toTranslatedString(Type type);
} // namespace TrackReceiver

#pragma once
// Giving a large buffer back to the system takes a while: a long video's sound (hundreds of MB)
// costs tens of milliseconds to free. A thread that should end at once (an alignment stopped by
// closing its dialog) hands such buffers to a pool thread instead.

#include <cstddef>
#include <memory>
#include <utility>

namespace autosync {

// Buffers from this size on are freed on a pool thread; smaller ones where they are.
constexpr std::size_t BACKGROUND_RELEASE_BYTES = std::size_t(4) << 20;

// Destroys what `holder` owns on a pool thread (here when there is no pool, at the process's end).
void destroyInBackground(std::shared_ptr<void> holder);

// Empties `buffer` (a QVector or std::vector); a large one's memory is freed on a pool thread.
template <typename Buffer>
void releaseInBackground(Buffer& buffer)
{
    if (std::size_t(buffer.capacity()) * sizeof(typename Buffer::value_type) >= BACKGROUND_RELEASE_BYTES)
        destroyInBackground(std::make_shared<Buffer>(std::move(buffer)));
    Buffer().swap(buffer);
}

} // namespace autosync

#pragma once
// Scope guards of the shared state's selection batches and cursor moves: the constructor opens a
// batch, the destructor closes it, also when an exception passes through the scope, so no batch
// stays open (an open batch would silence every later selection or cursor signal).
//
// On the way out of an exception the batch is still closed with its signals; an exception that a
// listener throws meanwhile is logged and dropped, since the first one is already on its way.

#include "state/GlobalState.h"

#include <QtGlobal>

#include <exception>

namespace selectionbatch {

template <void (GlobalState::*Begin)(), void (GlobalState::*End)()> class Batch
{
public:
    explicit Batch(GlobalState* state)
        : m_state(state)
        , m_exceptions(std::uncaught_exceptions())
    {
        (m_state->*Begin)();
    }
    Batch(Batch const&) = delete;
    Batch& operator=(Batch const&) = delete;

    ~Batch() noexcept(false)
    {
        if (std::uncaught_exceptions() <= m_exceptions) {
            (m_state->*End)();
            return;
        }
        try {
            (m_state->*End)();
        } catch (std::exception const& error) {
            qCritical("Selection batch closed after an error, and failed again: %s", error.what());
        } catch (...) {
            qCritical("Selection batch closed after an error, and failed again");
        }
    }

private:
    GlobalState* m_state;
    int m_exceptions;
};

using RunBatch = Batch<&GlobalState::beginSelectingRuns, &GlobalState::endSelectingRuns>;
using LapBatch = Batch<&GlobalState::beginSelectingLaps, &GlobalState::endSelectingLaps>;
// One move of the cursor: one cursorPositionChanged for all its changes.
using CursorMove = Batch<&GlobalState::beginMovingCursor, &GlobalState::endMovingCursor>;

} // namespace selectionbatch

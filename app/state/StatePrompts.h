#pragma once
// The two questions the shared state asks the user: whether to delete runs and whether to carry
// the guest's data over to a user who logs in for the first time on this machine.
//
// By default each shows its modal message box (no parent). A test, or any other host that
// cannot show a box, installs its own answer; installing an empty function restores the box.
// GUI thread only.

#include <QString>

#include <functional>

class StatePrompts
{
public:
    // true for "Yes, delete.", false for "No, stop!" (also Escape and closing the box).
    using DeleteQuestion = std::function<bool(int runCount)>;
    // true for Yes; any other answer is false. The handle names the account the data would go
    // to (empty when unknown).
    using GuestStoreQuestion = std::function<bool(QString const& handle)>;

    static bool confirmDeleteRuns(int runCount);
    static bool confirmGuestStoreAdoption(QString const& handle);
    // The text of that question.
    static QString guestStoreAdoptionText(QString const& handle);

    static void setDeleteQuestion(DeleteQuestion question);
    static void setGuestStoreQuestion(GuestStoreQuestion question);

    StatePrompts() = delete;
};

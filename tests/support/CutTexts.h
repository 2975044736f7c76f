#pragma once
// The texts a window shows cut (GUI tests only).

#include <QStringList>

class QWidget;

namespace pellwick::test {

// The texts of the window's shown labels and buttons that do not fit where they are shown (a
// label's size hint, or for a wrapped label its height at its width; a button's size hint, which
// holds its text), and the rows of its shown lists that are wider than the list's visible width:
// "<class> <object name>: <text>" for each. Look once the layout has settled.
QStringList cutTexts(QWidget* window);
// The shown line edits of the window whose text is wider than the room they give it (the edit
// then scrolls it, and the start or the end is cut): "<class> <object name>: <text>" for each.
QStringList cutLineEdits(QWidget* window);
// The window laid out after its last change, as a person sees it: the pending layout requests
// handled and the events run.
void settleLayout();

} // namespace pellwick::test

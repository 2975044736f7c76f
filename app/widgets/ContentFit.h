#pragma once
// Widgets kept large enough for what they show, as it changes: a list as wide as its widest row,
// a panel of wrapped texts as tall as the texts need at the panel's width.

class QAbstractItemView;
class QWidget;

// The width `view` needs to show the rows of its first column whole beside a vertical scroll bar.
int widthForRows(QAbstractItemView const* view);

// Keeps `view` at least as wide as its rows need (widthForRows), now and whenever its rows change,
// but never wider than half its screen: a very long name is cut rather than the window growing off
// the screen.
void keepWideForRows(QAbstractItemView* view);

// Keeps each word wrapped label of `panel` at least as tall as its text at the label's width, so
// that it shows every line: a text that wraps to more lines (a longer text, a narrower panel)
// makes the panel, and with it the window, taller; never taller than half the screen, though.
void keepTallForWrappedTexts(QWidget* panel);

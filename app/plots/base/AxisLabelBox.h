#pragma once
// The box of an axis label in widget pixels, for hit tests on a row title: the label laid out
// from (0, 0) with the given metrics, moved right by the axis position + 10 and widened by 10.

#include <QFontMetrics>
#include <QRect>

class QCPAxis;

QRect getLabelRect(QCPAxis const* axis, QFontMetrics const& metrics);
// The same from the label's box already laid out from (0, 0).
QRect getLabelRect(QCPAxis const* axis, QRect const& text);

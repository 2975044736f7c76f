/*
 * Holds the out-of-line definition of TimeStamped's destructor, which is defaulted.
 */
#include "TimeStamped.h"

TimeStamped::~TimeStamped() = default;

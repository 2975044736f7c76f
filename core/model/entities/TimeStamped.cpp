/*
 * Defines the virtual destructor that the class only declares.
 */
#include "model/entities/TimeStamped.h"

TimeStamped::~TimeStamped() = default;

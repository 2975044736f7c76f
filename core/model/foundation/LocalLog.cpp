/*
 * Defines the local-only logging category and recognises it by comparing names.
 */
#include "model/foundation/LocalLog.h"

#include <cstring>

Q_LOGGING_CATEGORY(localOnlyLog, "pellwick.local")

bool isLocalOnlyCategory(char const* category)
{
    return category && std::strcmp(category, localOnlyLog().categoryName()) == 0;
}

#include "model/entities/WithProperties.h"

QVariant WithProperties::getProperty(PropertyKey key, QVariant const& defaultValue) const
{
    // The local copy keeps the iterator and the end it is compared with in the same map.
    QMap<PropertyKey, QVariant> const properties = getProperties();
    auto const found = properties.constFind(key);
    // A key stored with an invalid QVariant returns that, not the default.
    return found == properties.constEnd() ? defaultValue : found.value();
}

QVariant WithProperties::makeChangeValue(PropertyKey key, QVariant const& value)
{
    return QVariant::fromValue(PropertyPair(key, value));
}

#pragma once
// The templates of SqliteStore's row objects: getObject, newObject and enterNewObject.
// Included at the end of SqliteStore.h; the row class T is needed only where they are used.
//
// A row class T provides s_objectType (a Store::ObjectType), a constructor from a store handle
// and a row id that runs no SQL, getId() and, for newObject, a static createObject(store) that
// inserts the row and returns the object for it. Its destructor calls forgetObject.

#include "store/engine/SqliteStore.h"

template <class T> JyxReference<T> SqliteStore::getObject(int id)
{
    Store::ObjectType const type = T::s_objectType;
    JyxReference<T> object;
    if (JyxMonitorableObject* const live = m_objects.findLive(type, id))
        object = JyxReference<T>(dynamic_cast<T*>(live));
    if (object.isNull()) {
        object = JyxReference<T>(new T(JyxReference<SqliteStore>(this), id));
        m_objects.enter(type, id, object.data());
        m_objects.attachRegistered(type, id, object.data());
    }
    if (isQueryCacheEnabled())
        m_objects.remember(object);
    return object;
}

template <class T> JyxReference<T> SqliteStore::newObject()
{
    return enterNewObject(T::createObject(JyxReference<SqliteStore>(this)), true);
}

template <class T> JyxReference<T> SqliteStore::enterNewObject(JyxReference<T> const& object, bool notifyObservers)
{
    m_objects.enter(T::s_objectType, object->getId(), object.data());
    if (notifyObservers)
        notifyObjectCreated();
    if (isQueryCacheEnabled())
        m_objects.remember(object);
    return object;
}

// Store operations that are not built yet: the channel lookups by Torvix ids. Each throws a
// StoreException naming itself instead of giving a made-up answer; the real implementations
// replace these definitions.

#include "model/foundation/NotAvailable.h"
#include "model/storage/Store.h"

JyxReference<Channel> Store::getChannelByTorvixId(TorvixChannels::ChannelIdUnion const&, bool)
{
    throwNotAvailable("Store::getChannelByTorvixId");
}

JyxReference<Channel> Store::createTorvixChannel(TorvixChannels::ChannelIdUnion const&, bool)
{
    throwNotAvailable("Store::createTorvixChannel");
}
